/*
 * Shows the key, tags and detail values of one object, the job, a folder or a family, as rows of a
 * label and a value, and writes edits back to the document. Show records what is on view in
 * m_shown, m_id and m_kind, and Fill rebuilds the rows and notes their numbers in m_keyRow,
 * m_tagsRow, m_onlineRow and m_firstFieldRow. The edit handlers rely on these to tell what a row
 * stands for. Text edits are stored when the cell's edit ends, while online flags and graphics are
 * edited in dialogs and stored when those are accepted. Document events refresh or clear the grid.
 */
#include "modes/details/otherdetailsview.h"

#include "controls/dialogunits.h"
#include "document/core/document.h"
#include "document/details/details.h"
#include "document/people/folderslist.h"
#include "document/store/documentevents.h"
#include "document/store/documentguards.h"
#include "document/store/peopleevents.h"
#include "document/store/printevents.h"
#include "document/ui/folderonlinedlg.h"
#include "document/ui/graphicdlg.h"
#include "foundation/myexception.h"
#include "modes/common/jobevents.h"
#include "modes/details/detailfieldcells.h"
#include "modes/details/detailscolumns.h"
#include "modes/details/detailsdatapage.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QPointer>

namespace {

constexpr double kHeaderRowHeight = 9;    // vertical dialog units
constexpr double kFixedColumnWidth = 7.5; // horizontal dialog units
constexpr double kLabelColumnWidth = 32;  // horizontal dialog units
constexpr uint32_t kLabelBackground = 0xE0E0E0; // RGB 224, 224, 224

} // namespace

COtherDetailsView::COtherDetailsView(CTheDocument& document, QWidget* parent)
    : CGridCtrl(parent, IdGrid), m_document(document)
{
    setObjectName(QString::number(IdGrid));
    m_listMode = true;
    m_singleRowSelection = true;
    m_headerSort = false;
    m_editable = true;
    SetColumnCount(3);
    SetRowCount(1);
    // Row 0 is the heading and column 0 a narrow fixed strip, so real rows begin at 1. That is why
    // SetRowCount(1) elsewhere means an empty list.
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    SetRowHeight(0, DialogUnitsToPixelsY(kHeaderRowHeight));
    SetColumnWidth(0, DialogUnitsToPixelsX(kFixedColumnWidth));
    SetItemText(0, LabelColumn, QStringLiteral("Field")); // 1384
    SetItemText(0, ValueColumn, QStringLiteral("Value")); // 1385
    SetColumnWidth(LabelColumn, DialogUnitsToPixelsX(kLabelColumnWidth));
    SetFillColumn(ValueColumn);
    connect(this, &CGridCtrl::Notify, this, [this](const GridNotify& notify) { OnGridNotify(notify); });
    document.Subscribe(this);
    Clear();
}

COtherDetailsView::~COtherDetailsView()
{
    // The document must not go on sending events to a view that is gone.
    m_document.Unsubscribe(this);
}

// Puts a folder's online flags into one line: what is left out, a star when that holds for
// subfolders, then what is present. With the subject list and images excluded, subfolders included
// and Self present it reads "-I/Subject -Images * +Self".
QString COtherDetailsView::OnlineText(DWORD excludeOnline, DWORD presentOnline)
{
    QStringList excluded;
    // Every bit of the mask has to be set; with only some of them set, the parts are named one by
    // one.
    if ((excludeOnline & ExcludeOnlineEverything) == ExcludeOnlineEverything) {
        excluded << QStringLiteral("-Everything");
    } else {
        const std::pair<DWORD, const char*> words[] = {{ExcludeOnlineSubjectList, "-I/Subject"},
                                                       {ExcludeOnlineFamilyList, "-I/Family"},
                                                       {ExcludeOnlineFolderList, "-I/Folder"},
                                                       {ExcludeOnlineImages, "-Images"}};
        for (const auto& [bit, word] : words) {
            if (excludeOnline & bit)
                excluded << QString::fromLatin1(word);
        }
    }
    QString text = excluded.join(QLatin1Char(' '));
    if (excludeOnline & ExcludeOnlineSubfolders)
        text += QStringLiteral(" *");
    QStringList present;
    if (presentOnline & PresentOnlineSelf)
        present << QStringLiteral("+Self");
    if (presentOnline & PresentOnlineContents)
        present << QStringLiteral("+Contents");
    return text + QLatin1Char(' ') + present.join(QLatin1Char(' '));
}

