#pragma once

// What the dialogs that work on the details of one kind (folders, subjects, families)
// share.

#include "document/details/detailsfields.h"

#include <QString>

class CMenuList;
class CTheDocument;
class QBoxLayout;
class QLabel;
class QWidget;

// The detail fields of the kind.
CDetailsFields DetailFieldsOfKind(CTheDocument& document, int kind);

// Adds a box with the list of fields to choose from and, below it, the chosen field's type.
void AddFieldChoiceBox(QBoxLayout* layout, const QString& title, CMenuList** list, int listId, QLabel** typeLabel,
                       int typeLabelId);
