// The details grid page: its columns, its rows filled and filtered in steps, and the document's events.

#include "modes/details/detailsdatapage.h"
#include "modes/details/detailscommands.h"

#include "controls/dialogmetrics.h"
#include "document/core/document.h"
#include "document/core/selectobject.h"
#include "document/details/details.h"
#include "document/orders/packagesevents.h"
#include "document/orders/payments.h"
#include "document/orders/preorderevents.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/documentguards.h"
#include "document/store/documentruntime.h"
#include "document/store/imageevents.h"
#include "document/store/matchevents.h"
#include "document/store/ordercode.h"
#include "document/store/printevents.h"
#include "document/ui/detailsexportsetupdlg.h"
#include "document/ui/detailsfromimagessetupdlg.h"
#include "document/ui/graphicdlg.h"
#include "document/ui/ordercodedlg.h"
#include "faces/detailsfromimages.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/details/detailfieldcells.h"
#include "modes/details/detailscolumns.h"
#include "modes/details/detailsexportpath.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kTableId = 3019;
// Rows filled per turn of the event loop after a refill has drawn its first screen.
constexpr int kFillRowsPerStep = 200;
// Rows the filter decides per turn of the event loop: a long list is filtered without
// blocking the window, and without a layout pass per row.
constexpr int kFilterRowsPerStep = 256;

// The eight 10 x 12 marker images: home, member, related, no image, one image, several
// images, a blank match, not responsible.
QVector<QPixmap> MarkerImages()
{
    // The position in this list is the image number the cells use: FolderMarker returns 0 for
    // home, and ImageMarker returns 3 to 6. Inserting or reordering entries means changing those
    // numbers as well.
    QVector<QPixmap> images;
    const auto make = [&images](auto draw) {
        QPixmap pixmap(10, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        images << pixmap;
    };
    make([](QPainter& p) { // home: a diamond
        p.setBrush(QColor(0x30, 0x60, 0xC0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(5, 1), QPoint(9, 6), QPoint(5, 11), QPoint(1, 6)}));
    });
    make([](QPainter& p) { // member: a dot
        p.setBrush(QColor(0x30, 0x60, 0xC0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(3, 4, 4, 4));
    });
    make([](QPainter& p) { // related: a chain link
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
        p.drawEllipse(QRect(1, 2, 5, 5));
        p.drawEllipse(QRect(4, 5, 5, 5));
    });
    make([](QPainter& p) { // no image: a hollow square
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.drawRect(QRect(1, 2, 7, 7));
    });
    make([](QPainter& p) { // one image
        p.fillRect(QRect(1, 2, 8, 8), QColor(0x30, 0xA0, 0x30));
    });
    make([](QPainter& p) { // several images
        p.fillRect(QRect(0, 1, 6, 6), QColor(0x30, 0xA0, 0x30));
        p.fillRect(QRect(3, 4, 6, 6), QColor(0x20, 0x80, 0x20));
    });
    make([](QPainter& p) { // a match without an image
        p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 1.5));
        p.drawLine(1, 2, 8, 10);
        p.drawLine(8, 2, 1, 10);
    });
    make([](QPainter& p) { // a member that is not responsible
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(3, 4, 4, 4));
    });
    return images;
}

int ImageMarker(const MatchStatus& status)
{
    // The order of the tests is the precedence. A blank match wins over any count, and several
    // images with a primary among them show the one-image marker, so 5 is left for several images
    // without a primary.
    if (status.HasBlank)
        return 6;
    if (status.Count == 0)
        return 3;
    if (status.Count == 1 || status.HasPrimary)
        return 4;
    return 5;
}

} // namespace

CDetailsDataPage::CTableCtl::CTableCtl(CDetailsDataPage& page, QWidget* parent)
    : CGridCtrl(parent, kTableId), m_page(page)
{
}

// Reading a cell's text fills its row first. Code that goes through here, such as the filter,
// therefore sees the document's values even for rows the background filling has not reached yet.
QString CDetailsDataPage::CTableCtl::GetItemText(int row, int column) const
{
    // The marker column holds only the row number.
    if (column > 0)
        m_page.EnsureFilled(row);
    return CGridCtrl::GetItemText(row, column);
}

bool CDetailsDataPage::CTableCtl::DrawCell(QPainter& painter, int row, int column, QRect rect, bool erase)
{
    // A row scrolled into view is filled at its first paint, ahead of its turn in FillStep.
    m_page.EnsureFilled(row);
    return CGridCtrl::DrawCell(painter, row, column, rect, erase);
}

void CDetailsDataPage::CTableCtl::OnEditCell(int row, int column, int firstChar)
{
    // Graphic columns are read-only for the grid's own editor, so they are caught here before the
    // base class sees the request and go to the graphic dialog instead. Row 0, the heading, is
    // left to the base class.
    if (m_page.IsGraphicColumn(column) && row >= 1) {
        RunCommand([&] { m_page.EditGraphic(row, column); });
        return;
    }
    CGridCtrl::OnEditCell(row, column, firstChar);
}

QString CDetailsDataPage::CTableCtl::GetItemSortText(int row, int column) const
{
    m_page.EnsureFilled(row);
    // Dates sort by their stamp; an empty stamp sorts first.
    if (m_page.KeyOf(column) == DetailsColumnKeys::CreatedAt) {
        // The shown text is a date in the user's locale, which does not sort by time. FillCell
        // keeps a "yyyy-MM-ddTHH:mm:ss" copy in value2, where comparing as text gives time order.
        if (const CGridCell* cell = GetCell(row, column))
            return cell->value2.toString();
        return QString();
    }
    return CGridCtrl::GetItemSortText(row, column);
}

