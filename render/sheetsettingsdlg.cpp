/*
 * Shows one or more sheet records in a dialog and writes the user's choices back into them.
 * Construction builds the controls, loads what the records have in common and then works out what
 * is enabled; later clicks repeat that last step. The controls hold the edited state, and the
 * records stay untouched until OK or Back copies the controls into each of them. For sort kinds
 * and radio groups -1 means undecided: loading selects nothing for it and applying skips it. The
 * records are held by pointer, so they must outlive the dialog.
 */
#include "render/sheetsettingsdlg.h"

#include "controls/menulist.h"
#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "platform/widetext.h"
#include "render/sheetdesigns.h"
#include "render/sheetwizardbuttons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kNameText = QStringLiteral("[name]");
// Paired by index with kSpecialValues: FillFields shows a text from here and stores the value at
// the same place, so both lists need the same length and order.
const QStringList kSpecialTexts = {QStringLiteral("[sort-field/tag]"), QStringLiteral("[height]"),
                                   QStringLiteral("[relative height]")};
const QStringList kSpecialValues = {QStringLiteral("{sort}"), QStringLiteral("{height}"),
                                    QStringLiteral("{relative-height}")};

// Radio values in the dialog's order; the record keeps folder as 2 and subject as 1.
int BreakToRadio(LONG value) { return value == 2 ? 1 : value == 1 ? 2 : value; }
LONG RadioToBreak(int radio) { return radio == 1 ? 2 : radio == 2 ? 1 : radio; }

// Checks the radio of the value; -1 (undecided) checks none.
void SetRadio(QButtonGroup* group, int value)
{
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // meanwhile. Without this a value of -1 could not clear an earlier choice.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(group->id(button) == value);
    group->setExclusive(true);
}

// The value becomes the button's number in the group, which checkedId() returns and Apply stores;
// the id only goes to Named.
QRadioButton* AddRadio(QWidget* parent, QButtonGroup* group, QLayout* layout, int id, const QString& text,
                       int value)
{
    auto* button = Named(new QRadioButton(text, parent), id);
    group->addButton(button, value);
    layout->addWidget(button);
    return button;
}

// The value all records share, or -1.
template <class F>
int Common(const QList<SheetSettings*>& records, F value)
{
    // Needs at least one record. The callback must give 0 or more, since -1 reports disagreement:
    // kinds 1, 1, 2 give -1, kinds 2, 2 give 2.
    const int first = value(*records.first());
    for (const SheetSettings* record : records)
        if (value(*record) != first)
            return -1;
    return first;
}

} // namespace

SheetSettingsLists SheetSettingsLists::FromDocument(CTheDocument& document)
{
    SheetSettingsLists lists;
    for (const CObjectID& set : document.GetOrderSets())
        lists.orderSets.append(AsQString(document.GetOrderSetName(set)));
    const CDetailsFields subjects = document.GetItemDetailFields();
    for (int i = 0; i < subjects.GetCount(); ++i)
        lists.subjectFields.append(subjects.GetAt(i).Name);
    const CDetailsFields folders = document.GetFolderDetailFields();
    for (int i = 0; i < folders.GetCount(); ++i)
        lists.folderFields.append(folders.GetAt(i).Name);
    return lists;
}

CSheetSettingsDlg::CSheetSettingsDlg(CTheDocument& document, const QList<SheetSettings*>& records, bool wizard,
                                     QWidget* parent)
    : CSheetSettingsDlg(SheetSettingsLists::FromDocument(document), records, wizard, parent)
{
}

CSheetSettingsDlg::CSheetSettingsDlg(const SheetSettingsLists& lists, const QList<SheetSettings*>& records,
                                     bool wizard, QWidget* parent)
    : QDialog(parent), m_lists(lists), m_records(records), m_wizard(wizard)
{
    // The order matters: Load fills the controls Build makes, and UpdateEnabling reads the loaded
    // state. Load is skipped without records because Common takes the first one.
    Build();
    if (!m_records.isEmpty())
        Load();
    UpdateEnabling();
}

