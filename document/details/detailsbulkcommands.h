#pragma once

// Populate and change case over the store: each takes its kind's settings
// (detailsbulksettings.h), computes every new value first (detailsbulk.h), then writes
// object by object between the kind's multiple-begin and multiple-end events. A target the
// kind's fields do not have changes nothing.

#include "foundation/objectid.h"

#include <QList>

#include <functional>

class CTheDocumentImpl;
class PopulateInfoSource;

// Runs the writes of detail values of one bulk change, in the store's transaction where it
// has one, so that other workstations see all of the change or none of it.
using DetailWritesFrame = std::function<void(const std::function<void()>& writes)>;

// The kinds are DetailsKindFolders, DetailsKindSubjects and DetailsKindFamilies.
void PopulateFields(CTheDocumentImpl& store, int kind, const QList<CObjectID>& ids, PopulateInfoSource& infoSource,
                    const DetailWritesFrame& frame);
void ChangeFieldCase(CTheDocumentImpl& store, int kind, const QList<CObjectID>& ids, const DetailWritesFrame& frame);
// The number of folders, subjects or families in the job; 0 for other kinds.
int CountDetailsObjects(CTheDocumentImpl& store, int kind);
