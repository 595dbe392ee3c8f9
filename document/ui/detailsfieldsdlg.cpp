/*
 * Edits the detail field lists and tags of a setup, one tab page per kind of object. The sheet
 * holds the setup, and its pages point at the lists and tag sets inside it. A page copies its list
 * into grid rows when first shown; from then on the rows are the working state, and `BuildFields`
 * turns them back into a list whenever one is needed. Leaving a page only tests its rows, while OK
 * on the sheet makes each page write its list and tags into the setup. The caller must therefore
 * set the setup before the sheet is shown.
 */
#include "document/ui/detailsfieldsdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/namedcontrol.h"
#include "document/details/detailkinds.h"
#include "document/ui/detailstagsdlg.h"
#include "document/ui/gridrows.h"
#include "controls/okcancel.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// What a row of a field that came from the list keeps: the field's id and who defines it.
// Rows added on the page have none.
struct FieldRowData {
    // Carrying the id apart from the name lets `BuildFields` recognise a field after the user has
    // renamed it.
    CObjectID id;
    LONG scope = DetailScopeJob;
};

} // namespace

// The macro has to stand outside any namespace and after the type, so the unnamed namespace is
// closed and opened again around it. It lets the struct travel in a `QVariant` as row data.
Q_DECLARE_METATYPE(FieldRowData)

namespace {

const char* const kSheetCaption = "Detail Fields";                                    // 1024
const char* const kSubjectFields = "Subject Fields";                                  // 1028
const char* const kFamilyFields = "Family Fields";                                    // 1029
const char* const kFolderFields = "Folder Fields";                                    // 1027
const char* const kFileFields = "File Fields";                                        // 1026
const char* const kDuplicateNames = "Duplicate field names are not allowed";          // 1047
const char* const kDuplicateSpecials = "Duplicate special fields are not allowed";    // 1064
const char* const kGridTitles = "Name|Type|Special";

// Column 0 is the fixed column at the left edge and holds no field data, so the fields' columns
// start at 1.
constexpr int kNameColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kSpecialColumn = 3;

QVariant Short(LONG value)
{
    // Type and special kind go through here for the cells as well as for the choices, so both
    // sides hold values of one type.
    return QVariant::fromValue(short(value));
}

} // namespace

// The page
// --------

CDetailsFieldsPpg::CDetailsFieldsPpg(CDetailsFieldsDlg* sheet, const QString& caption, const QVector<LONG>& kinds,
                                     CDetailsFields* fields, CDetailsTagSet* tags)
    : QWidget(sheet), m_sheet(sheet), m_caption(caption), m_kinds(kinds), m_fields(fields), m_tags(tags)
{
    // Only the controls are made here. The list behind `m_fields` may still be empty at this
    // point, because the sheet gets its setup after its pages exist.
    const DialogUnits units(font());
    setMinimumSize(units.x(272), units.y(202));

    auto* label = new QLabel(QStringLiteral("&Fields"), this);
    label->setGeometry(units.rect(6, 6, 40, 8));
    m_grid = Named(new CGridCtrl(this, IdGrid), IdGrid);
    m_grid->setGeometry(units.rect(6, 17, 241, 156));
    label->setBuddy(m_grid);

    const auto makeButton = [this, &units](int id, const QString& text, const QRect& rect) {
        auto* button = Named(new QPushButton(text, this), id);
        button->setGeometry(rect);
        return button;
    };
    m_up = makeButton(IdUp, QString(), units.rect(252, 144, 14, 14));
    m_up->setIcon(QIcon(QStringLiteral(":/symbol/arrow_up")));
    m_down = makeButton(IdDown, QString(), units.rect(252, 160, 14, 14));
    m_down->setIcon(QIcon(QStringLiteral(":/symbol/arrow_down")));
    m_add = makeButton(IdAdd, QStringLiteral("&Add"), units.rect(6, 182, 50, 14));
    m_remove = makeButton(IdRemove, QStringLiteral("&Remove"), units.rect(60, 182, 50, 14));
    m_asTags = makeButton(IdAsTags, QStringLiteral("As &tags ..."), units.rect(197, 182, 50, 14));

    connect(m_add, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnAdd(); } CATCH_COMMAND });
    connect(m_remove, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnRemove(); } CATCH_COMMAND });
    connect(m_up, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnMove(-1); } CATCH_COMMAND });
    connect(m_down, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnMove(1); } CATCH_COMMAND });
    connect(m_asTags, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnAsTags(); } CATCH_COMMAND });
    connect(m_grid, &CGridCtrl::Notify, this, &CDetailsFieldsPpg::OnGridNotify);
}

