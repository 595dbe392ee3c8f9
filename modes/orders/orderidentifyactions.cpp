// The identify dialog's actions on the items: confirm, identify, defer, void, unidentify and create.

#include "modes/orders/orderidentifydlg.h"
#include "modes/orders/orderidentifyrows.h"

#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "document/orders/orderidentify.h"
#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <algorithm>
#include <set>

using namespace OrderIdentify;

// ---- actions ---------------------------------------------------------------------------------

void OrdersItemsIdentifyDlg::Store(int row, int status, const COrderObject& reference)
{
    // The row number means nothing to the document, so the item is addressed by the key kept in
    // the row's order cell. The cell on screen is not touched here; callers set it themselves.
    m_document.SetOrderItemIdentified(RowItemKey(row), status, reference);
}

// Shared end of the actions on the selection: moves on to the next visible row that is not
// identified, or beeps when there is none below. The buttons are refreshed by a posted event,
// after the new selection has settled.
void OrdersItemsIdentifyDlg::FinishAction()
{
    GotoNext(true);
    PostRefresh();
    m_items->setFocus();
}

// Turns the suggestions of the selected rows into identifications, skipping rows without one.
// SelectedRows returns a copy, so a row that refilterItem hides during the loop does not upset the
// rows still to come.
void OrdersItemsIdentifyDlg::confirm()
{
    RunCommand([&] {
        for (int row : SelectedRows()) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            if (!cell.suggested)
                continue;
            cell.ConfirmSuggestion();
            Store(row, StateIdentified, cell.reference);
            refilterItem(row);
        }
    });
    FinishAction();
}

