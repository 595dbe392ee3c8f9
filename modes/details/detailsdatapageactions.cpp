// What the user does on the details grid: cell edits, the page's commands and dragging rows out.

#include "modes/details/detailsdatapage.h"
#include "modes/details/detailscommands.h"

#include "controls/dialogmetrics.h"
#include "document/core/document.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "document/orders/preorderevents.h"
#include "document/store/documentguards.h"
#include "document/store/documentruntime.h"
#include "document/store/peopletypes.h"
#include "document/ui/detailschangecasedlg.h"
#include "document/ui/detailsexportsetupdlg.h"
#include "document/ui/detailsfromimagessetupdlg.h"
#include "document/ui/detailspopulatedlg.h"
#include "document/ui/graphicdlg.h"
#include "document/ui/ordercodeentry.h"
#include "faces/detailsfromimages.h"
#include "foundation/myexception.h"
#include "modes/details/detailfieldcells.h"
#include "modes/details/detailscolumns.h"
#include "modes/details/detailsdrag.h"
#include "modes/details/detailsexportpath.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <memory>

// Editing
// -------

void CDetailsDataPage::OnGridNotify(const GridNotify& notify)
{
    // The grid's notifications all run inside RunCommand, so an exception rethrown below leaves
    // through it and does not go straight back into the grid.
    RunCommand([&] {
        switch (notify.code) {
        case GVN_ENDLABELEDIT:
            // A write that fails must not leave the typed value on show, so the cell goes back to
            // the stored one before the exception travels on.
            try {
                OnEndEdit(notify.row, notify.column);
            } catch (...) {
                ShowStoredValue(notify.row, notify.column);
                throw;
            }
            break;
        case GVN_ROWSCHANGED: {
            // Only a selection of exactly one row is announced; with none or several selected, no
            // selection event is fired here.
            const QList<CObjectID> ids = GetSelectedIds();
            if (ids.size() == 1)
                FireSelection(ids.first());
            break;
        }
        case GVN_SORTEND:
            // Sorting moves rows, so the map from id to row no longer holds, and the row numbers
            // are written again from the first data row.
            m_indexValid = false;
            Renumber(1);
            break;
        case GVN_KEYDOWN:
            // Alt+Del belongs to the delete that takes the images along, so the plain delete must
            // not answer it as well.
            if (notify.key == kVirtualKeyDelete && !(QApplication::keyboardModifiers() & Qt::AltModifier))
                Delete();
            break;
        case GVN_BEGINDRAG:
            StartDrag();
            break;
        default:
            break;
        }
    });
}

// Runs inside a catch block that rethrows afterwards, so it must let no exception of its own out:
// that would replace the one being reported. A field column is refreshed through all field cells
// of the row, a built-in one through its single cell.
void CDetailsDataPage::ShowStoredValue(int row, int column)
{
    try {
        ClearModified(row, column);
        if (IsFieldColumn(column))
            FillFieldCells(row);
        else
            FillCell(row, KeyOf(column));
    } catch (...) {
        // The store cannot answer either; the failure being reported says what was not saved.
    }
}