// The flag also keeps a page from being filled again on later tab switches, which would add the
// list's rows a second time.
void CDetailsFieldsPpg::showEvent(QShowEvent* event)
{
    // Like a property page, a page is set up when it is first shown: pages never opened
    // leave their lists alone.
    if (!m_initialised)
        OnInitDialog();
    QWidget::showEvent(event);
}

void CDetailsFieldsPpg::SetUpGrid()
{
    const DialogBaseUnits base = GetDialogBaseUnits();
    m_grid->SetColumnCount(4);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetRowCount(1);
    m_grid->SetRowHeight(0, base.ToPixelsY(9));
    // The product is cut to whole pixels: a base width of 6 gives 6 * 6.5 / 4 = 9.75, so 9.
    m_grid->SetColumnWidth(0, int(base.x * 6.5 / 4));

    // The titles count from 0 and the columns from 1, hence the minus one: "Name" is title 0 and
    // goes to column 1.
    const QStringList titles = QString::fromLatin1(kGridTitles).split(QLatin1Char('|'));
    for (int column = kNameColumn; column <= kSpecialColumn; ++column)
        m_grid->SetItemText(0, column, titles.value(column - 1));

    GridChoices types;
    for (const DetailFieldKind* kind = DetailKindsBegin(); kind != DetailKindsEnd(); ++kind)
        if (kind->offeredForNewFields)
            types.push_back({Short(kind->type), DetailFieldTypeName(kind->type)});
    GridChoices specials;
    // A page without special kinds gets no choices at all, not even "none"; its Special column has
    // width 0 below.
    if (!m_kinds.isEmpty()) {
        specials.push_back({Short(DetailSpecialNone), DetailSpecialKindName(DetailSpecialNone)});
        for (LONG kind : m_kinds)
            specials.push_back({Short(kind), DetailSpecialKindName(kind)});
    }
    GridItem choice;
    choice.mask = GVIF_TYPE;
    choice.type = GVT_CHOICE;
    m_grid->SetColumnDefaultCell(kTypeColumn, choice);
    m_grid->SetColumnDefaultCell(kSpecialColumn, choice);
    m_grid->SetColumnChoices(kTypeColumn, types);
    m_grid->SetColumnChoices(kSpecialColumn, specials);

    // The three columns share the grid's width 38 : 20 : 20.
    m_grid->SetColumnWidth(kNameColumn, 38);
    m_grid->SetColumnWidth(kTypeColumn, 20);
    // A share of 0 takes the column out of the division and leaves Name and Type at 38 : 20. Its
    // cells still exist, and `BuildFields` reads them.
    m_grid->SetColumnWidth(kSpecialColumn, m_kinds.isEmpty() ? 0 : 20);
    m_grid->SetProportionalColumns();
}

// Adds a row for `field`, or with null a fresh one: no name, type text, no special kind. A fresh
// row gets no row data, and that is how `BuildFields` tells it from a field of the list.
int CDetailsFieldsPpg::AddRow(const CDetailsField* field)
{
    const int row = m_grid->InsertRow(QString());
    m_grid->SetItemText(row, kNameColumn, field ? field->Name : QString());
    m_grid->SetItemValue(row, kTypeColumn, Short(field ? field->Type : DetailTypeText));
    m_grid->SetItemValue(row, kSpecialColumn, Short(field ? field->Special : DetailSpecialNone));
    if (field) {
        m_grid->SetRowData(row, QVariant::fromValue(FieldRowData{field->Id, field->Scope}));
        // Fields defined outside the job keep their name, type and place in the list.
        if (field->Scope != DetailScopeJob)
            for (int column = 0; column <= kSpecialColumn; ++column)
                m_grid->SetItemReadOnly(row, column, true);
    }
    return row;
}

void CDetailsFieldsPpg::OnInitDialog()
{
    // Tells `OnKillActive` and `OnOK` that the rows now stand for the list. Without it they would
    // pass the page by and its edits would be dropped.
    m_initialised = true;
    SetUpGrid();
    m_grid->SetRedraw(false);
    for (int i = 0; i < m_fields->GetCount(); ++i)
        AddRow(&m_fields->GetAt(i));
    m_grid->SetRedraw(true, true);

    // The tags are edited in a copy that `OnOK` writes back together with the fields, so the tags
    // in the setup change only when the rows are accepted.
    if (m_tags)
        m_tagCopy = *m_tags;
    else
        m_asTags->hide();
    UpdateButtons();
}