// Goes through all rows of the table, hidden ones too, not just the selection.
void OrdersItemsIdentifyDlg::confirmAll()
{
    if (PromptMessageBox(QStringLiteral("Are you sure you want to confirm all?"), windowTitle(),
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RunCommand([&] {
        for (int row = 0; row < m_items->rowCount(); ++row) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            // Deferred rows are left out here even when they carry a suggestion; confirm takes
            // them when they are selected.
            if (cell.state == StateIdentified || !cell.suggested || cell.state == StateDeferred)
                continue;
            cell.ConfirmSuggestion();
            Store(row, StateIdentified, cell.reference);
        }
    });
    // The filters are applied once after the loop instead of per row. While a search is on, this
    // leaves the search result as it is.
    refilterItems();
    FinishAction();
}

// Takes the place of QDialog::accept and does not call it, so the dialog stays open. The focused
// row gets the entity of the current found row; without either one nothing is stored, but the
// selection still moves on.
void OrdersItemsIdentifyDlg::accept()
{
    const int found = m_found->currentRow();
    const int row = FocusedRow();
    if (found >= 0 && row != -1) {
        RunCommand([&] {
            const COrderObject reference = m_found->Cell(found)->reference;
            IdentifiedCell(*m_items, row).SetIdentified(reference);
            Store(row, StateIdentified, reference);
            refilterItem(row);
        });
    }
    gotoNextUnidentifiedItem();
    PostRefresh();
    m_items->setFocus();
}

// The Enter key's action, which picks between confirm and accept. With nothing found it confirms a
// suggestion, if there is one; with an entity found it accepts that, unless the row suggests a
// different one.
void OrdersItemsIdentifyDlg::identify()
{
    const int row = FocusedRow();
    if (row == -1)
        return;
    const int found = m_found->currentRow();
    if (found < 0) {
        if (RowSuggested(row))
            confirm();
        return;
    }
    const COrderObject foundReference = m_found->Cell(found)->reference;
    const COrderObject rowReference = RowReference(row);
    // Same kind and same key text count as the same entity. If the row suggests one subject and
    // another is found, the user is told to choose and nothing is stored; if both are the same
    // subject, accept goes ahead.
    if (RowSuggested(row) &&
        (foundReference.kind != rowReference.kind || foundReference.key.text() != rowReference.key.text())) {
        PromptMessageBox(QStringLiteral("The entity you have found does not match what has been selected.\n\nClick on "
                                        "Confirm to identify with the suggested entity or Accept for the found entity."),
                         windowTitle(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    accept();
}

// Common part of defer and voided. The document gets the state with an empty object, so no
// identified entity is stored for the item. The icon names are those FillItems uses, so a row
// looks the same when the list is filled again.
void OrdersItemsIdentifyDlg::MarkSelected(int state, const QString& icon)
{
    RunCommand([&] {
        for (int row : SelectedRows()) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            cell.state = state;
            cell.SetIcon(icon);
            Store(row, state, COrderObject());
            refilterItem(row);
        }
    });
    FinishAction();
}

void OrdersItemsIdentifyDlg::defer()
{
    MarkSelected(StateDeferred, QStringLiteral("IdentifyDeferred"));
}

void OrdersItemsIdentifyDlg::voided()
{
    MarkSelected(StateVoided, QStringLiteral("IdentifyVoided"));
}

// Takes the selected rows back to unidentified, both in the cell and in the document.
void OrdersItemsIdentifyDlg::unidentify()
{
    RunCommand([&] {
        for (int row : SelectedRows()) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            cell.state = StateUnidentified;
            cell.reference.key = CObjectID();
            cell.suggested = false;
            cell.setText(QString());
            cell.SetIcon(QString());
            // Runs after the cell has been cleared, so that it starts from an unidentified row.
            // Whatever it leaves in the cell, the document is given the unidentified state with an
            // empty object.
            SuggestRow(row);
            Store(row, StateUnidentified, COrderObject());
            refilterItem(row);
        }
    });
    FinishAction();
}

// Rows whose supplied data is the same (equal, non-empty signatures) take the new entity
// too; a row without a signature carries nothing to the others, since every row without
// supplied data shares its empty signature.
void OrdersItemsIdentifyDlg::create()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.size() > 1 &&
        PromptMessageBox(QStringLiteral("Are you sure you want to create for all selected?"), windowTitle(),
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RunCommand([&] {
        // A row identified on the way is skipped when its turn comes. With rows 2 and 5 selected
        // and equal signatures, row 2 creates the entity and row 5 takes it, so only one is added
        // to the document.
        for (int g : selected) {
            if (!IsVisibleRow(g) || RowState(g) == StateIdentified)
                continue;
            const COrderObject reference = CreateEntity(g);
            // No entity came of it, for instance because the supplied type is not one CreateEntity
            // handles; the row stays as it was.
            if (reference.kind == COrderObject::None || reference.key.IsEmpty())
                continue;
            const CStringW signature = RowSupplied(g).GetSignature();
            // Covers all visible rows, not only the selected ones, so an unselected row with the
            // same signature is identified as well.
            for (int i = 0; i < m_items->rowCount(); ++i) {
                if (!IsVisibleRow(i) || RowState(i) == StateIdentified)
                    continue;
                if (i != g && (signature.empty() || RowSupplied(i).GetSignature() != signature))
                    continue;
                IdentifiedCell(*m_items, i).SetIdentified(reference);
                Store(i, StateIdentified, reference);
            }
        }
        if (const int focused = FocusedRow(); focused != -1)
            refilterItem(focused);
    });
    FinishAction();
}

namespace {

// A text value for the field of the special kind, when the kind's fields have one.
void SetSpecial(CDetailsValues& values, const CDetailsFields& fields, LONG special, const CStringW& text)
{
    // The value is filed under the field's own Id, which is found through its special kind.
    // Without such a field the supplied text is left out.
    if (fields.HasSpecialField(special))
        values.SetValue(fields.GetBySpecial(special).Id, VariantFromQString(AsQString(text)));
}

} // namespace

// Adds a folder, subject or family to the document from the row's supplied data and returns a
// reference to it. An empty object comes back for no row, for an identified row and for other
// types. The casts rely on GetType telling the real class.
COrderObject OrdersItemsIdentifyDlg::CreateEntity(int row)
{
    if (row == -1 || RowState(row) == StateIdentified)
        return COrderObject();
    const COrderItemIdentifiyObject& supplied = RowSupplied(row);
    CDetailsValues values;
    switch (supplied.GetType()) {
    case COrderObject::Folder: {
        const auto& folder = static_cast<const COrderItemIdentifiyFolder&>(supplied);
        SetSpecial(values, m_document.GetFolderDetailFields(), DetailSpecialUnique, folder.GetID());
        return COrderObject(COrderObject::Folder,
                            m_document.AddFolder(CObjectID(), Trimmed(folder.GetName()), values));
    }
    case COrderObject::Subject: {
        const auto& subject = static_cast<const COrderItemIdentifiySubject&>(supplied);
        const CDetailsFields fields = m_document.GetItemDetailFields();
        SetSpecial(values, fields, DetailSpecialUnique, subject.GetID());
        SetSpecial(values, fields, DetailSpecialFirstName, subject.GetFirstname());
        SetSpecial(values, fields, DetailSpecialLastName, subject.GetLastname());
        return COrderObject(COrderObject::Subject,
                            m_document.AddItemWithValues(FindFolderByName(subject.GetFolder()), CStringW(), values));
    }
    case COrderObject::Family: {
        const auto& family = static_cast<const COrderItemIdentifiyFamily&>(supplied);
        SetSpecial(values, m_document.GetFamilyDetailFields(), DetailSpecialUnique, family.GetID());
        CStringW name = Trimmed(family.GetName());
        // Members are appended in brackets: the name Blue with members A, B is added as Blue (A,
        // B).
        if (!family.GetMembers().empty())
            name += u" (" + family.GetMembers() + u")";
        return COrderObject(COrderObject::Family,
                            m_document.AddFamily(CObjectID(), FindFolderByName(family.GetFolder()), name, values));
    }
    default:
        return COrderObject();
    }
}

// Compares without regard to case, after trimming the wanted name. An empty key comes back for a
// blank name, for no match and for more than one.
CObjectID OrdersItemsIdentifyDlg::FindFolderByName(const CStringW& text)
{
    const QString wanted = AsQString(text).trimmed();
    if (wanted.isEmpty())
        return CObjectID();
    CObjectID match;
    for (const CObjectID& folder : m_document.GetFolders()) {
        if (AsQString(m_document.GetFolderName(folder)).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // A second match makes the name ambiguous, so no folder is better than a guess: with
        // folders 1A and 1a, the text 1a gives the empty key.
        if (!match.IsEmpty())
            return CObjectID();
        match = folder;
    }
    return match;
}