void CSheetSettingsDlg::Build()
{
    setWindowTitle(QStringLiteral("Sheet Page Settings"));
    auto* layout = new QVBoxLayout(this);

    auto* sortBox = new QGroupBox(QStringLiteral("Sort by"), this);
    auto* sortGrid = new QGridLayout(sortBox);
    const int ids[3][4] = {{IdKind1, IdField1, IdAscending1, IdDescending1},
                           {IdKind2, IdField2, IdAscending2, IdDescending2},
                           {IdKind3, IdField3, IdAscending3, IdDescending3}};
    for (int k = 0; k < 3; ++k) {
        Key& key = m_keys[k];
        sortGrid->addWidget(new QLabel(k == 0 ? QStringLiteral("Sort by") : QStringLiteral("then by"), sortBox), k, 0);
        key.kind = Named(new CMenuList(sortBox), ids[k][0]);
        key.kind->setToolTip(QStringLiteral("type"));
        key.kind->AddItem(CMenuList::IntValue(0), QStringLiteral("[none]"));
        key.kind->AddItem(CMenuList::IntValue(1), QStringLiteral("Subject"));
        key.kind->AddItem(CMenuList::IntValue(2), QStringLiteral("Folder"));
        key.field = Named(new CMenuList(sortBox), ids[k][1]);
        key.field->setToolTip(QStringLiteral("field"));
        key.field->setMinimumWidth(150);
        key.direction = new QButtonGroup(this);
        auto* directions = new QHBoxLayout;
        key.ascending = AddRadio(sortBox, key.direction, directions, ids[k][2], QStringLiteral("ascending"), 0);
        key.descending = AddRadio(sortBox, key.direction, directions, ids[k][3], QStringLiteral("descending"), 1);
        sortGrid->addWidget(key.kind, k, 1);
        sortGrid->addWidget(key.field, k, 2);
        sortGrid->addLayout(directions, k, 3);
        connect(key.kind, &CMenuList::picked, this, [this, k] { OnKindPicked(k); });
    }
    layout->addWidget(sortBox);

    // A box of choices side by side with the others, numbered from 0 in their order.
    auto* row = new QHBoxLayout;
    const auto addChoices = [this, row](const QString& title, std::initializer_list<std::pair<int, const char*>> choices) {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        auto* group = new QButtonGroup(this);
        int index = 0;
        for (const auto& choice : choices)
            AddRadio(box, group, boxLayout, choice.first, QString::fromUtf8(choice.second), index++);
        row->addWidget(box);
        return group;
    };
    // The position in each list is the stored value, matching the constants in SheetSettings, so
    // reordering entries would change what Apply stores. Only the page break differs and is
    // translated by BreakToRadio and RadioToBreak.
    m_unmatched = addChoices(QStringLiteral("Unmatched subjects"), {{IdInclude, "Includ&e"}, {IdIgnore, "&Ignore"}});
    m_images = addChoices(QStringLiteral("Images"), {{IdMainImage, "&Main image only"},
                                                     {IdAllImages, "&All images "},
                                                     {IdPosedImages, "Images with &pose"}});
    m_pageBreak = addChoices(QStringLiteral("Page break"),
                             {{IdNoBreak, "No page break"}, {IdFolderBreak, "&Folder"}, {IdSubjectBreak, "&Subject"}});
    connect(m_pageBreak, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
    layout->addLayout(row);

    auto* ordersBox = new QGroupBox(QStringLiteral("Orders"), this);
    auto* ordersLayout = new QGridLayout(ordersBox);
    ordersLayout->addWidget(new QLabel(QStringLiteral("Has"), ordersBox), 0, 0);
    m_ordered = Named(new QCheckBox(QStringLiteral("&ordered"), ordersBox), IdOrdered);
    m_ordered->setTristate(true);
    m_notOrdered = Named(new QCheckBox(QStringLiteral("&not ordered"), ordersBox), IdNotOrdered);
    m_notOrdered->setTristate(true);
    ordersLayout->addWidget(m_ordered, 0, 1);
    ordersLayout->addWidget(m_notOrdered, 0, 2);
    m_orderSetLabel = Named(new QLabel(QStringLiteral("In order set"), ordersBox), IdOrderSetLabel);
    m_defaultSet = Named(new QCheckBox(QStringLiteral("default"), ordersBox), IdDefaultSet);
    m_orderSet = Named(new QComboBox(ordersBox), IdOrderSet);
    m_orderSet->setEditable(true);
    m_orderSet->addItems(m_lists.orderSets);
    // Adding items to an empty combo box selects the first one and puts it in the edit field.
    // Clearing the text keeps that set from being applied unasked.
    m_orderSet->setEditText(QString());
    ordersLayout->addWidget(m_orderSetLabel, 1, 0);
    ordersLayout->addWidget(m_defaultSet, 1, 1);
    ordersLayout->addWidget(m_orderSet, 1, 2);
    // Clicks cycle only between checked and unchecked; the undecided state is never offered again.
    connect(m_ordered, &QCheckBox::clicked, this, [this] { OnOrderClicked(m_ordered, m_notOrdered); });
    connect(m_notOrdered, &QCheckBox::clicked, this, [this] { OnOrderClicked(m_notOrdered, m_ordered); });
    connect(m_defaultSet, &QCheckBox::clicked, this, [this] {
        m_defaultSet->setTristate(false);
        UpdateEnabling();
    });
    layout->addWidget(ordersBox);

    const SheetWizardButtons buttons = MakeSheetWizardButtons(this, m_wizard, QStringLiteral("Finish"), IdSaveDefault, IdBack);
    m_saveDefault = buttons.saveDefault;
    m_back = buttons.back;
    m_ok = buttons.ok;
    layout->addLayout(buttons.row);
    connect(m_back, &QPushButton::clicked, this, &CSheetSettingsDlg::OnBack);
    connect(m_saveDefault, &QPushButton::clicked, this, &CSheetSettingsDlg::OnSaveDefault);
}

// Rebuilds the field list of key k for kind 1 (subject) or 2 (folder) and selects nothing; the
// caller does that afterwards. Only subjects get the special entries.
void CSheetSettingsDlg::FillFields(int k, int kind)
{
    CMenuList* list = m_keys[k].field;
    list->RemoveAllItems();
    list->AddItem(VariantFromQString(QString()), kNameText);
    for (const QString& name : kind == 2 ? m_lists.folderFields : m_lists.subjectFields)
        list->AddItem(VariantFromQString(name), name);
    if (kind == 1)
        for (int i = 0; i < kSpecialTexts.size(); ++i)
            list->AddItem(VariantFromQString(kSpecialValues[i]), kSpecialTexts[i]);
}

void CSheetSettingsDlg::Load()
{
    // Set once a key differs in kind, field or direction. The keys after it are then shown
    // undecided without being compared.
    bool differ = false;
    for (int k = 0; k < 3; ++k) {
        Key& key = m_keys[k];
        const int kind = differ ? -1 : Common(m_records, [k](const SheetSettings& s) { return int(s.Keys[k].Kind); });
        // KindOf reads the control set in the previous pass, so the keys must be loaded in order.
        // None and undecided both count as less than 1.
        const bool previousNone = k > 0 && KindOf(k - 1) < 1;
        // Here differ still speaks of the earlier keys. If the records share a subject key first
        // and differ in the second kind, the second list is blank but open to a choice, while the
        // third is blank and closed.
        key.kind->setEnabled(!differ && !previousNone);
        if (kind < 0) {
            differ = true;
            key.kind->SelectValue(VARIANT());
            key.field->setEnabled(false);
            key.ascending->setEnabled(false);
            key.descending->setEnabled(false);
            SetRadio(key.direction, -1);
            continue;
        }
        key.kind->SelectInt(kind);
        const bool active = kind == 1 || kind == 2;
        key.field->setEnabled(active);
        key.ascending->setEnabled(active);
        key.descending->setEnabled(active);
        if (!active) {
            SetRadio(key.direction, -1);
            continue;
        }
        FillFields(k, kind);
        const CStringW name = m_records.first()->Keys[k].Name;
        bool sameName = true;
        for (const SheetSettings* record : m_records)
            sameName = sameName && record->Keys[k].Name == name;
        if (sameName) {
            const QString text = AsQString(name);
            const QStringList& fields = kind == 2 ? m_lists.folderFields : m_lists.subjectFields;
            QString value;
            // The match ignores case and takes the job's spelling, so a stored "age" selects a
            // field named "Age" and is saved as "Age".
            for (const QString& field : fields)
                if (field.compare(text, Qt::CaseInsensitive) == 0)
                    value = field;
            if (value.isEmpty() && kind == 1 && kSpecialValues.contains(text))
                value = text;
            // A field the job no longer has is shown, and stored, as the name.
            key.field->SelectValue(VariantFromQString(value));
        } else {
            // The kind agrees but the field does not, so no field is selected and the keys after
            // this one become undecided.
            differ = true;
        }
        const int ascending = Common(m_records, [k](const SheetSettings& s) { return s.Keys[k].Ascending ? 0 : 1; });
        SetRadio(key.direction, ascending);
        if (ascending < 0)
            differ = true;
    }

    SetRadio(m_unmatched, Common(m_records, [](const SheetSettings& s) { return int(s.Unmatched); }));
    SetRadio(m_images, Common(m_records, [](const SheetSettings& s) { return int(s.Images); }));
    const int pageBreak = Common(m_records, [](const SheetSettings& s) { return int(s.PageBreak); });
    SetRadio(m_pageBreak, pageBreak < 0 ? -1 : BreakToRadio(pageBreak));

    // Folds the two flags into one number so that they are compared together: 0 no filter, 1 not
    // ordered, 2 ordered. Ordered is ignored while the filter is off.
    const int filter = Common(m_records, [](const SheetSettings& s) { return s.OrderFilter ? (s.Ordered ? 2 : 1) : 0; });
    if (filter < 0) {
        m_ordered->setCheckState(Qt::PartiallyChecked);
        m_notOrdered->setCheckState(Qt::PartiallyChecked);
    } else {
        m_ordered->setCheckState(filter == 2 ? Qt::Checked : Qt::Unchecked);
        m_notOrdered->setCheckState(filter == 1 ? Qt::Checked : Qt::Unchecked);
    }
    bool sameSet = true;
    for (const SheetSettings* record : m_records)
        sameSet = sameSet && record->OrderSet == m_records.first()->OrderSet;
    if (!sameSet) {
        m_defaultSet->setTristate(true);
        m_defaultSet->setCheckState(Qt::PartiallyChecked);
    } else if (m_records.first()->OrderSet == kDefaultOrderSet) {
        // The TAB is shown as the check box, not as text; Apply turns the checked box back into
        // the TAB.
        m_defaultSet->setChecked(true);
    } else {
        m_orderSet->setEditText(AsQString(m_records.first()->OrderSet));
    }
}

int CSheetSettingsDlg::KindOf(int k) const
{
    if (!m_keys[k].kind->HasCurValue())
        return -1;
    return m_keys[k].kind->GetCurInt();
}

void CSheetSettingsDlg::SetKeyNone(int k)
{
    Key& key = m_keys[k];
    key.field->RemoveAllItems();
    SetRadio(key.direction, -1);
    key.field->setEnabled(false);
    key.ascending->setEnabled(false);
    key.descending->setEnabled(false);
}

// Keeps the keys without gaps: a key opens the next one once it has a kind, and choosing none
// resets the keys behind it.
void CSheetSettingsDlg::OnKindPicked(int k)
{
    const int kind = KindOf(k);
    Key& key = m_keys[k];
    if (kind == 1 || kind == 2) {
        FillFields(k, kind);
        // The old field came from the previous kind's list, so the key starts again at [name].
        // This also gives Apply a name to write, so the new kind is not stored with the old field.
        key.field->SelectValue(VariantFromQString(QString()));
        if (key.direction->checkedId() < 0)
            SetRadio(key.direction, 0);
        key.field->setEnabled(true);
        key.ascending->setEnabled(true);
        key.descending->setEnabled(true);
        if (k + 1 < 3)
            m_keys[k + 1].kind->setEnabled(true);
    } else {
        SetKeyNone(k);
        for (int later = k + 1; later < 3; ++later) {
            // Later keys are set to none rather than left undecided, so that Apply writes none
            // into the records too. With Subject, Folder, Subject, choosing none for the first key
            // clears all three.
            m_keys[later].kind->SelectInt(0);
            SetKeyNone(later);
            m_keys[later].kind->setEnabled(false);
        }
    }
    UpdateEnabling();
}

// Lets at most one of the two boxes be checked; both off means no filter. With the third state on,
// Qt steps from unchecked to partial to checked and back to unchecked, so a box found unchecked
// was checked before. In the other cases the click counts as checking it.
void CSheetSettingsDlg::OnOrderClicked(QCheckBox* clicked, QCheckBox* other)
{
    // QCheckBox has already moved on; the rule reads from what it was before the click.
    const bool wasChecked = clicked->checkState() == Qt::Unchecked; // checked -> unchecked
    clicked->setTristate(false);
    other->setTristate(false);
    clicked->setCheckState(wasChecked ? Qt::Unchecked : Qt::Checked);
    other->setCheckState(Qt::Unchecked);
    UpdateEnabling();
}

void CSheetSettingsDlg::UpdateEnabling()
{
    QAbstractButton* folder = m_pageBreak->button(1);
    const bool folderFirst = KindOf(0) == 2;
    folder->setEnabled(folderFirst);
    // The Folder break stays checked when the first key changes from Folder to Subject. OK and
    // Save as Default are then closed until another break is picked or the key goes back to
    // Folder.
    const bool okay = folderFirst || !folder->isChecked();
    m_ok->setEnabled(okay);
    m_saveDefault->setEnabled(okay);
    const bool filtering = m_ordered->checkState() == Qt::Checked || m_notOrdered->checkState() == Qt::Checked;
    m_orderSetLabel->setEnabled(filtering);
    m_defaultSet->setEnabled(filtering);
    m_orderSet->setEnabled(filtering && m_defaultSet->checkState() == Qt::Unchecked);
}

void CSheetSettingsDlg::Apply(SheetSettings& record) const
{
    for (int k = 0; k < 3; ++k) {
        const Key& key = m_keys[k];
        const int kind = KindOf(k);
        if (kind < 0)
            continue;
        CObjectsSort::Key& target = record.Keys[k];
        target.Kind = kind;
        if (kind > 0) {
            // The kind may be shared while the field or the direction is not, so each of these is
            // written only if something is selected.
            if (key.field->HasCurValue())
                target.Name = AsCString(VariantToQString(key.field->GetCurValue()));
            if (key.direction->checkedId() >= 0)
                target.Ascending = key.direction->checkedId() == 0;
        } else {
            // A key set to none also drops its old field and direction, so nothing of the earlier
            // sort lingers in the record.
            target.Name.clear();
            target.Ascending = true;
        }
    }
    if (m_unmatched->checkedId() >= 0)
        record.Unmatched = m_unmatched->checkedId();
    if (m_images->checkedId() >= 0)
        record.Images = m_images->checkedId();
    if (m_pageBreak->checkedId() >= 0)
        record.PageBreak = RadioToBreak(m_pageBreak->checkedId());
    const Qt::CheckState ordered = m_ordered->checkState();
    const Qt::CheckState notOrdered = m_notOrdered->checkState();
    // Two partial boxes match none of these branches, which leaves the record's own filter as it
    // was.
    if (ordered == Qt::Unchecked && notOrdered == Qt::Unchecked) {
        record.OrderFilter = record.Ordered = false;
    } else if (ordered == Qt::Checked) {
        record.OrderFilter = record.Ordered = true;
    } else if (notOrdered == Qt::Checked) {
        record.OrderFilter = true;
        record.Ordered = false;
    }
    record.OrderSet = m_defaultSet->checkState() == Qt::Checked ? kDefaultOrderSet : AsCString(m_orderSet->currentText());
}

void CSheetSettingsDlg::accept()
{
    // accept() is a public slot and can be called without the button, so the state is checked
    // again. The records are written before the base class closes the dialog, so the caller finds
    // them updated.
    if (!m_ok->isEnabled())
        return;
    for (SheetSettings* record : m_records)
        Apply(*record);
    QDialog::accept();
}

// Back keeps the edits as well: they go into the records first, and the result IdBack lets the
// caller tell it from OK and Cancel.
void CSheetSettingsDlg::OnBack()
{
    for (SheetSettings* record : m_records)
        Apply(*record);
    done(IdBack);
}

// Applies the controls to a newly constructed record, so a sort key or radio group still undecided
// gets the value a new record has. The edited records stay unchanged and the dialog stays open.
void CSheetSettingsDlg::OnSaveDefault()
{
    SheetSettings fresh;
    Apply(fresh);
    DefaultSheetSettings() = fresh;
}