void CDetailsFieldsPpg::UpdateButtons()
{
    const int row = m_grid->GetFocusCell().row;
    // `AddRow` makes all cells of a field from outside the job read-only, column 0 included, so
    // that one cell answers for the whole row. The test for -1 comes first because without a focus
    // there is no cell to ask.
    const bool locked = row != -1 && m_grid->IsItemReadOnly(row, 0);
    m_remove->setEnabled(row > 0 && !locked);
    // Moving up from row 1 would reach the title row, hence row 2 at least. The row above would
    // change its place too, so a locked one there blocks the move.
    m_up->setEnabled(!locked && row >= 2 && !m_grid->IsItemReadOnly(row - 1, 0));
    m_down->setEnabled(!locked && row > 0 && row + 1 < m_grid->GetRowCount());
}

void CDetailsFieldsPpg::OnGridNotify(const GridNotify& notify)
{
    // The focus row moves with the selection.
    if (notify.code == GVN_ROWSCHANGED || notify.code == GVN_SELCHANGED)
        UpdateButtons();
}

// Adds a fresh row and opens its name cell for editing. The empty name is not checked here; rows
// are checked when a list is built from them.
void CDetailsFieldsPpg::OnAdd()
{
    const int row = AddRow(nullptr);
    m_grid->SetFocusCell(row, kNameColumn);
    m_grid->SetSelectedRange({row, kNameColumn, row, kNameColumn});
    m_grid->EnsureVisible(row, kNameColumn);
    m_grid->setFocus();
    m_grid->EditFocusCell();
    UpdateButtons();
}

void CDetailsFieldsPpg::OnRemove()
{
    const GridCellId focus = m_grid->GetFocusCell();
    // Only the title row and a missing focus are sorted out here. Locked rows are kept out by
    // `UpdateButtons`, which disables Remove on them.
    if (focus.row > 0)
        m_grid->DeleteRow(focus.row);
    UpdateButtons();
}

void CDetailsFieldsPpg::OnMove(int by)
{
    // The focus travels with its row; the selection follows it.
    if (!MoveFocusRow(*m_grid, by, kNameColumn))
        return;
    UpdateButtons();
}

// Builds the list in row order, so moving rows reorders the fields. `fields` must not be the list
// behind `m_fields`: it is emptied first, while the ids are still looked up in the old one.
bool CDetailsFieldsPpg::BuildFields(CDetailsFields& fields)
{
    fields.Clear();
    // Takes the user to the cell before the message appears. It returns false in each case, so a
    // check can refuse and leave the method in one statement.
    const auto refuse = [this](int row, int column, const char* message) {
        m_grid->SetFocusCell(row, column);
        m_grid->SetSelectedRange({row, column, row, column});
        m_grid->EnsureVisible(row, column);
        m_grid->setFocus();
        AfxMessageBox(QString::fromLatin1(message), MB_OK);
        return false;
    };
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        CDetailsField field;
        field.Name = m_grid->GetItemText(row, kNameColumn);
        field.Type = m_grid->GetItemValue(row, kTypeColumn).toInt();
        field.Special = m_grid->GetItemValue(row, kSpecialColumn).toInt();
        const QVariant data = m_grid->GetRowData(row);
        // Row data exists only on rows that came from the list, so this test separates known
        // fields from those added on the page.
        if (data.canConvert<FieldRowData>()) {
            const FieldRowData rowData = data.value<FieldRowData>();
            field.Scope = rowData.scope;
            // A field's id stays with its row through a rename; a row whose field went
            // meanwhile takes the id of the field of its name.
            if (m_fields->HasId(rowData.id))
                field.Id = rowData.id;
            else if (m_fields->HasName(field.Name))
                field.Id = m_fields->GetByName(field.Name).Id;
        } else {
            // A field added on the page belongs to the job; no id is set for it here.
            field.Scope = DetailScopeJob;
        }

        // The comparison is with the rows taken so far, so the lower of two equal names is
        // refused: with the same name in rows 2 and 5, the focus goes to row 5.
        if (fields.HasName(field.Name))
            return refuse(row, kNameColumn, kDuplicateNames);
        // Any number of fields may have no special kind, so that value is left out of the check.
        if (field.Special != DetailSpecialNone && fields.HasSpecialField(field.Special))
            return refuse(row, kSpecialColumn, kDuplicateSpecials);
        // A field the list refuses otherwise is reported and left out.
        RunCommand([&] { fields.Add(field); });
    }
    return true;
}