// A graphic cell keeps the graphic's id as its value and a short name as its text. OK first adds
// or removes the graphic in the document, then updates both halves of the cell, and last stores
// the id in the object's field through WriteCell.
void CDetailsDataPage::EditGraphic(int row, int column)
{
    if (RowId(row).IsEmpty())
        return; // the new-entry row has no object to hold a graphic yet
    const QString current = m_table->GetItemValue(row, column).toString();
    const CGraphicNamedValue shown =
        current.isEmpty() ? CGraphicNamedValue() : m_document.GetGraphic(current.toStdU16String(), true);
    // The focused widget may be destroyed while the dialog runs; the QPointer then turns null and
    // the focus is simply not put back.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    CGraphicDlg dialog(shown, this);
    const int result = dialog.exec();
    if (focus)
        focus->setFocus();
    if (result != QDialog::Accepted)
        return;
    WaitCursor busy;
    // An empty dialog over an empty cell changes nothing. Over a filled cell it removes the
    // graphic and blanks the cell, so that WriteCell afterwards finds no id to store.
    if (dialog.IsEmpty()) {
        if (current.isEmpty())
            return;
        m_document.RemoveGraphic(CObjectID(current));
        m_table->SetItemValue(row, column, QString());
        m_table->SetItemText(row, column, QString());
    } else {
        const CObjectID graphic = m_document.AddGraphic(dialog.GetGraphicValue(), dialog.GetSource());
        m_table->SetItemValue(row, column, graphic.toQString());
        m_table->SetItemText(row, column, ShortGraphicName(AsQString(m_document.GetGraphicName(graphic))));
    }
    // WriteCell passes over cells without the modified mark, so the mark is set by hand here;
    // WriteCell takes it off again after the write.
    m_table->SetModified(true, row, column);
    WriteCell(row, column);
    m_table->viewport()->update();
}

// Stores one edited cell. In the new-entry row the object is made first and the row becomes its
// row; then the edit is written like any other. Typing a comment there, for example, creates the
// object from the name cell's text and then stores the comment for the new id.
void CDetailsDataPage::OnEndEdit(int row, int column)
{
    if (!m_table->GetModified(row, column))
        return;
    CObjectID id = RowId(row);
    if (id.IsEmpty()) {
        const int nameColumn = ColumnOf(DetailsColumnKeys::Name);
        const QString name = nameColumn >= 0 ? m_table->GetItemText(row, nameColumn) : QString();
        // The row for the new object is already in the grid, so the page counts as busy until its
        // id and cells are in place. The flag has to be dropped on a failure too, or the page
        // would stay busy.
        m_busy = true;
        try {
            id = CreateObject(name);
        } catch (...) {
            m_busy = false;
            throw;
        }
        // From here on RowId answers the new id for this row, which the cell fills and the write
        // below depend on.
        m_table->SetRowData(row, id.toQString());
        // What was typed stays: the row's other cells are filled one by one below.
        if (CGridCell* marker = m_table->GetCell(row, 0))
            marker->param = kRowFilled;
        // Only a valid index has to be kept complete; one already marked invalid gains nothing
        // from a single entry.
        if (m_indexValid)
            m_rowIndex[id] = row;
        // Only cells that come with the object itself are filled. A tags, comment or field cell
        // just typed into is left alone, because its text is still to be written below.
        for (const QString& key : {DetailsColumnKeys::Key, DetailsColumnKeys::CreatedAt, DetailsColumnKeys::CreatedBy,
                                   DetailsColumnKeys::Name, DetailsColumnKeys::Folder, DetailsColumnKeys::Image})
            FillCell(row, key);
        m_table->SetItemText(row, 0, QString::number(row));
        m_table->AutoSizeColumn(0, Pixels(DetailsDataPageSizes::FirstColumnWidth));
        m_busy = false;
        // The typed name already went into CreateObject, so a rename would only store it a second
        // time.
        if (column == nameColumn)
            return;
    }
    // The column's key chooses the document call. Shared built-in columns come first, then
    // WriteOwnColumn lets the derived page claim its own, and what is left goes to WriteCell,
    // which accepts only field columns.
    const QString key = KeyOf(column);
    const COrderObject object = OrderObject(id);
    if (key == DetailsColumnKeys::Name) {
        // The cell is read back after the rename, so it shows the name as the document holds it,
        // even if that differs from what was typed.
        m_document.Rename(m_peopleKind, id, m_table->GetItemText(row, column).toStdU16String());
        FillCell(row, key);
    } else if (key == DetailsColumnKeys::Tags) {
        m_document.SetTags(m_peopleKind, id, TagsFromText(m_table->GetItemText(row, column)));
    } else if (key == DetailsColumnKeys::CostPaid) {
        // The paid state is taken from the cell's value and not from its text, and belongs to the
        // default order set, as the comment below does.
        m_document.SetObjectHasPaid(object, m_table->GetItemValue(row, column).toBool(), kDefaultOrderSet);
    } else if (key == DetailsColumnKeys::Comment) {
        const CStringW comment = m_table->GetItemText(row, column).toStdU16String();
        m_document.SetObjectPaymentComment(object, &comment, kDefaultOrderSet);
    } else if (!WriteOwnColumn(row, key)) {
        WriteCell(row, column);
    }
    ClearModified(row, column);
}