// Adds a row with a grey, read-only label and returns its number; the value cell is left to the
// caller. Fill sets the built-in rows in italics to tell them from the job's own fields.
int COtherDetailsView::AppendLabelRow(const QString& label, bool italic)
{
    const int row = InsertRow(QString());
    SetItemText(row, LabelColumn, label);
    SetItemReadOnly(row, LabelColumn, true);
    SetItemBkColour(row, LabelColumn, kLabelBackground);
    if (italic) {
        QFont font = GetFont();
        font.setItalic(true);
        SetItemFont(row, LabelColumn, font);
    }
    return row;
}

void COtherDetailsView::Fill(const CStringW& key, const std::set<CStringW>& tags, const CDetailsValues& values)
{
    EndEditing();
    // Drawing is held back while the rows are rebuilt; the former state is kept and put back at
    // the end.
    const bool redraw = SetRedraw(false);
    SetRowCount(1);
    // The old numbers are void once the rows are gone. -1 marks a row as absent, and m_onlineRow
    // keeps it for anything but a folder.
    m_keyRow = m_tagsRow = m_onlineRow = m_firstFieldRow = -1;

    m_keyRow = AppendLabelRow(QStringLiteral("Key"), true);
    SetItemText(m_keyRow, ValueColumn, AsQString(key));
    SetItemReadOnly(m_keyRow, ValueColumn, true);
    SetItemBkColour(m_keyRow, ValueColumn, kLabelBackground);

    m_tagsRow = AppendLabelRow(QStringLiteral("Tags"), true);
    SetItemType(m_tagsRow, ValueColumn, GVT_MULTILINE);
    SetItemText(m_tagsRow, ValueColumn, TagsToText(tags));

    if (m_shown == ShowsFolder) {
        m_onlineRow = AppendLabelRow(QStringLiteral("Online"), true);
        SetItemType(m_onlineRow, ValueColumn, GVT_OWNERDRAW);
        SetItemText(m_onlineRow, ValueColumn,
                    OnlineText(m_document.GetFolderExcludeOnline(m_id), m_document.GetFolderPresentOnline(m_id)));
    }

    // Fields follow the built-in rows in the order of m_fields, and field n stands in row
    // m_firstFieldRow + n. With key, tags and online in rows 1 to 3, a folder's fields begin at
    // row 4; for a family or the job they begin at row 3. Another built-in row must be added above
    // this line.
    m_firstFieldRow = GetRowCount();
    for (int n = 0; n < m_fields.GetCount(); ++n) {
        const CDetailsField& field = m_fields.GetAt(n);
        const int row = AppendLabelRow(field.Name, false);
        SetItemState(row, LabelColumn, GetItemState(row, LabelColumn) | GVIS_NOHIGHLIGHT);
        const DetailGridCell cell = DetailGridCellOf(field.Type, false);
        SetItemType(row, ValueColumn, cell.type, cell.typeArg);
        const VARIANT& value = values.GetValue(field.Id);
        if (field.Type == DetailTypeGraphic) {
            const QString graphic = VariantToQString(value);
            // The cell's value holds the graphic's id and its text only a short name for display.
            // EditGraphic reads the id back from the value, so the two must not be mixed up.
            SetItemValue(row, ValueColumn, graphic);
            if (!graphic.isEmpty()) {
                SetItemBkColour(row, ValueColumn, kGraphicCellBackground);
                SetItemFgColour(row, ValueColumn, kGraphicCellText);
                SetItemText(row, ValueColumn, ShortGraphicName(AsQString(m_document.GetGraphicName(CObjectID(graphic)))));
            }
        } else {
            ShowDetailValue(*this, row, ValueColumn, field.Type, value);
        }
    }
    // Filling is not editing: OnEndEdit stores cells marked as modified, so the marks are cleared
    // once the rows stand.
    SetModified(false);
    setEnabled(true);
    SetRedraw(redraw, true);
    viewport()->update();
}

