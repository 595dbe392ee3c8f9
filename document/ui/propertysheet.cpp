#include "document/ui/propertysheet.h"

#include "controls/namedcontrol.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

PropertySheetFrame MakePropertySheet(QDialog* dialog)
{
    auto* layout = new QVBoxLayout(dialog);
    PropertySheetFrame frame;
    frame.tabs = new QTabWidget(dialog);
    layout->addWidget(frame.tabs, 1);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, dialog);
    Named(buttons->button(QDialogButtonBox::Ok), 1);
    Named(buttons->button(QDialogButtonBox::Cancel), 2);
    frame.apply = Named(buttons->button(QDialogButtonBox::Apply), 12321);
    frame.apply->setEnabled(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return frame;
}

QVBoxLayout* AddPageGroup(QVBoxLayout* page, const QString& title)
{
    auto* box = new QGroupBox(title);
    page->addWidget(box);
    return new QVBoxLayout(box);
}

void AddChoiceGroup(QVBoxLayout* page, const QString& title, std::initializer_list<QRadioButton*> choices)
{
    QVBoxLayout* group = AddPageGroup(page, title);
    for (QRadioButton* choice : choices)
        group->addWidget(choice);
}
