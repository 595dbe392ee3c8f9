/*
 * Builds a dialog of tabs above OK, Cancel and Apply, and ties the input widgets on the tabs to
 * the Apply button. The constructor leaves the tabs empty; a derived sheet adds its pages and then
 * calls OfferApplyOnChanges. OK goes straight to accept and does not pass through OnApply here.
 */
#include "document/ui/propertysheet.h"

#include "controls/namedcontrol.h"
#include "document/ui/textlisteditor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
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

// Call it once, after the pages are added and filled. Widgets created later are not connected,
// values set later count as changes, and a second call would make one click run OnApply twice.
void CPropertySheet::OfferApplyOnChanges()
{
    const auto offer = [this] { m_apply->setEnabled(true); };
    for (int i = 0; i < m_tabs->count(); ++i) {
        QWidget* page = m_tabs->widget(i);
        for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
            // The line edits inside combo boxes and list editors tell through their owners.
            if (!qobject_cast<QComboBox*>(edit->parentWidget()))
                connect(edit, &QLineEdit::textChanged, this, offer);
        }
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            // Plain push buttons are left out: pressing one changes no value by itself.
            if (button->isCheckable())
                connect(button, &QAbstractButton::toggled, this, offer);
        }
        for (QComboBox* list : page->findChildren<QComboBox*>())
            connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, offer);
        for (CTextListEditor* list : page->findChildren<CTextListEditor*>())
            connect(list, &CTextListEditor::Changed, this, offer);
    }
    // When OnApply returns false the button stays enabled, so the user can correct the page and
    // try again.
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (OnApply())
            m_apply->setEnabled(false);
    });
}

QVBoxLayout* AddPageGroup(QVBoxLayout* page, const QString& title)
{
    // Made without a parent; it gets one from the page's layout.
    auto* box = new QGroupBox(title);
    page->addWidget(box);
    return new QVBoxLayout(box);
}

// The buttons end up with the same box as parent, and Qt makes radio buttons exclusive among
// siblings, so a choice here leaves the page's other groups alone.
void AddChoiceGroup(QVBoxLayout* page, const QString& title, std::initializer_list<QRadioButton*> choices)
{
    QVBoxLayout* group = AddPageGroup(page, title);
    for (QRadioButton* choice : choices)
        group->addWidget(choice);
}
