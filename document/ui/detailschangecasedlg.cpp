/*
 * Lets the user choose a field of one details kind and a letter case, starting from the settings
 * stored for that kind. The value of each list entry is its position, which CurrentFieldIndex
 * turns back into an index into m_fields. Picking a field refreshes the type label and the OK
 * button; accepting stores the choice as the kind's new settings and changes no field texts here.
 */
#include "document/ui/detailschangecasedlg.h"

#include "controls/menulist.h"
#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsnames.h"
#include "document/ui/detailskindparts.h"
#include "controls/okcancel.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kNameField = QString::fromUtf16(ReservedName::Name);
// Must stay the position of "[name]", directly after "[undefined]" at 0.
constexpr int kNameValue = 1;

} // namespace

CDetailsChangeCaseDlg::CDetailsChangeCaseDlg(CTheDocument& document, int kind, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_offerName(kind == DetailsKindFolders || kind == DetailsKindFamilies)
{
    m_fields = DetailFieldsOfKind(document, kind);
    setWindowTitle(QStringLiteral("Change %1 field case").arg(DetailsKindWord(kind)));

    auto* layout = new QVBoxLayout(this);
    AddFieldChoiceBox(layout, QStringLiteral("Change case in this field"), &m_field, IdField, &m_typeLabel, IdTypeLabel);

    auto* caseBox = new QGroupBox(QStringLiteral("To"), this);
    auto* caseLayout = new QVBoxLayout(caseBox);
    m_case = new QButtonGroup(this);
    const char* const texts[] = {"all &uppercase", "all &lowercase", "&name (only first letter uppercase)"};
    // The button's index is also the value stored as the settings' Type, so reordering the texts
    // would change the meaning of stored settings.
    for (int i = 0; i < 3; ++i) {
        auto* button = Named(new QRadioButton(QString::fromLatin1(texts[i]), caseBox), IdUpper + i);
        m_case->addButton(button, i);
        caseLayout->addWidget(button);
    }
    layout->addWidget(caseBox);

    layout->addWidget(MakeOkCancel(this, &m_ok));

    // The entries; the last one marked as selected becomes current.
    const ChangeCaseSettings settings = GetChangeCaseSettings(kind);
    // Stays at "[undefined]" when the stored field is not among the entries.
    int current = 0;
    m_field->AddItem(CMenuList::IntValue(0), QStringLiteral("[undefined]"));
    if (m_offerName) {
        m_field->AddItem(CMenuList::IntValue(kNameValue), QStringLiteral("[name]"));
        if (settings.Field == kNameField)
            current = m_field->GetCount() - 1;
    }
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        const CDetailsField& field = m_fields.GetAt(i);
        m_field->AddItem(CMenuList::IntValue(m_field->GetCount()), field.Name);
        if (field.Name.compare(settings.Field, Qt::CaseInsensitive) == 0)
            current = m_field->GetCount() - 1;
    }
    m_field->SelectInt(current);
    // A stored Type without a button leaves all three unchecked; accept() then saves 0, uppercase.
    if (QAbstractButton* button = m_case->button(settings.Type))
        button->setChecked(true);

    // Connected after the initial selection; the direct call below sets the label and OK for it.
    connect(m_field, &CMenuList::picked, this, &CDetailsChangeCaseDlg::OnFieldChanged);
    connect(m_case, &QButtonGroup::idClicked, this, &CDetailsChangeCaseDlg::UpdateOk);
    OnFieldChanged();
}

int CDetailsChangeCaseDlg::CurrentFieldIndex() const
{
    const int value = m_field->GetCurInt();
    // With "[name]" offered, value 2 is field 0; without it, value 1 is. The entries before the
    // fields come out negative and return -1.
    const int index = value - (m_offerName ? 2 : 1);
    return index >= 0 && index < m_fields.GetCount() ? index : -1;
}

void CDetailsChangeCaseDlg::OnFieldChanged()
{
    const int index = CurrentFieldIndex();
    m_typeLabel->setText(index < 0 ? QString() : DetailFieldTypeName(m_fields.GetAt(index).Type));
    UpdateOk();
}

void CDetailsChangeCaseDlg::UpdateOk()
{
    // The flag matters: where "[name]" is not offered, value 1 is the first field, which needs the
    // text type.
    const bool name = m_offerName && m_field->GetCurInt() == kNameValue;
    const int index = CurrentFieldIndex();
    m_ok->setEnabled(name || (index >= 0 && m_fields.GetAt(index).Type == DetailTypeText));
}

void CDetailsChangeCaseDlg::accept()
{
    if (!m_ok->isEnabled())
        return;
    ChangeCaseSettings settings = GetChangeCaseSettings(m_kind);
    const int index = CurrentFieldIndex();
    // With OK enabled, a negative index can only mean "[name]", because "[undefined]" keeps the
    // button disabled.
    settings.Field = index < 0 ? kNameField : CDetailsFields::NameKey(m_fields.GetAt(index).Name);
    settings.Type = qMax(0, m_case->checkedId());
    SetChangeCaseSettings(m_kind, settings);
    QDialog::accept();
}
