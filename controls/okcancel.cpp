/*
 * Gives a dialog its OK and Cancel buttons, either inside a button box or as two separate buttons
 * at given rectangles. Both ways parent the buttons under the dialog, which then deletes them, and
 * connect them to its accept and reject slots.
 */
#include "controls/okcancel.h"

#include "controls/namedcontrol.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* MakeOkCancel(QDialog* dialog, QPushButton** ok, Qt::Orientation orientation)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, orientation, dialog);
    QPushButton* const okButton = Named(buttons->button(QDialogButtonBox::Ok), 1);
    if (ok)
        *ok = okButton;
    Named(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

OkCancelButtons PlaceOkCancel(QDialog* dialog, const QRect& ok, const QRect& cancel)
{
    OkCancelButtons buttons;
    buttons.ok = Named(new QPushButton(QStringLiteral("OK"), dialog), 1);
    buttons.ok->setGeometry(ok);
    buttons.ok->setDefault(true);
    buttons.cancel = Named(new QPushButton(QStringLiteral("Cancel"), dialog), 2);
    buttons.cancel->setGeometry(cancel);
    // Push buttons in a dialog are auto-default unless told otherwise. Without this, Enter pressed
    // while Cancel has the focus would cancel instead of pressing OK.
    buttons.cancel->setAutoDefault(false);
    QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}