// A kind with no people kind of its own is treated as Subject. The operations table is looked up
// from m_peopleKind, so that member has to be declared before m_ops in the class. viewActive may
// be null, which counts as an inactive view.
CDetailsDataPage::CDetailsDataPage(CTheDocument& document, int kind, const CActive* viewActive, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_kind(kind)
    , m_peopleKind(PeopleKindOf(kind).value_or(PeopleObjectKind::Subject))
    , m_ops(DetailsKindOps(m_peopleKind))
    , m_viewActive(viewActive)
{
}

CDetailsDataPage::~CDetailsDataPage() = default;

// Builds the grid and connects it to the document. Until this has run m_table is not there to use,
// which is why many methods and the event handler test it first.
void CDetailsDataPage::Create(int id, EventSource* appEvents)
{
    setObjectName(QStringLiteral("page%1").arg(id));
    m_table = new CTableCtl(*this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->SetImageList(MarkerImages());
    m_table->m_listMode = true;
    m_table->m_dragAndDrop = true;
    connect(m_table, &CGridCtrl::Notify, this, &CDetailsDataPage::OnGridNotify);
    if (appEvents)
        appEvents->Subscribe(this);
    m_document.Subscribe(this);
    // A document opened before the page was created sends no further open event, so the page
    // catches up here.
    if (m_document.IsOpen())
        OnFileOpened();
}

void CDetailsDataPage::ApplyPendingRefresh(int)
{
    // Bit 1 is set by the match-moved event when the view was inactive; the image column is then
    // refilled here in one go. The flags are cleared afterwards, so a second call does nothing.
    if (m_pendingRefresh & 1)
        FillColumnOfEveryRow(DetailsColumnKeys::Image);
    m_pendingRefresh = 0;
}

void CDetailsDataPage::Show(Scope scope, const CObjectID& id)
{
    // A family's scope keeps the folder shown before it: its new-entry row files there.
    m_scope = scope;
    // Scopes other than a family store their id as the folder, even where it is not a folder's.
    // The remembered family is dropped only when nothing is shown.
    if (scope == ScopeFamily)
        m_scopeFamily = id;
    else
        m_scopeFolder = id;
    if (scope == ScopeNone)
        m_scopeFamily = CObjectID();
    Refresh();
}

void CDetailsDataPage::SelectObject(const CObjectID& id)
{
    // An object without a row leaves the present selection untouched.
    const int row = FindRow(id);
    if (row < 0)
        return;
    m_table->SelectAll(false);
    m_table->SelectRow(row, true);
    // Focus goes to the first data column, or to column 0 when the marker column is the only one
    // there is.
    m_table->SetFocusCell(row, std::min(1, m_table->GetColumnCount() - 1));
    m_table->EnsureVisible(row, 0);
}

void CDetailsDataPage::SetFilterText(const QString& text)
{
    // A new generation makes any step still queued for the previous text return without work, so
    // two passes cannot run over the rows at once.
    ++m_filterGeneration;
    m_filterNext = -1;
    m_filter = text.toUpper();
    if (!m_table)
        return;
    // Clearing the filter needs no cell text, so the heights are restored at once instead of in
    // steps.
    if (m_filter.isEmpty()) {
        RedrawOff off(*m_table);
        for (int row = 1; row < m_table->GetRowCount(false); ++row)
            m_table->SetRowHeight(row, m_table->GetDefCellHeight());
        return;
    }
    m_filterNext = 1;
    const int generation = m_filterGeneration;
    QTimer::singleShot(0, this, [this, generation] { FilterStep(generation); });
}

void CDetailsDataPage::FilterStep(int generation)
{
    // Stops a step queued for an older filter text, or one whose pass has already ended.
    if (generation != m_filterGeneration || m_filterNext < 0)
        return;
    {
        RedrawOff off(*m_table);
        // With 600 rows the steps decide rows 1 to 256, 257 to 512 and 513 to 600. The row count
        // is read again in each step, because rows may have come or gone between turns of the
        // event loop.
        const int end = std::min(m_table->GetRowCount(false), m_filterNext + kFilterRowsPerStep);
        for (; m_filterNext < end; ++m_filterNext)
            ApplyRowHeight(m_filterNext);
    }
    if (m_filterNext >= m_table->GetRowCount(false)) {
        m_filterNext = -1;
        return;
    }
    // The page is the timer's context object, so a step still waiting when the page is destroyed
    // is dropped.
    QTimer::singleShot(0, this, [this, generation] { FilterStep(generation); });
}

void CDetailsDataPage::ApplyRowHeight(int row)
{
    if (row < 1 || row >= m_table->GetRowCount(false))
        return;
    // A filtered-out row is hidden by height 0 and stays in the grid. Row numbers, the row index
    // and the row's data are therefore the same with and without a filter.
    m_table->SetRowHeight(row, PassesFilter(row) ? m_table->GetDefCellHeight() : 0);
}

bool CDetailsDataPage::PassesFilter(int row) const
{
    if (m_filter.isEmpty())
        return true;
    // Starts at column 1 so that typing a number does not match the row numbers. Both sides are in
    // upper case, which makes the match ignore case, and one matching cell is enough.
    for (int column = 1; column < m_table->GetColumnCount(); ++column)
        if (m_table->GetItemText(row, column).toUpper().contains(m_filter))
            return true;
    return false;
}

void CDetailsDataPage::SetCustomer(const CObjectID& customer)
{
    m_customer = customer;
}

void CDetailsDataPage::ClearModified(int row, int column)
{
    // Clears just the modified bit and keeps the rest of the state, such as read-only. The fill
    // methods call this last, so a value that came from the document does not count as an edit.
    if (m_table->GetItemState(row, column) & GVIS_MODIFIED)
        m_table->SetItemState(row, column, m_table->GetItemState(row, column) & ~uint32_t(GVIS_MODIFIED));
}

int CDetailsDataPage::FindRow(const CObjectID& id)
{
    if (!m_table || id.IsEmpty())
        return -1;
    // The index from object to row is built on demand. Code that deletes or reorders rows clears
    // m_indexValid, and the next search rebuilds the whole map; forgetting to clear it would
    // return the wrong row.
    if (!m_indexValid) {
        m_rowIndex.clear();
        // The new-entry row counts once it has made its object, before the grid adds the next.
        for (int row = 1; row < m_table->GetRowCount(true); ++row) {
            const QVariant data = m_table->GetRowData(row);
            if (data.isValid())
                m_rowIndex[CObjectID(data.toString())] = row;
        }
        m_indexValid = true;
    }
    const auto found = m_rowIndex.find(id);
    return found == m_rowIndex.end() ? -1 : found->second;
}

CObjectID CDetailsDataPage::RowId(int row) const
{
    // The heading, and a new-entry row that has not made its object yet, carry no data and give an
    // empty id, which callers treat as "no object".
    const QVariant data = m_table->GetRowData(row);
    return data.isValid() ? CObjectID(data.toString()) : CObjectID();
}

QList<CObjectID> CDetailsDataPage::GetSelectedIds() const
{
    // The ids come in row order as a copy, so a caller may change rows or selection while going
    // through them. Selected rows without an object are left out.
    QList<CObjectID> ids;
    for (int row = 1; row < m_table->GetRowCount(true); ++row)
        if (m_table->IsRowSelected(row)) {
            const CObjectID id = RowId(row);
            if (!id.IsEmpty())
                ids << id;
        }
    return ids;
}

int CDetailsDataPage::ColumnOf(const QString& key) const
{
    // -1 stands for a column that is not shown at present; the fill methods then simply skip it.
    const auto found = m_columnMap.find(key);
    return found == m_columnMap.end() ? -1 : found->second;
}

QString CDetailsDataPage::KeyOf(int column) const
{
    return column > 0 ? m_table->GetColumnData(column).toString() : QString();
}

bool CDetailsDataPage::IsFieldColumn(int column) const
{
    // Built-in keys start with a tab and a field's key is its id, so the first character tells the
    // two apart.
    const QString key = KeyOf(column);
    return !key.isEmpty() && !key.startsWith(QLatin1Char('\t'));
}

bool CDetailsDataPage::IsGraphicColumn(int column) const
{
    if (!IsFieldColumn(column))
        return false;
    // m_fields is the copy taken by the last RebuildColumns, so the id is checked before the
    // lookup.
    const CObjectID field(KeyOf(column));
    return m_fields.HasId(field) && m_fields.GetById(field).Type == DetailTypeGraphic;
}

COrderObject CDetailsDataPage::OrderObject(const CObjectID& id) const
{
    return COrderObject(m_kind, id);
}

// The kind's scope and deletes
// ---------------------------

bool CDetailsDataPage::SupportsColumnKind(int kind) const
{
    // Says which entries of the application-wide list this page can show; RebuildColumns passes
    // over the rest. Tags are for folders and families, not subjects.
    if (kind == ColumnTags)
        return m_peopleKind != PeopleObjectKind::Subject;
    return kind != ColumnLabel && kind != ColumnSortOrder;
}

QList<CObjectID> CDetailsDataPage::ScopeIds()
{
    // The family scope is not handled here and gives an empty list, as does no scope at all.
    switch (m_scope) {
    case ScopeAll:
        return m_document.GetIds(m_peopleKind);
    case ScopeUnfiled:
        return m_document.GetIdsWithoutFolder(m_peopleKind);
    case ScopeFolder:
        return m_document.GetIdsInFolder(m_peopleKind, m_scopeFolder);
    default:
        return {};
    }
}

QString CDetailsDataPage::DeleteQuestion(int scope) const
{
    // The wording has to agree with DeleteInScope: the first two scopes delete objects, the other
    // two just take them out of a folder or family. An empty text means the page has no question
    // for that scope, and it is returned before arg() since it has no %1 to replace.
    const QString question = [&] {
        switch (scope) {
        case ScopeAll:
        case ScopeUnfiled:
            return QStringLiteral("Are you sure you want to delete these %1?");
        case ScopeFolder:
            return InFolders() ? QStringLiteral("Are you sure you want to remove these %1 from the folder?")
                               : QString();
        case ScopeFamily:
            return InFamilies() ? QStringLiteral("Are you sure you want to remove these %1 from the family?")
                                : QString();
        default:
            return QString();
        }
    }();
    return question.isEmpty() ? question : question.arg(QLatin1String(m_ops.plural));
}

void CDetailsDataPage::DeleteInScope(const QList<CObjectID>& ids)
{
    // The same command deletes from the document or merely removes a link, depending on what is
    // shown. Objects removed from a folder or family continue to exist.
    switch (m_scope) {
    case ScopeAll:
    case ScopeUnfiled:
        RemoveWhileBusy(ids);
        break;
    case ScopeFolder:
        for (const CObjectID& id : ids)
            m_document.RemoveFromFolder(m_peopleKind, id, m_scopeFolder);
        break;
    case ScopeFamily:
        if (InFamilies())
            WhileBusy(ids, [&](const CObjectID& id) { m_document.RemoveFamilyItem(m_scopeFamily, id); });
        break;
    default:
        break;
    }
}

void CDetailsDataPage::FireSelection(const CObjectID& id)
{
    FireSelectionWithImage(m_document, {m_kind, id}, 0);
}

void CDetailsDataPage::WhileBusy(const QList<CObjectID>& ids, const std::function<void(const CObjectID&)>& step)
{
    // While the page is busy, AddRowIfAbsent and RemoveRowOf ignore the changes these steps cause,
    // so the rows do not shift in the middle of the operation.
    SetBusy(true);
    try {
        for (const CObjectID& id : ids)
            step(id);
    } catch (...) {
        // Without this a failing step would leave the page busy and deaf to later additions and
        // removals. The steps done before the failure stay done, and the exception goes on to the
        // caller.
        SetBusy(false);
        throw;
    }
    SetBusy(false);
}

void CDetailsDataPage::RemoveWhileBusy(const QList<CObjectID>& ids)
{
    WhileBusy(ids, [&](const CObjectID& id) { m_document.Remove(m_peopleKind, id); });
}

// Columns
// -------

void CDetailsDataPage::SwapColumns(int a, int b)
{
    if (a == b)
        return;
    m_table->SwapColumns(a, b);
    // The keys travel with the columns, so they are read after the swap and give what now stands
    // at each position. Skipping the map update would send later fills to the wrong column.
    const QString keyA = KeyOf(a);
    const QString keyB = KeyOf(b);
    if (!keyA.isEmpty())
        m_columnMap[keyA] = a;
    if (!keyB.isEmpty())
        m_columnMap[keyB] = b;
}

void CDetailsDataPage::PlaceColumn(const QString& key, const QString& heading, bool italic, bool readOnly, int type,
                                   int position, int typeArg)
{
    // A column that already exists is reused; otherwise one is added at the right-hand end. Either
    // way it is swapped into place at the end: with five columns, a new one wanted at 2 becomes
    // column 5 and trades places with the column at 2.
    int column = ColumnOf(key);
    if (column < 0) {
        column = m_table->GetColumnCount();
        m_table->SetColumnCount(column + 1);
        m_table->SetColumnData(column, key);
        m_columnMap[key] = column;
    }
    GridItem cell;
    cell.mask = GVIF_TYPE | GVIF_STATE;
    cell.type = type;
    cell.typeArg = typeArg;
    cell.state = readOnly ? uint32_t(GVIS_READONLY) : 0u;
    // Owner-drawn cells, used for graphics, get their own colours; for other types the mask leaves
    // the colours out and the grid's own apply.
    if (type == GVT_OWNERDRAW) {
        cell.mask |= GVIF_BKCLR | GVIF_FGCLR;
        cell.bkColour = kGraphicCellBackground;
        cell.fgColour = kGraphicCellText;
    }
    m_table->SetColumnDefaultCell(column, cell);
    m_table->SetItemText(0, column, heading);
    QFont font = m_table->GetFont();
    font.setItalic(italic);
    m_table->SetItemFont(0, column, font);
    // Set for other columns as well, to 0, so a reused column does not keep flags from before.
    // This has to come before the swap, while the column still has this number.
    m_table->SetColumnFlags(column, key == DetailsColumnKeys::Image ? uint32_t(kColumnNoTieBreak) : 0u);
    SwapColumns(column, position);
}

void CDetailsDataPage::PlaceField(const CDetailsField& field, int position)
{
    const QString key = field.Id.toQString();
    // Graphics are shown by name and chosen in the graphic dialog (a double click or F2), never
    // typed, pasted or cut.
    const DetailGridCell cell = DetailGridCellOf(field.Type, true);
    PlaceColumn(key, field.Name, false, field.Type == DetailTypeGraphic, cell.type, position, cell.typeArg);
    // PlaceColumn has already moved the column, so it is now addressed by its final position. The
    // call replaces the flags set there.
    m_table->SetColumnFlags(position, field.Special == DetailSpecialSort ? uint32_t(kColumnNumericSort) : 0u);
}

void CDetailsDataPage::RebuildColumns()
{
    RedrawOff off(*m_table);
    m_table->SetColumnFlags(0, kColumnNoHeaderSort);
    m_fields = m_document.GetDetailFields(m_peopleKind);
    // Columns are placed from left to right, and position is the next free one. Whatever stood
    // there is swapped to the right, so at the end the columns no longer wanted have gathered
    // behind the last one placed.
    int position = 1;
    if (HasNameColumn()) {
        PlaceColumn(DetailsColumnKeys::Name, QStringLiteral("Name"), false, false, GVT_TEXT, 1);
        position = 2;
    }
    // A field gets one column even if several entries cover it, and the first entry wins. A first
    // name placed by its own entry is left out of the common fields; if the common fields come
    // earlier in the list, it stands among them and its own entry adds nothing.
    std::set<CObjectID> placed;
    const auto placeField = [&](const CDetailsField& field) {
        if (placed.count(field.Id))
            return;
        placed.insert(field.Id);
        PlaceField(field, position++);
    };
    for (const DetailsColumn& entry : GetOptions().DetailsColumns) {
        if (!entry.shown || !SupportsColumnKind(entry.column))
            continue;
        const DetailsColumnKindInfo* builtIn = FindDetailsColumnKind(entry.column);
        if (builtIn && builtIn->key) {
            const QString heading = builtIn->kind == ColumnFolder ? FolderHeading() : QString::fromLatin1(builtIn->heading);
            PlaceColumn(*builtIn->key, heading, true, builtIn->readOnly, builtIn->cellType, position++);
        } else if (const int special = SpecialKindOfColumn(entry.column)) {
            // A special field that is not defined takes no position, so it leaves no gap.
            if (m_fields.HasSpecialField(special))
                placeField(m_fields.GetBySpecial(special));
        } else if (entry.column == ColumnCommonFields || entry.column == ColumnJobFields) {
            // Fields are either job-specific or common: whatever is not of job scope goes to the
            // common entry.
            const bool jobFields = entry.column == ColumnJobFields;
            for (int n = 0; n < m_fields.GetCount(); ++n)
                if ((m_fields.GetAt(n).Scope == DetailScopeJob) == jobFields)
                    placeField(m_fields.GetAt(n));
        }
    }
    // Cuts off the leftover columns. With four columns placed, position is 5 and columns 0 to 4
    // remain; the map then loses the keys whose column was 5 or more, since ColumnOf would
    // otherwise return columns that are gone.
    m_table->SetColumnCount(position);
    for (auto it = m_columnMap.begin(); it != m_columnMap.end();)
        it = it->second >= position ? m_columnMap.erase(it) : std::next(it);
}

// Rows
// ----

void CDetailsDataPage::Refresh()
{
    if (!m_table)
        return;
    BeforeRefresh();
    WaitCursor busy;
    {
        RedrawOff off(*m_table);
        m_table->DeleteNonFixedRows();
        // The new-entry row is off while the objects' rows are added and comes back after them if
        // the page wants one.
        m_table->SetNewEntryRow(false);
        m_rowIndex.clear();
        m_indexValid = false;
        if (m_scope != ScopeNone) {
            const QList<CObjectID> ids = ScopeIds();
            // Without a filter the rows are added with just their ids and filled later. With one,
            // AddRow needs the texts to decide the row's height, so it fills them immediately.
            m_filling = m_filter.isEmpty();
            for (const CObjectID& id : ids)
                AddRow(id);
            m_filling = false;
            m_table->SetNewEntryRow(WantsNewEntryRow());
            m_indexValid = false;
        }
        // Without sort keys the rows keep the document's order, and need not be read to stay so.
        if (!m_table->GetSortList().isEmpty())
            ResortRows();
        Renumber(1);
    }
    m_table->setEnabled(true);
    // The number ties the queued steps to this refill; a later Refresh raises it and the older
    // steps stop.
    const int generation = ++m_fillGeneration;
    m_fillPending = true;
    QTimer::singleShot(0, this, [this, generation] { FillStep(generation); });
}

void CDetailsDataPage::ResortRows()
{
    // Rows change places, so the index from object to row is out of date afterwards. Sorting reads
    // the sort texts, which fills rows not filled before.
    m_table->Resort();
    m_indexValid = false;
}

void CDetailsDataPage::EndBulkChange()
{
    // The cells are refilled before sorting, since the sort goes by their texts. Redrawing is
    // switched back on at the end, so this belongs after a matching switch-off at the start of the
    // bulk change.
    FillFieldCellsOfEveryRow();
    FillColumnOfEveryRow(DetailsColumnKeys::Order);
    ResortRows();
    m_table->SetRedraw(true, true);
}

int CDetailsDataPage::AddRow(const CObjectID& id)
{
    const int row = m_table->InsertRow(QString());
    // The id must be on the row before anything is filled, because the fill methods find the
    // object through RowId.
    m_table->SetRowData(row, id.toQString());
    // A long list draws its first screen before the rows out of view are filled.
    if (!m_filling)
        FillRow(row);
    if (!m_filter.isEmpty())
        m_table->SetRowHeight(row, PassesFilter(row) ? m_table->GetDefCellHeight() : 0);
    return row;
}

void CDetailsDataPage::EnsureFilled(int row)
{
    CGridCell* marker = m_table ? m_table->GetCell(row, 0) : nullptr;
    // A row without an object is left unmarked, so it can still be filled once it gets one.
    if (!marker || row < 1 || marker->param == kRowFilled || RowId(row).IsEmpty())
        return;
    // Marked before the filling, not after: filling may read the row's own text through
    // GetItemText, which comes back here and would otherwise recurse.
    marker->param = kRowFilled;
    FillRow(row);
}

void CDetailsDataPage::FillStep(int generation)
{
    if (generation != m_fillGeneration || !m_table)
        return;
    m_fillPending = false;
    int filled = 0;
    int row = 1;
    // The search starts at row 1 each time, but rows already filled by painting or reading do not
    // count towards the limit. If 30 of 450 rows have been drawn, the steps fill 200, 200 and 20.
    for (; row < m_table->GetRowCount(false) && filled < kFillRowsPerStep; ++row) {
        CGridCell* marker = m_table->GetCell(row, 0);
        if (marker && marker->param != kRowFilled) {
            EnsureFilled(row);
            ++filled;
        }
    }
    // Another step is queued as long as this one filled something, so the chain ends with a pass
    // that finds nothing to do.
    m_fillPending = filled > 0;
    if (m_fillPending)
        QTimer::singleShot(0, this, [this, generation] { FillStep(generation); });
}

void CDetailsDataPage::AddRowIfAbsent(const CObjectID& id)
{
    // The page's own additions place their rows themselves.
    if (m_busy || FindRow(id) >= 0)
        return;
    const int row = AddRow(id);
    // Adding the one entry keeps a valid index usable; invalidating it would cost a scan of the
    // rows for each object added.
    if (m_indexValid)
        m_rowIndex[id] = row;
    m_table->SetItemValue(row, 0, row);
    m_table->SetItemText(row, 0, QString::number(row));
    // A number with more digits than the column holds widens it (sizing the whole column here
    // would read every row for each one added).
    const int needed = m_table->GetCellExtent(row, 0).width() + 2;
    if (needed > m_table->GetColumnWidth(0))
        m_table->SetColumnWidth(0, needed);
}

void CDetailsDataPage::RemoveRowOf(const CObjectID& id, bool evenWhenBusy)
{
    if (m_busy && !evenWhenBusy)
        return;
    const int row = FindRow(id);
    if (row < 0)
        return;
    // Deleting now would shift the rows under a drag in progress, so the row is noted for removal
    // instead.
    if (m_dragging) {
        m_rowsToRemove.insert(row);
        return;
    }
    m_table->DeleteRow(row);
    m_indexValid = false;
    // Rows above the deleted one keep their numbers, so numbering starts at the row that moved
    // into its place.
    Renumber(row);
}

void CDetailsDataPage::Renumber(int start)
{
    RedrawOff off(*m_table);
    // Row 0 is the heading, so a lower start is raised to 1.
    for (int row = std::max(start, 1); row < m_table->GetRowCount(false); ++row)
        m_table->SetItemText(row, 0, QString::number(row));
    m_table->AutoSizeColumn(0, Pixels(DetailsDataPageSizes::FirstColumnWidth));
}

void CDetailsDataPage::RemoveSelectedRows()
{
    RedrawOff off(*m_table);
    const QList<CObjectID> ids = GetSelectedIds();
    std::vector<int> rows;
    for (int row = 1; row < m_table->GetRowCount(false); ++row)
        if (m_table->IsRowSelected(row))
            rows.push_back(row);
    // From the bottom up, since each deletion shifts the rows below it: with rows 2 and 5
    // selected, deleting 2 first would make 5 point at the wrong row. Only the grid's rows go; the
    // document is not touched here.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_table->DeleteRow(*it);
    m_table->SelectAll(false);
    m_indexValid = false;
    Renumber(1);
}

void CDetailsDataPage::FillRow(int row)
{
    // Marked here too, because AddRow fills a row without going through EnsureFilled.
    if (CGridCell* marker = m_table->GetCell(row, 0))
        marker->param = kRowFilled;
    // Built-in columns are filled one by one by key. The detail fields follow in a single call,
    // which reads the object's values from the document once for the whole row.
    for (int column = 1; column < m_table->GetColumnCount(); ++column)
        if (!IsFieldColumn(column))
            FillCell(row, KeyOf(column));
    FillFieldCells(row);
    FillOwnCells(row);
}

void CDetailsDataPage::FillFieldCells(int row)
{
    const CObjectID id = RowId(row);
    if (id.IsEmpty())
        return;
    const CDetailsValues values = m_document.GetDetailValues(m_peopleKind, id);
    for (int column = 1; column < m_table->GetColumnCount(); ++column) {
        if (!IsFieldColumn(column))
            continue;
        const CObjectID field(KeyOf(column));
        if (!m_fields.HasId(field))
            continue;
        // What the cell shows may differ from the stored value: ShownFieldValue gets the stored
        // one and has the last word.
        const VARIANT shown = ShownFieldValue(id, field, values.GetValue(field));
        if (m_fields.GetById(field).Type == DetailTypeGraphic) {
            // The cell's value holds the graphic's id and its text the shortened name, so the
            // graphic can still be identified when names look alike. An empty id shows an empty
            // cell, not the "..." that ShortGraphicName gives for an empty name.
            const QString graphic = VariantToQString(shown);
            m_table->SetItemValue(row, column, graphic);
            m_table->SetItemText(row, column,
                                 graphic.isEmpty() ? QString()
                                                   : ShortGraphicName(AsQString(m_document.GetGraphicName(CObjectID(graphic)))));
        } else {
            ShowDetailValue(*m_table, row, column, m_fields.GetById(field).Type, shown);
        }
        ClearModified(row, column);
    }
    // The key is refilled along with the fields, so callers that refresh just the field cells do
    // not leave an old key showing. It does nothing when the key column is hidden.
    FillCell(row, DetailsColumnKeys::Key);
}

void CDetailsDataPage::FillCell(int row, const QString& key)
{
    const int column = ColumnOf(key);
    const CObjectID id = RowId(row);
    // A hidden column or a row without an object is passed over, so event handlers may ask for a
    // column without checking that it is shown.
    if (column < 0 || id.IsEmpty())
        return;
    const COrderObject object = OrderObject(id);
    using namespace DetailsColumnKeys;
    if (key == Name) {
        m_table->SetItemText(row, column, AsQString(m_document.GetName(m_peopleKind, id)));
    } else if (key == Folder) {
        const CObjectID folder = m_document.GetHomeFolder(m_peopleKind, id);
        m_table->SetItemText(row, column, folder.IsEmpty() ? QString() : AsQString(m_document.GetFolderName(folder)));
        m_table->SetItemImage(row, column, FolderMarker(id));
    } else if (key == Image) {
        const CObjectID image = m_document.GetPrimaryImage(m_peopleKind, id);
        m_table->SetItemText(row, column,
                             image.IsEmpty() ? QString() : QFileInfo(AsQString(m_document.GetImageFileName(image, true))).fileName());
        // An underlined file name means a retouch is pending. The font starts from the grid's own
        // each time, so the underline disappears when the mark is taken back.
        QFont font = m_table->GetFont();
        font.setUnderline(m_document.IsObjectRetouchPending(object));
        m_table->SetItemFont(row, column, font);
        m_table->SetItemImage(row, column, ImageMarker(m_document.GetMatchStatus(m_peopleKind, id)));
    } else if (key == Key) {
        m_table->SetItemText(row, column, AsQString(m_document.GetKey(m_peopleKind, id)));
    } else if (key == Order) {
        m_table->SetItemText(row, column, AsQString(m_document.GetOrdersSummary(object, u"*")));
    } else if (key == CostPaid) {
        // The text is the price and the value is the paid tick. Without a pre-order there is
        // nothing to pay, so the cell is emptied and made read-only; the first branch has to lift
        // the read-only state again when an order arrives.
        if (m_document.HasPreOrder(object, kDefaultOrderSet)) {
            m_table->SetItemReadOnly(row, column, false);
            m_table->SetItemText(row, column, FormatCurrency(m_document.GetPreOrderPrice(object, kDefaultOrderSet)));
            m_table->SetItemValue(row, column, m_document.GetObjectHasPaid(object, kDefaultOrderSet));
        } else {
            m_table->SetItemReadOnly(row, column, true);
            m_table->SetItemText(row, column, QString());
            m_table->SetItemValue(row, column, QVariant());
        }
    } else if (key == Comment) {
        m_table->SetItemText(row, column, AsQString(m_document.GetObjectPaymentComment(object, kDefaultOrderSet)));
    } else if (key == Online) {
        m_table->SetItemText(row, column, AsQString(m_document.GetOrderItemsSummary(object, {1}, {1})));
    } else if (key == Fulfill) {
        m_table->SetItemText(row, column, AsQString(m_document.GetOrderItemsSummary(object, {}, {2})));
    } else if (key == Tags) {
        m_table->SetItemText(row, column, TagsToText(m_document.GetTags(m_peopleKind, id)));
    } else if (key == CreatedAt || key == CreatedBy) {
        const CreatedStamp created = m_document.GetCreated(m_peopleKind, id);
        const bool stamped = created.CreatedAt.isValid();
        // An object without a valid creation time shows blanks in both columns, even if a creator
        // is recorded.
        if (key == CreatedBy) {
            m_table->SetItemText(row, column, stamped ? created.CreatedBy : QString());
        } else {
            // The cell shows just the local date, while value2 keeps the full local time for
            // GetItemSortText.
            const QDateTime local = created.CreatedAt.toLocalTime();
            m_table->SetItemText(row, column, stamped ? QLocale().toString(local.date(), QLocale::ShortFormat) : QString());
            if (CGridCell* cell = m_table->GetCell(row, column))
                cell->value2 = stamped ? local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
        }
    }
    ClearModified(row, column);
}

void CDetailsDataPage::FillColumnOfEveryRow(const QString& key)
{
    // Leaves early for a hidden column instead of walking the rows for nothing. The rows are not
    // marked as filled by this, so one that was still waiting gets its other cells later.
    if (ColumnOf(key) < 0)
        return;
    RedrawOff off(*m_table);
    for (int row = 1; row < m_table->GetRowCount(false); ++row)
        FillCell(row, key);
}

void CDetailsDataPage::FillOrderColumnsOfEveryRow()
{
    RedrawOff off(*m_table);
    // The paid column is not among these; the events that affect it refill it themselves.
    for (const QString& key : {DetailsColumnKeys::Order, DetailsColumnKeys::Online, DetailsColumnKeys::Fulfill})
        FillColumnOfEveryRow(key);
}

void CDetailsDataPage::FillFieldCellsOfEveryRow()
{
    RedrawOff off(*m_table);
    for (int row = 1; row < m_table->GetRowCount(false); ++row)
        FillFieldCells(row);
}

int CDetailsDataPage::FolderMarker(const CObjectID& id)
{
    // The home marker appears just while a folder is shown. There, 0 marks the objects whose home
    // is this folder, and -1 those listed in it but at home elsewhere.
    if (m_scope != ScopeFolder)
        return -1;
    return m_document.GetHomeFolder(m_peopleKind, id) == m_scopeFolder ? 0 : -1;
}

// Events
// ------

void CDetailsDataPage::OnFileOpened()
{
    {
        RedrawOff off(*m_table);
        m_table->m_editable = true;
        m_table->m_listMode = true;
        m_table->m_columnResize = true;
        // This also runs for a refreshed document, when the grid already has rows and columns. So
        // the heading row and marker column are added only if missing, and they must exist before
        // they are declared fixed.
        if (m_table->GetColumnCount() < 1)
            m_table->SetColumnCount(1);
        if (m_table->GetRowCount(true) < 1)
            m_table->SetRowCount(1);
        m_table->SetFixedRowCount(1);
        m_table->SetFixedColumnCount(1);
        m_table->SetRowHeight(0, Pixels(DetailsDataPageSizes::HeaderRowHeight) + 6);
        m_table->SetColumnWidth(0, Pixels(DetailsDataPageSizes::FirstColumnWidth));
    }
    // Columns come first, because filling a row goes through the columns present.
    RebuildColumns();
    Refresh();
}

void CDetailsDataPage::OnFileClosing()
{
    // The page is emptied through the normal scope change before the grid is taken apart, so its
    // scope no longer refers to the closing document.
    ShowNone();
    RedrawOff off(*m_table);
    m_table->DeleteAllItems();
    m_table->SetColumnCount(0);
    // With the columns gone, an old map would make PlaceColumn reuse numbers that do not exist;
    // emptied, it makes the next opening append them anew.
    m_columnMap.clear();
    m_rowIndex.clear();
    m_indexValid = false;
}

long CDetailsDataPage::OnEvent(EventSource*, Event& event)
{
    if (!m_table)
        return 0;
    // The handler runs inside a lambda, so a return in a branch ends just the handling; OnEvent
    // itself still returns 0.
    RunCommand([&] {
        if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event) || IsEvent<FileRefreshEvent>(event)) {
            OnFileOpened();
        } else if (IsEvent<FileClosingEvent>(event)) {
            OnFileClosing();
        } else if (IsEvent<FileFreezeEvent>(event) || IsEvent<PrePrintEvent>(event)) {
            // Closes the open cell editor before the document is frozen or printing begins.
            m_table->EndEditing();
        } else if (auto* retouch = EventCast<BCRetouchEvent>(event)) {
            if (!ScansApply())
                return;
            // A scanned text that starts with '-' takes the retouch mark back, and so does an
            // empty one; other texts set it.
            const bool mark = !retouch->text.empty() && retouch->text.front() != u'-';
            for (const CObjectID& id : GetSelectedIds()) {
                m_document.SetObjectRetouchPending(OrderObject(id), mark, false);
                if (const int row = FindRow(id); row >= 0)
                    FillCell(row, DetailsColumnKeys::Image);
            }
        } else if (auto* order = EventCast<BCOrderEvent>(event)) {
            if (ScansApply())
                ApplyScannedOrder(order->text);
        } else if (auto* details = EventCast<BCDetailsEvent>(event)) {
            if (!ScansApply())
                return;
            for (const CObjectID& id : GetSelectedIds()) {
                m_table->EndEditing();
                m_document.SetValueFromText(m_peopleKind, id, details->text);
            }
        } else if (OnKindEvent(event)) {
        } else if (auto* matched = EventCast<MatchedWithEvent>(event)) {
            // Reached when OnKindEvent has not taken the event. A match that belongs to no row of
            // this page gives an id FindRow does not find, and nothing is refilled.
            const CObjectID id = m_document.GetMatchOf(m_peopleKind, matched->key);
            if (const int row = FindRow(id); row >= 0)
                FillCell(row, DetailsColumnKeys::Image);
        } else if (auto* unmatching = EventCast<UnmatchingWithEvent>(event)) {
            // The object is looked up while the match still exists and kept for the change event,
            // when the key may no longer lead to it.
            m_unmatched = m_document.GetMatchOf(m_peopleKind, unmatching->key);
        } else if (auto* changed = EventCast<MatchChangedEvent>(event)) {
            // The object remembered from an unmatching goes first. During a bulk move no single
            // row is refilled, since the end of the move deals with the whole column; otherwise
            // the object is found through the match.
            const CObjectID id = !m_unmatched.IsEmpty() ? m_unmatched
                                 : m_matchMoving        ? CObjectID()
                                                        : m_document.GetMatchOf(m_peopleKind, changed->key);
            // Used once: left standing, it would make the next change event refill this row
            // instead of its own.
            m_unmatched = CObjectID();
            if (const int row = FindRow(id); row >= 0)
                FillCell(row, DetailsColumnKeys::Image);
        } else if (IsEvent<MatchMovingEvent>(event)) {
            m_matchMoving = true;
        } else if (IsEvent<MatchMovedEvent>(event)) {
            m_matchMoving = false;
            // Refilling the column reads the document for each row, so an inactive view just notes
            // it for ApplyPendingRefresh. A page without an activity object also defers.
            if (m_viewActive && m_viewActive->IsActive())
                FillColumnOfEveryRow(DetailsColumnKeys::Image);
            else
                m_pendingRefresh |= 1;
        } else if (IsEvent<ImageMultipleEndEvent>(event) || IsEvent<PrimaryImageIsFirstChangeEvent>(event)) {
            FillColumnOfEveryRow(DetailsColumnKeys::Image);
        } else if (IsEvent<RenameOrderSetEvent>(event) || IsEvent<MoveOrderSetEvent>(event)) {
            FillOrderColumnsOfEveryRow();
        } else if (IsEvent<DownloadOrdersEndEvent>(event)) {
            FillOrderColumnsOfEveryRow();
            // Rows may be sorted by one of the order columns, so they are put in order again after
            // the new texts are in.
            ResortRows();
        } else if (auto* order = EventCast<ObjectOrderChangeEvent>(event)) {
            if (order->kind == m_kind)
                if (const int row = FindRow(order->key); row >= 0) {
                    // The paid cell depends on whether a pre-order exists and what it costs, so it
                    // is refilled together with the orders.
                    FillCell(row, DetailsColumnKeys::Order);
                    FillCell(row, DetailsColumnKeys::CostPaid);
                }
        } else if (auto* payment = EventCast<ObjectPaymentChangeEvent>(event)) {
            // Marked paid or given a comment here or in another mode.
            if (payment->kind == m_kind)
                if (const int row = FindRow(payment->key); row >= 0) {
                    FillCell(row, DetailsColumnKeys::CostPaid);
                    FillCell(row, DetailsColumnKeys::Comment);
                }
        } else if (IsEvent<PackagesChangeEvent>(event) || IsEvent<PaymentAssumedChangeEvent>(event)) {
            // These events are not handled by object, so the paid cells and prices of the whole
            // column are read again.
            FillColumnOfEveryRow(DetailsColumnKeys::CostPaid);
        }
    });
    return 0;
}