// Tests whether the page may be left. The list goes into a scratch object and is thrown away, so
// the setup is untouched; a page never shown has nothing to test.
bool CDetailsFieldsPpg::OnKillActive()
{
    if (!m_initialised)
        return true;
    m_grid->EndEditing();
    CDetailsFields scratch;
    return BuildFields(scratch);
}

// Writes the page's edits into the setup. Everything is built in `built` first, so a refused row
// leaves both the list and the tags as they were.
bool CDetailsFieldsPpg::OnOK()
{
    if (!m_initialised)
        return true;
    m_grid->EndEditing();
    CDetailsFields built;
    if (!BuildFields(built))
        return false;
    *m_fields = built;
    if (m_tags)
        *m_tags = m_tagCopy;
    return true;
}

// The tags dialog gets a list built fresh from the rows, so fields added or renamed on the page
// but not yet saved are in it. If the rows make no list, it does not open.
void CDetailsFieldsPpg::OnAsTags()
{
    m_grid->EndEditing();
    CDetailsFields scratch;
    if (!BuildFields(scratch))
        return;
    CDetailsTagsDlg dialog(m_tagCopy, scratch, this);
    // The result is not looked at: whatever `m_tagCopy` holds afterwards is what `OnOK` stores.
    dialog.exec();
}

// The sheet
// ---------

CDetailsFieldsDlg::CDetailsFieldsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(kSheetCaption));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);

    using Kinds = QVector<LONG>;
    // The order within these lists is the order in which the Special column offers the kinds.
    const Kinds subjectKinds{DetailSpecialWholeName, DetailSpecialFirstName, DetailSpecialLastName,
                             DetailSpecialMiddleName, DetailSpecialBirthdate, DetailSpecialUnique,
                             DetailSpecialEmail, DetailSpecialSort, DetailSpecialHeight,
                             DetailSpecialPassword, DetailSpecialOrder};
    const Kinds familyKinds{DetailSpecialUnique, DetailSpecialEmail, DetailSpecialPassword, DetailSpecialSort,
                            DetailSpecialOrder};
    const Kinds folderKinds{DetailSpecialUnique, DetailSpecialSort, DetailSpecialOrder};
    // The pages keep pointers into `m_setup`. They stay good when `SetSetup` assigns a new setup,
    // as that replaces the contents and not the object.
    m_pages = {
        new CDetailsFieldsPpg(this, QString::fromLatin1(kSubjectFields), subjectKinds, &m_setup.ItemFields,
                              &m_setup.ItemTags),
        new CDetailsFieldsPpg(this, QString::fromLatin1(kFamilyFields), familyKinds, &m_setup.FamilyFields,
                              &m_setup.FamilyTags),
        new CDetailsFieldsPpg(this, QString::fromLatin1(kFolderFields), folderKinds, &m_setup.FolderFields,
                              &m_setup.FolderTags),
        new CDetailsFieldsPpg(this, QString::fromLatin1(kFileFields), Kinds(), &m_setup.FileFields, nullptr),
    };
    // Tabs are added in the order of `m_pages`, because a tab index is used directly as an index
    // into it.
    for (CDetailsFieldsPpg* page : m_pages)
        m_tabs->addTab(page, page->Caption());
    // Connected after the tabs are in, so the `currentChanged` that `QTabWidget` sends for its
    // first tab does not arrive here.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CDetailsFieldsDlg::OnPageChanged);

    layout->addWidget(MakeOkCancel(this));
}

// The signal comes after the tab has changed, so a refusal has to switch back. `m_current` still
// names the page being left until its rows have passed.
void CDetailsFieldsDlg::OnPageChanged(int index)
{
    // A page whose rows do not make a list refuses to be left.
    if (index != m_current && !m_pages.at(m_current)->OnKillActive()) {
        // Without the blocker, switching back would send `currentChanged` and call this slot
        // again.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_current);
        return;
    }
    m_current = index;
}

// The page in front is tested first, so bad rows there stop OK before any page has written. Then
// the pages store their lists in tab order, and the dialog closes only if all of them agree.
void CDetailsFieldsDlg::accept()
{
    if (!m_pages.at(m_current)->OnKillActive())
        return;
    for (int i = 0; i < m_pages.size(); ++i) {
        // Pages before this one have already written to `m_setup`, so its contents count only once
        // the dialog has been accepted.
        if (!m_pages.at(i)->OnOK()) {
            const QSignalBlocker blocker(m_tabs);
            m_tabs->setCurrentIndex(i);
            // With the signals blocked `OnPageChanged` does not run, so the current page has to be
            // recorded by hand.
            m_current = i;
            return;
        }
    }
    QDialog::accept();
}
