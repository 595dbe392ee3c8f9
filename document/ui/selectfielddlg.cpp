/*
 * Lists the detail fields in a menu list, shows the type of the chosen one and lets only a text
 * field through. Each entry carries a number, 0 for the undefined entry and index plus one for a
 * field. ChosenField turns that number back into a field for both OnPick, which updates the label
 * and OK, and accept.
 */
#include "document/ui/selectfielddlg.h"

#include "controls/dialogunits.h"
#include "controls/menulist.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

const char* const Caption = "Select field";
const char* const GroupText = "Field to use";
const char* const Undefined = "[undefined]";

} // namespace

CSelectFieldDlg::CSelectFieldDlg(const CDetailsFields& fields, const QString& title, const QString& label,
                                 const QString& fieldName, QWidget* parent)
    : COkCancelDlg(parent), m_fields(fields), m_fieldName(fieldName)
{
    setWindowTitle(title.isEmpty() ? QString::fromLatin1(Caption) : title);
    const DialogUnits units(font());
    setFixedSize(units.x(159), units.y(70));

    m_group = new QGroupBox(label.isEmpty() ? QString::fromLatin1(GroupText) : label, this);
    m_group->setGeometry(units.rect(7, 4, 145, 42));
    m_list = new CMenuList(this);
    m_list->setGeometry(units.rect(14, 16, 131, 12));
    m_type = new QLabel(this);
    m_type->setGeometry(units.rect(14, 31, 131, 9));

    PlaceButtons(units.rect(48, 51, 50, 14), units.rect(102, 51, 50, 14));

    // Added as selected, so that it is the fallback when no field has the name asked for; a field
    // matching it in any case is added as selected later.
    m_list->AddItem(CMenuList::IntValue(0), QString::fromLatin1(Undefined), true);
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        const QString& name = m_fields.GetAt(i).Name;
        m_list->AddItem(CMenuList::IntValue(i + 1), name, QString::compare(name, fieldName, Qt::CaseInsensitive) == 0);
    }
    connect(m_list, &CMenuList::picked, this, &CSelectFieldDlg::OnPick);
    // Called once by hand to set the type label and OK for the initial selection.
    OnPick();
}

const CDetailsField* CSelectFieldDlg::ChosenField() const
{
    const int chosen = m_list->HasCurValue() ? m_list->GetCurInt() : 0;
    // With three fields, 3 gives GetAt(2), while 0 and 4 give null. The pointer refers to the
    // dialog's own copy of the fields.
    if (chosen < 1 || chosen > m_fields.GetCount())
        return nullptr;
    return &m_fields.GetAt(chosen - 1);
}

void CSelectFieldDlg::OnPick()
{
    const CDetailsField* field = ChosenField();
    m_type->setText(field ? DetailFieldTypeName(field->Type) : QString());
    okButton()->setEnabled(field && field->Type == DetailTypeText);
}

void CSelectFieldDlg::accept()
{
    const CDetailsField* field = ChosenField();
    // Tested again because accept is a public slot and can be called without the OK button.
    if (!field || field->Type != DetailTypeText)
        return;
    m_fieldName = field->Name.toUpper();
    QDialog::accept();
}