// Writes a modified field cell and does nothing for a built-in column, an unmodified cell, the
// new-entry row or a field that is no longer defined.
void CDetailsDataPage::WriteCell(int row, int column)
{
    if (!IsFieldColumn(column) || !m_table->GetModified(row, column))
        return;
    const CObjectID id = RowId(row);
    const CObjectID field(KeyOf(column));
    if (id.IsEmpty() || !m_fields.HasId(field))
        return;
    VARIANT value;
    // A graphic field stores the id kept in the cell's value, since the text is only a short name.
    // Without an id the variant is passed on as constructed, which is how a removed graphic
    // reaches the field.
    if (m_fields.GetById(field).Type == DetailTypeGraphic) {
        const QString graphic = m_table->GetItemValue(row, column).toString();
        if (!graphic.isEmpty())
            value = VariantFromQString(graphic);
    } else {
        value = ReadDetailValue(*m_table, row, column, m_fields.GetById(field).Type);
    }
    WriteFieldValue(row, column, id, field, value);
    // Reached only when the write did not throw, so after a failure the cell still counts as
    // modified until ShowStoredValue resets it.
    ClearModified(row, column);
}

void CDetailsDataPage::WriteFieldValue(int, int, const CObjectID& id, const CObjectID& field, const VARIANT& value)
{
    m_document.SetDetailValue(m_peopleKind, id, field, value);
}

// Commands
// --------

std::optional<bool> CDetailsDataPage::UpdateKindCommand(int)
{
    // No value means the command is not this kind's, and OnUpdateCommand goes on to the page's own
    // rows.
    return std::nullopt;
}

bool CDetailsDataPage::RunKindCommand(int)
{
    return false;
}

QList<CObjectID> CDetailsDataPage::AllInListOrder()
{
    // The null sort stands where Populate passes the grid's sort, so export and case change do not
    // depend on how the grid happens to be sorted.
    return m_document.SortIds(m_peopleKind, m_document.GetIds(m_peopleKind), nullptr);
}