// Only folders and families have an m_kind; the job is recognised by m_shown alone. Code that
// reads or writes the object therefore tries m_kind first and then ShowsJob, and does nothing when
// neither applies.
void COtherDetailsView::Show(Shown shown, const CObjectID& id)
{
    m_shown = shown;
    m_id = id;
    m_kind = shown == ShowsFolder   ? std::optional(PeopleObjectKind::Folder)
             : shown == ShowsFamily ? std::optional(PeopleObjectKind::Family)
                                    : std::nullopt;
    if (m_kind) {
        m_fields = m_document.GetDetailFields(*m_kind);
        Fill(m_document.GetKey(*m_kind, id), m_document.GetTags(*m_kind, id), m_document.GetDetailValues(*m_kind, id));
    } else if (shown == ShowsJob) {
        m_fields = m_document.GetFileDetailFields();
        Fill(m_document.GetJobKey(), m_document.GetJobTags(), m_document.GetJobDetailValues());
    } else {
        EndEditing();
        SetRowCount(1);
        m_keyRow = m_tagsRow = m_onlineRow = m_firstFieldRow = -1;
        // With nothing on show the grid is also disabled; the next Fill enables it again.
        setEnabled(false);
        viewport()->update();
    }
}

void COtherDetailsView::Refresh()
{
    if (m_shown != ShowsNothing)
        Show(m_shown, m_id);
}

long COtherDetailsView::OnEvent(EventSource*, Event& event)
{
    // Cleared as soon as the job begins to close.
    return FollowJob<FileClosingEvent>(
        event, [this] { Show(ShowsJob); }, [this] { Clear(); }, [this](Event& other) { OnJobEvent(other); });
}

// Rereads the shown object where an event may have changed it and ends an open edit before a
// freeze or a print.
void COtherDetailsView::OnJobEvent(Event& event)
{
    if (IsEvent<FileRefreshEvent>(event)) {
        Refresh();
    } else if (IsEvent<ChangeFileEvent>(event)) {
        // A change to the job's own data does not concern a folder or family on show.
        if (m_shown == ShowsJob)
            Refresh();
    } else if (IsEvent<FileFreezeEvent>(event) || IsEvent<PrePrintEvent>(event)) {
        EndEditing();
    } else if (IsEvent<DetailFieldsChangedEvent>(event) || IsEvent<FolderMultipleEndEvent>(event)) {
        // Changed field definitions alter the rows themselves and a finished batch of folder
        // changes may touch any value, so the whole grid is rebuilt.
        Refresh();
    } else if (const auto* removed = EventCast<RemoveFolderEvent>(event)) {
        // The kind is compared as well as the id, and the removal of any other folder leaves the
        // grid alone.
        if (m_shown == ShowsFolder && removed->id == m_id)
            Clear();
    } else if (const auto* removed = EventCast<RemoveFamilyEvent>(event)) {
        if (m_shown == ShowsFamily && removed->id == m_id)
            Clear();
    }
}

void COtherDetailsView::OnGridNotify(const GridNotify& notify)
{
    RunCommand([&] {
        if (notify.code == GVN_BEGINLABELEDIT)
            OnBeginEdit(notify.row);
        else if (notify.code == GVN_ENDLABELEDIT)
            try {
                OnEndEdit(notify.row, notify.column);
            } catch (...) {
                // What failed to be written is not left on show as if it were saved.
                SetModified(false, notify.row, notify.column);
                try {
                    Refresh();
                } catch (...) {
                    // The store cannot answer either; the failure being reported says so.
                }
                // The inner handler has finished by now, so this passes on the failure of the
                // write and not one from Refresh.
                throw;
            }
    });
}

void COtherDetailsView::OnBeginEdit(int row)
{
    // The row is checked for being at least 0 because m_onlineRow is -1 when absent and would
    // otherwise match a row of -1. Rows that are neither online flags nor graphics are left to the
    // grid's own editor.
    if (row >= 0 && row == m_onlineRow) {
        if (m_shown == ShowsFolder)
            EditOnline();
    } else if (m_firstFieldRow >= 0 && row >= m_firstFieldRow &&
               m_fields.GetAt(row - m_firstFieldRow).Type == DetailTypeGraphic) {
        EditGraphic(row);
    }
}

