/*
 * Makes labelled form rows and the OK and Cancel frame for dialogs, returning the label or layout
 * for further changes.
 */
#include "modes/common/dialogrows.h"

#include "controls/okcancel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

QLabel* AddBuddyRow(QFormLayout& form, const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    form.addRow(label, field);
    return label;
}

QVBoxLayout* LayOutWithOkCancel(QDialog& dialog, QLayout* body, QPushButton** ok)
{
    QDialogButtonBox* buttons = MakeOkCancel(&dialog, ok);
    // This installs the layout on the dialog, which must not have one yet.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(body);
    layout->addWidget(buttons);
    return layout;
}
