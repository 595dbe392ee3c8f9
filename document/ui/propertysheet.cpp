#include "document/ui/propertysheet.h"

#include "controls/namedcontrol.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertySheet::CPropertySheet(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    Named(buttons->button(QDialogButtonBox::Ok), IdOk);
    Named(buttons->button(QDialogButtonBox::Cancel), IdCancel);
    m_apply = Named(buttons->button(QDialogButtonBox::Apply), IdApply);
    m_apply->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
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