void COtherDetailsView::EditOnline()
{
    // The id is copied because the dialog runs its own event loop, during which m_id can change;
    // the flags go to the folder the dialog was opened for.
    const CObjectID folder = m_id;
    // The pointer turns null if the widget is deleted while the dialog is open, so the focus is
    // given back only to a widget that still exists.
    QPointer<QWidget> focused = QApplication::focusWidget();
    CFolderOnlineDlg dialog(m_document.GetFolderExcludeOnline(folder), m_document.GetFolderPresentOnline(folder), this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (focused)
        focused->setFocus();
    if (!accepted || m_shown != ShowsFolder)
        return;
    m_document.SetFolderExcludeOnline(folder, dialog.ExcludeOnline());
    m_document.SetFolderPresentOnline(folder, dialog.PresentOnline());
    if (m_onlineRow >= 0) {
        SetItemText(m_onlineRow, ValueColumn, OnlineText(dialog.ExcludeOnline(), dialog.PresentOnline()));
        RedrawCell(m_onlineRow, ValueColumn);
    }
}

void COtherDetailsView::EditGraphic(int row)
{
    const QString old = GetItemValue(row, ValueColumn).toString();
    QPointer<QWidget> focused = QApplication::focusWidget();
    CGraphicDlg dialog(m_document.GetGraphic(old.toStdU16String(), false), this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (focused)
        focused->setFocus();
    if (!accepted)
        return;
    const WaitCursor wait;
    if (dialog.IsEmpty()) {
        // An empty dialog over an empty cell changes nothing, so nothing is written.
        if (old.isEmpty())
            return;
        m_document.RemoveGraphic(CObjectID(old));
        SetItemValue(row, ValueColumn, QVariant());
        SetItemText(row, ValueColumn, QString());
        // An empty VARIANT makes WriteValue take the field's value away.
        WriteValue(row, VARIANT());
    } else {
        // The graphic is added first because the field stores the id that the document gives it.
        const CObjectID added = m_document.AddGraphic(dialog.GetGraphicValue(), dialog.GetSource());
        SetItemValue(row, ValueColumn, added.toQString());
        WriteValue(row, VariantFromQString(added.toQString()));
        SetItemText(row, ValueColumn, ShortGraphicName(AsQString(dialog.GetSource())));
    }
    RedrawCell(row, ValueColumn);
}

// Stores a finished edit of the value column, and only if the cell was modified, so opening and
// leaving a cell writes nothing. The mark is cleared after the write; when the write throws,
// OnGridNotify clears it.
void COtherDetailsView::OnEndEdit(int row, int column)
{
    if (column != ValueColumn || !GetModified(row, column))
        return;
    if (row == m_tagsRow) {
        WriteTags(row);
    } else if (m_firstFieldRow >= 0 && row >= m_firstFieldRow) {
        WriteValue(row, ReadDetailValue(*this, row, column, m_fields.GetAt(row - m_firstFieldRow).Type));
    }
    SetModified(false, row, column);
}

void COtherDetailsView::WriteTags(int row)
{
    // The text replaces the whole set of tags, so a tag deleted from the text is also taken from
    // the object.
    const std::set<CStringW> tags = TagsFromText(GetItemText(row, ValueColumn));
    if (m_kind)
        m_document.SetTags(*m_kind, m_id, tags);
    else if (m_shown == ShowsJob)
        m_document.SetJobTags(tags);
}

CDetailsValues COtherDetailsView::ShownValues()
{
    if (m_kind)
        return m_document.GetDetailValues(*m_kind, m_id);
    return m_shown == ShowsJob ? m_document.GetJobDetailValues() : CDetailsValues();
}

// An empty value takes the field's value away rather than storing an empty text.
void COtherDetailsView::WriteValue(int row, const VARIANT& value)
{
    // The document stores an object's values as one set. The current set is read afresh, this
    // field alone is changed and the set is written back, which keeps the other fields. For a
    // folder, whose fields begin at row 4, row 6 is field 2.
    const CObjectID field = m_fields.GetAt(row - m_firstFieldRow).Id;
    CDetailsValues values = ShownValues();
    // Only a missing value or an empty text counts as empty; a number 0 is stored like any other
    // value.
    if (value.vt == VT_EMPTY || (value.vt == VT_BSTR && VariantToQString(value).isEmpty()))
        values.RemoveValue(field);
    else
        values.SetValue(field, value);
    if (m_kind)
        m_document.SetDetailValues(*m_kind, m_id, values);
    else if (m_shown == ShowsJob)
        m_document.SetJobDetailValues(values);
}