void CDetailsDataPage::Populate()
{
    CDetailsPopulateDlg dialog(m_document, m_kind, GetScopeFolder(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WaitCursor busy;
    const PopulateSettings settings = GetPopulateSettings(m_kind);
    // Selected rows take precedence over the folder choice; with neither set, every object of the
    // kind is populated, including those the grid does not list.
    const QList<CObjectID> chosen = settings.SelectedOnly ? GetSelectedIds()
                                    : settings.FolderOnly ? m_document.GetIdsInFolder(m_peopleKind, dialog.GetFolder())
                                                          : m_document.GetIds(m_peopleKind);
    // The chosen ids are handed over in the grid's sort order, so the fields are populated in the
    // order the user sorted by.
    const CObjectsSort sort = GridSort();
    m_document.PopulateFields(m_peopleKind, m_document.SortIds(m_peopleKind, chosen, &sort));
}

bool CDetailsDataPage::GridHasFocus() const
{
    // The focus may sit in a child of the grid, such as an editor open on a cell, and that counts
    // as the grid's focus too.
    return m_table->hasFocus() || m_table->isAncestorOf(QApplication::focusWidget());
}

// Runs as the initializer of m_commands, while the page is still being constructed. Only members
// declared before it, such as m_ops, may be read directly here; everything else, the grid
// included, is touched only inside the handlers, which run later.
PaneCommands CDetailsDataPage::PageCommands()
{
    // These local lambdas are copied into the rows, which outlive this call; they capture just the
    // page, so each call sees the current state.
    const auto open = [this] { return m_document.IsOpen(); };
    const auto selected = [this] { return !GetSelectedIds().isEmpty(); };
    const auto orderable = [this] { return m_scope != ScopeNone && !GetSelectedIds().isEmpty(); };
    // The rows follow the payment events.
    const auto markPaid = [this](bool paid) {
        for (const CObjectID& object : GetSelectedIds())
            m_document.SetObjectHasPaid(OrderObject(object), paid, kDefaultOrderSet);
    };
    std::vector<CommandHandler> rows = {
        // The list commands of the page's kind.
        CommandHandler{m_ops.exportCommand, "&Export text file ...",
                       [this] { RunExport(AllInListOrder()); }, open}
            .Button("Export text file")
            .Picture(":/icons/24/file_export"),
        {m_ops.fromImagesCommand, "Create for &unmatched images ...", [this] { RunCreateFromImages(); },
         [this] { return m_document.IsOpen() && !m_document.IsReadOnly(); }},
        {m_ops.populateCommand, "&Populate field ...", [this] { Populate(); }, open},
        {m_ops.fieldCaseCommand, "Change field &case ...",
         [this] {
             CDetailsChangeCaseDlg dialog(m_document, m_kind, this);
             // The case change covers every object of the kind, whatever is selected or in scope.
             if (dialog.exec() == QDialog::Accepted)
                 m_document.ChangeFieldCase(m_peopleKind, AllInListOrder());
         },
         open},
        {DetailsCommand::Columns, "Columns ...",
         [this] {
             DetailsDataColumnsDlg dialog(this);
             if (dialog.exec() == 1) {
                 // The columns must be rebuilt first, because Refresh fills the cells by the
                 // columns present.
                 RebuildColumns();
                 Refresh();
             }
         },
         nullptr},
        SharedLook({EditCommand::SelectAll,
                    [this] {
                        if (!IsActive() || m_scope == ScopeNone)
                            return;
                        for (int row = 1; row < m_table->GetRowCount(false); ++row)
                            m_table->SetRowSelected(row, true);
                        m_table->viewport()->update();
                    },
                    [this] { return m_scope != ScopeNone; }}),
        // Del deletes rows only while the grid has the focus: elsewhere the key is another
        // pane's (the folder tree's, which hears it beside the page).
        SharedLook({EditCommand::Delete,
                    [this] {
                        if (GridHasFocus())
                            Delete();
                    },
                    selected}),
        {DetailsCommand::DeleteWithImages, "Delete along with image(s)\tAlt+Del", [this] { DeleteWithImages(); },
         selected},
        {DetailsCommand::Duplicate, "D&uplicate ...\tCtrl+D", [this] { Duplicate(false); }, selected},
        {DetailsCommand::DuplicateWithImages, "Duplicate including &image(s)\tShift+Ctrl+D", [this] { Duplicate(true); },
         selected},
        {DetailsCommand::CopyKey, "Copy &Key\tCtrl+K",
         [this] {
             // The command needs exactly one object, and the handler checks that again for itself,
             // so the clipboard keeps its content otherwise.
             const QList<CObjectID> ids = GetSelectedIds();
             if (ids.size() == 1)
                 QApplication::clipboard()->setText(AsQString(m_document.GetKey(m_peopleKind, ids.first())));
         },
         [this] { return GetSelectedIds().size() == 1; }},
        SharedLook({ImagesCommand::MarkRetouching, [this] { ToggleRetouch(); },
                    [this] { return m_document.IsOpen() && GetSelectedIds().size() == 1; }}),
        {DetailsCommand::SetKeys, "Set &keys", [this] { SetKeys(); }, [this] { return m_document.IsOpen(); }},
        SharedLook({OrderCommand::AddOrder, [this] { AddOrder(); }, orderable}),
        SharedLook({OrderCommand::RemoveOrder,
                    [this] {
                        for (const CObjectID& object : GetSelectedIds()) {
                            // The order cells are refilled by hand after each removal, so a
                            // failure halfway leaves the rows already handled showing their new
                            // state.
                            m_document.RemovePreOrders(OrderObject(object), CObjectID(kDefaultOrderSet));
                            RefillOrderCells(object);
                        }
                    },
                    orderable}),
        SharedLook({OrderCommand::MarkPaid, [markPaid] { markPaid(true); }, orderable}),
        SharedLook({OrderCommand::MarkUnpaid, [markPaid] { markPaid(false); }, orderable}),
        SharedLook({OrderCommand::EnterComment, [this] { EnterComment(); },
                    [this] {
                        const GridCellId focus = m_table->GetFocusCell();
                        // Column 0 is the marker column and -1 means the comment column is not
                        // shown, so only a column above 0 can be edited.
                        return m_scope != ScopeNone && ColumnOf(DetailsColumnKeys::Comment) > 0 && focus.row >= 1 &&
                               focus.row < m_table->GetRowCount(false);
                    }}),
    };
    // The grid's clipboard commands.
    const std::pair<int, const char*> clipboard[] = {
        {EditCommand::Copy, "Copy\tCtrl+C"}, {EditCommand::Cut, "Cut\tCtrl+X"}, {EditCommand::Paste, "Paste\tCtrl+V"}};
    // The id is copied into each lambda under its own name because a structured binding cannot be
    // captured directly in C++17. A command the grid gives no answer for counts as disabled.
    for (const auto& [id, text] : clipboard)
        rows.push_back({id, text, [this, id = id] { m_table->OnCommand(id); },
                        [this, id = id] { return m_table->OnUpdateCommand(id).value_or(false); }});
    // Select all is another view's while the page is not the one shown.
    return PaneCommands(std::move(rows), {{kIdEditSelectAll, [this] { return IsActive(); }},
                                          {EditCommand::Delete, [this] { return GridHasFocus(); }}});
}

std::optional<bool> CDetailsDataPage::OnUpdateCommand(int id)
{
    // An answer of false is still an answer: a command the kind has disabled is not looked up
    // again in the page's rows.
    if (std::optional<bool> own = UpdateKindCommand(id))
        return own;
    return m_commands.Update(id);
}

bool CDetailsDataPage::OnCommand(int id)
{
    // The kind gets the command first, and the page's rows see it only if the kind did not handle
    // it.
    return RunKindCommand(id) || m_commands.Run(id);
}

void CDetailsDataPage::RefillOrderCells(const CObjectID& id)
{
    // The object may not be listed on the page, for instance outside the scope; then there is no
    // cell to refill.
    if (const int row = FindRow(id); row >= 0) {
        FillCell(row, DetailsColumnKeys::Order);
        FillCell(row, DetailsColumnKeys::CostPaid);
    }
}

void CDetailsDataPage::AddOrder()
{
    // The selection is taken before the dialog opens, and the one code entered is booked for each
    // of these objects.
    const QList<CObjectID> selected = GetSelectedIds();
    if (m_scope == ScopeNone || selected.isEmpty())
        return;
    const std::optional<OrderCodeEntry> entry = RunOrderCodeDlg(m_document, this);
    if (!entry)
        return;
    // A record with nothing but contact details names nobody: the page's customer stays.
    CObjectID customer = AddOrderCodeCustomer(m_document, entry->customer);
    if (customer.IsEmpty())
        customer = m_customer;
    for (const CObjectID& id : selected) {
        m_document.AddPreOrderFromCode(OrderObject(id), entry->code, customer.text(), CObjectID(kDefaultOrderSet));
        RefillOrderCells(id);
    }
}

// Repeats the conditions of the command's enabling, then narrows the selection to the focus row.
// The focus has to be moved to the comment column before EditFocusCell, which edits whichever cell
// has it; the text is then stored by OnEndEdit.
void CDetailsDataPage::EnterComment()
{
    const int column = ColumnOf(DetailsColumnKeys::Comment);
    const int row = m_table->GetFocusCell().row;
    if (m_scope == ScopeNone || column <= 0 || row < 1 || row >= m_table->GetRowCount(false))
        return;
    m_table->SelectAll(false);
    m_table->SetRowSelected(row, true);
    m_table->SetFocusCell(row, column);
    m_table->EditFocusCell();
}

void CDetailsDataPage::ApplyScannedOrder(const CStringW& text)
{
    const QList<CObjectID> ids = GetSelectedIds();
    std::vector<COrderObject> objects;
    for (const CObjectID& id : ids)
        objects.push_back(OrderObject(id));
    // The objects were built from the ids in the same order, so the index passed to the callback
    // finds the id whose cells need refilling.
    BookScannedOrderCode(m_document, text, objects, m_customer.text(), CObjectID(kDefaultOrderSet),
                         [&](size_t i) { RefillOrderCells(ids.at(int(i))); });
}

void CDetailsDataPage::Delete()
{
    const QList<CObjectID> ids = GetSelectedIds();
    if (ids.isEmpty())
        return;
    // An empty question means the rows only leave the grid, and the delete goes ahead without
    // asking.
    const QString question = DeleteQuestion(m_scope);
    if (!question.isEmpty() && AfxMessageBox(question, MB_YESNO) != IDYES)
        return;
    DeleteInScope(ids);
    // The objects go by the ids read above, but the rows go by the current selection, so nothing
    // in between may change which rows are selected.
    RemoveSelectedRows();
}

void CDetailsDataPage::DeleteWithImages()
{
    const QList<CObjectID> ids = GetSelectedIds();
    // The question is the one for the whole list in any scope, because here the objects themselves
    // are removed, even in a folder or family view.
    if (ids.isEmpty() || AfxMessageBox(DeleteQuestion(ScopeAll), MB_YESNO) != IDYES)
        return;
    // While the page is busy the rows stay put; they are taken out together by the selection once
    // the loop is through. The flag is dropped on both ways out.
    m_busy = true;
    try {
        for (const CObjectID& id : ids) {
            for (const CObjectID& image : m_document.GetMatchedImages(m_peopleKind, id)) {
                const CObjectID entry = m_document.GetImageMatchEntry(image);
                if (!entry.IsEmpty()) {
                    // The match entry is parted from its object first, so that it is blank when
                    // the next call comes to drop it.
                    m_document.RemoveMatchObject(entry);
                    m_document.RemoveBlankMatch(entry);
                }
                m_document.RemoveImage(image);
            }
            // The object goes after its images, since the list of matched images is asked for by
            // its id.
            m_document.Remove(m_peopleKind, id);
        }
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    RemoveSelectedRows();
}

void CDetailsDataPage::Duplicate(bool withImages)
{
    const QList<CObjectID> ids = GetSelectedIds();
    if (ids.isEmpty())
        return;
    WaitCursor busy;
    // Holds until the method ends, by an exception too, so the new rows, the sorting and the
    // selection appear in one redraw.
    RedrawOff off(*m_table);
    QList<CObjectID> copies;
    for (const CObjectID& id : ids) {
        // Taken before the copy exists, so that the copy's own images cannot be mistaken for it.
        const CObjectID primary = withImages && m_document.GetMatchStatus(m_peopleKind, id).HasPrimary
                                      ? m_document.GetPrimaryImage(m_peopleKind, id)
                                      : CObjectID();
        const CObjectID copy = DuplicateObject(id);
        copies << copy;
        if (!withImages)
            continue;
        for (const CObjectID& image : m_document.GetMatchedImages(m_peopleKind, id)) {
            const CObjectID imageCopy = m_document.DuplicateImage(image, false);
            // An image that could not be copied, or whose copy has no match entry, is passed over;
            // the copy of the object remains without it.
            if (imageCopy.IsEmpty())
                continue;
            const CObjectID entry = m_document.GetImageMatchEntry(imageCopy);
            if (entry.IsEmpty())
                continue;
            // The copied image's entry is first freed of any object it carries and then matched to
            // the new one.
            m_document.RemoveMatchObject(entry);
            m_document.MatchWith(m_peopleKind, entry, copy);
            // Both the primary image and the poses are looked up by the original image and set on
            // its copy.
            if (image == primary)
                m_document.SetMatchPrimary(entry, true);
            for (const CStringW& pose : m_document.GetImagePoses(image))
                m_document.SetImagePose(imageCopy, pose);
        }
        // The image cell has to be filled again because the matches were made only after the
        // object was copied.
        if (const int row = FindRow(copy); row >= 0)
            FillCell(row, DetailsColumnKeys::Image);
    }
    m_table->SelectAll(false);
    ResortRows();
    // Rows are looked up only after the sort, which moves them. A copy the page does not list
    // gives -1 and is not selected.
    for (const CObjectID& copy : copies)
        if (const int row = FindRow(copy); row >= 0)
            m_table->SetRowSelected(row, true);
}

CObjectsSort CDetailsDataPage::GridSort() const
{
    CObjectsSort sort;
    const QVector<GridSortEntry>& entries = m_table->GetSortList();
    // Each sort entry keeps its place among the keys, up to KeyCount. Sorting by folder and then
    // comment gives Keys[0] the folder kind, while Keys[1] gets a direction but keeps its default
    // kind.
    for (int i = 0; i < entries.size() && i < CObjectsSort::KeyCount; ++i) {
        CObjectsSort::Key& key = sort.Keys[i];
        key.Ascending = entries[i].ascending;
        const int column = entries[i].column;
        const QString columnKey = KeyOf(column);
        if (columnKey == DetailsColumnKeys::Folder) {
            key.Kind = 2;
        } else if (columnKey == DetailsColumnKeys::Image) {
            key.Kind = 1;
            key.Name = u"{image:tag}";
        } else if (columnKey == DetailsColumnKeys::Label) {
            key.Kind = 1;
            key.Name = u"{label}";
        } else if (IsFieldColumn(column)) {
            key.Kind = 1;
            // A field no longer defined gives a key without a name.
            if (m_fields.HasId(CObjectID(columnKey)))
                key.Name = m_fields.GetById(CObjectID(columnKey)).Name.toStdU16String();
        }
    }
    return sort;
}

// Goes through all listed rows, not just the selected ones, and gives a random key only where
// there is none, so existing keys are kept. The empty id check passes over a row without an
// object.
void CDetailsDataPage::SetKeys()
{
    WaitCursor busy;
    for (int row = 1; row < m_table->GetRowCount(false); ++row) {
        const CObjectID id = RowId(row);
        if (!id.IsEmpty() && m_document.GetKey(m_peopleKind, id).empty())
            m_document.SetKey(m_peopleKind, id, MakeRandomKey());
    }
}

void CDetailsDataPage::ToggleRetouch()
{
    for (const CObjectID& id : GetSelectedIds()) {
        const COrderObject object = OrderObject(id);
        // Each object is turned to the opposite of its own state, and its image cell is then
        // filled anew.
        m_document.SetObjectRetouchPending(object, !m_document.IsObjectRetouchPending(object), false);
        if (const int row = FindRow(id); row >= 0)
            FillCell(row, DetailsColumnKeys::Image);
    }
}

void CDetailsDataPage::RunExport(const QList<CObjectID>& ids)
{
    DetailsExportSetup setup = GetDetailsExportSetup(m_kind);
    const QString path = ChooseDetailsExportPath(m_document, m_kind, setup.Path, window());
    if (path.isEmpty())
        return;
    setup = GetDetailsExportSetup(m_kind); // the Setup button may have changed it
    // Only the folder is remembered, with a closing slash: for C:/jobs/list.txt the setup keeps
    // C:/jobs/. It is saved before the columns are confirmed, so it stays even if that question is
    // declined.
    setup.Path = QFileInfo(path).absolutePath() + QLatin1Char('/');
    SetDetailsExportSetup(m_kind, setup);
    if (!ConfirmDetailsExportColumns(m_kind, int(ids.size())))
        return;
    DetailsExportOutcome outcome;
    bool written = false;
    {
        WaitCursor busy;
        QWidget* main = window();
        // The window's state is noted and put back as it was, by the destructor below, so an
        // exception during the export cannot leave it disabled.
        const bool wasEnabled = main->isEnabled();
        main->setEnabled(false);
        struct Enable {
            QWidget* window;
            bool enabled;
            ~Enable() { window->setEnabled(enabled); }
        } enable{main, wasEnabled};
        written = m_document.ExportDetails(m_peopleKind, path, ids, &outcome);
    }
    // Reported after the block above has ended, when the window is enabled again and the wait
    // cursor is gone.
    SayDetailsExportOutcome(m_kind, path, written, outcome);
}

void CDetailsDataPage::RunCreateFromImages()
{
    CDetailsFromImagesSetupDlg dialog(m_document, m_kind, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    DetailsFromImagesManager manager(m_document.Impl());
    // All images are passed, and telling the unmatched ones apart is left to the manager.
    const QList<CObjectID> images = m_document.GetAllImages();
    // Into the folder the tree shows, or none: a family shown keeps the last folder only for
    // the new-entry row.
    const CObjectID target = m_scope == ScopeFolder ? m_scopeFolder : CObjectID();
    (manager.*m_ops.createFromImages)(target, images);
    Refresh();
}

// Dragging
// --------

QMimeData* CDetailsDataPage::CreateDragData() const
{
    const QList<CObjectID> ids = GetSelectedIds();
    if (ids.isEmpty())
        return nullptr;
    DetailsDragPayload payload;
    // At most one source is set, the one matching the scope. Dragging from the full or the unfiled
    // list leaves both empty, so the drop target sees that there is no place to move from.
    payload.sourceFolder = m_scope == ScopeFolder ? m_scopeFolder : CObjectID();
    payload.sourceFamily = m_scope == ScopeFamily ? m_scopeFamily : CObjectID();
    payload.ids = ids;
    // The format tells a drop target what the ids are: kind 2 uses the item format, kind 4 the
    // family format and the remaining kind the folder format.
    const char* format = m_kind == 2 ? kItemIdsFormat : m_kind == 4 ? kFamilyIdsFormat : kFolderIdsFormat;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(format), WriteDetailsDragPayload(payload, m_kind != 1));
    return data;
}

// The drag runs its own event loop inside exec, so rows due to leave the grid are only noted in
// m_rowsToRemove meanwhile and deleted here once it returns.
void CDetailsDataPage::StartDrag()
{
    QMimeData* data = CreateDragData();
    if (!data)
        return;
    auto* drag = new QDrag(m_table);
    // The drag object takes ownership of the data, and Qt disposes of the drag itself, so neither
    // is deleted here.
    drag->setMimeData(data);
    m_dragging = true;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    m_dragging = false;
    const std::set<int> rows = std::move(m_rowsToRemove);
    // A moved-from set has no guaranteed content, so it is cleared. This happens before the early
    // return, so an ignored drop leaves no rows behind for the next drag.
    m_rowsToRemove.clear();
    if (action == Qt::IgnoreAction || rows.empty())
        return;
    RedrawOff off(*m_table);
    // Rows are deleted from the highest down so the remaining numbers stay true: with rows 2 and
    // 5, deleting 2 first would turn 5 into 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_table->DeleteRow(*it);
    m_indexValid = false;
    // Rows above the lowest deleted one keep their numbers, so renumbering starts there; the set
    // is known not to be empty at this point.
    Renumber(*rows.begin());
}
