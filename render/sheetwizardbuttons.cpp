/*
 * Builds the row and connects only OK and Cancel; the caller has to add the row to a layout and
 * connect the other two buttons.
 */
#include "render/sheetwizardbuttons.h"
#include "controls/namedcontrol.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

SheetWizardButtons MakeSheetWizardButtons(QDialog* dialog, bool wizard, const QString& wizardOkText,
                                          int saveDefaultId, int backId)
{
    SheetWizardButtons b;
    b.row = new QHBoxLayout;
    b.saveDefault = Named(new QPushButton(QStringLiteral("Save as &Default"), dialog), saveDefaultId);
    b.back = Named(new QPushButton(QStringLiteral("< &Back"), dialog), backId);
    b.ok = new QPushButton(wizard ? wizardOkText : QStringLiteral("OK"), dialog);
    b.ok->setObjectName(QStringLiteral("1"));
    b.ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("2"));
    b.row->addWidget(b.saveDefault);
    b.row->addStretch();
    b.row->addWidget(b.back);
    b.row->addWidget(b.ok);
    b.row->addWidget(cancel);
    // Back is created outside the wizard too, only hidden, so callers can connect it without a
    // null check.
    b.back->setVisible(wizard);
    // accept() is virtual, so a dialog that overrides it gets its own version called.
    QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}
