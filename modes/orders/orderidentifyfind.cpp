// The identify dialog's proposals for each item and its finder of subjects, families and folders.

#include "modes/orders/orderidentifydlg.h"
#include "modes/orders/orderidentifyrows.h"

#include "document/details/detailsvalues.h"
#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QStackedLayout>

#include <algorithm>
#include <set>

using namespace OrderIdentify;

// ---- proposals -------------------------------------------------------------------------------

void OrdersItemsIdentifyDlg::SuggestStep()
{
    // The cursor only moves forward here and skips rows that are already identified or already
    // carry a suggestion, so those cost no search and their suggestion stays as it is.
    while (m_suggestCursor < m_items->rowCount() &&
           (RowState(m_suggestCursor) == StateIdentified || RowSuggested(m_suggestCursor)))
        ++m_suggestCursor;
    // Past the last row nothing more is posted, which ends the pass.
    if (m_suggestCursor >= m_items->rowCount())
        return;
    // The cursor advances before the row is worked. If SuggestRow throws, the event already posted
    // goes on with the following row instead of trying the same one again.
    const int row = m_suggestCursor++;
    // The next step is posted first, so that a failing row does not end the pass.
    QCoreApplication::postEvent(this, new QEvent(SuggestEventType()));
    SuggestRow(row);
}

// Picks the search by the supplied type, which is also what makes the static_cast in each Suggest
// method valid. A row of another type gets no proposal.
void OrdersItemsIdentifyDlg::SuggestRow(int row)
{
    const COrderItemIdentifiyObject& supplied = RowSupplied(row);
    COrderObject found;
    switch (supplied.GetType()) {
    case COrderObject::Subject:
        found = SuggestSubject(supplied);
        break;
    case COrderObject::Family:
        found = SuggestFamily(supplied);
        break;
    case COrderObject::Folder:
        found = SuggestFolder(supplied);
        break;
    default:
        return;
    }
    // A kind without a key counts as no match too. The cell is then left untouched, so a
    // suggestion it already shows is not cleared.
    if (found.kind == COrderObject::None || found.key.IsEmpty())
        return;
    IdentifiedCell(*m_items, row).SetSuggestion(found);
}

// Asks for at most two candidates: the second only proves that the first is not unique. No
// iterator, no match and several matches all give the same empty object, so callers cannot tell
// them apart.
COrderObject OrdersItemsIdentifyDlg::UniqueMatch(COrderItemIdentifyIterator* iterator)
{
    if (!iterator || !iterator->Next())
        return COrderObject();
    // Copied before the second Next(), because that call moves the iterator off this candidate.
    const COrderObject first = iterator->GetCandidate();
    if (iterator->Next())
        return COrderObject();
    return first;
}

// Tries the patterns in order and stops at the first with exactly one match, so callers must list
// the strictest first. An ambiguous pattern does not end the search: if the first finds two
// entities and the second finds one, the second decides.
COrderObject OrdersItemsIdentifyDlg::FirstUnique(const std::vector<std::unique_ptr<COrderItemIdentifiyObject>>& patterns)
{
    for (const auto& pattern : patterns) {
        const std::unique_ptr<COrderItemIdentifyIterator> iterator = m_document.CreateOrderItemIdentifyIterator(*pattern);
        const COrderObject found = UniqueMatch(iterator.get());
        if (found.kind != COrderObject::None && !found.key.IsEmpty())
            return found;
    }
    return COrderObject();
}

// Starts with all supplied fields, then drops the folder, then the ID, then both. Each step is
// also tried with last and first name exchanged, for data entered the wrong way round. With folder
// and ID supplied this makes eight patterns, with only one of them four, with neither two.
COrderObject OrdersItemsIdentifyDlg::SuggestSubject(const COrderItemIdentifiyObject& supplied)
{
    const auto& subject = static_cast<const COrderItemIdentifiySubject&>(supplied);
    const CStringW l = Trimmed(subject.GetLastname()), f = Trimmed(subject.GetFirstname()),
                   i = Trimmed(subject.GetID()), d = Trimmed(subject.GetFolder());
    const CStringW none;
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> patterns;
    auto add = [&](const CStringW& last, const CStringW& first, const CStringW& id, const CStringW& folder) {
        patterns.push_back(std::make_unique<COrderItemIdentifiySubject>(last, first, id, folder, none));
    };
    add(l, f, i, d);
    add(f, l, i, d);
    // With an empty folder these two would equal the first pair, so the condition avoids running
    // the same search twice. The ID check below does the same.
    if (!d.empty()) {
        add(l, f, i, none);
        add(f, l, i, none);
    }
    if (!i.empty()) {
        add(l, f, none, d);
        add(f, l, none, d);
    }
    // Needs both fields: with only one of them supplied, dropping it has already produced this
    // pair.
    if (!d.empty() && !i.empty()) {
        add(l, f, none, none);
        add(f, l, none, none);
    }
    return FirstUnique(patterns);
}

namespace {

// The six steps that family and folder share: name and ID, swapped, then each alone in
// either place.
template <class Make>
std::vector<std::unique_ptr<COrderItemIdentifiyObject>> NameAndIdPatterns(const CStringW& n, const CStringW& i,
                                                                          Make make)
{
    const CStringW none;
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> patterns;
    patterns.push_back(make(n, i));
    patterns.push_back(make(i, n));
    // Without an ID the first two patterns already are the name alone in either place. With name
    // "A" and ID "7" the full order is A/7, 7/A, A/-, -/A, 7/-, -/7.
    if (!i.empty()) {
        patterns.push_back(make(n, none));
        patterns.push_back(make(none, n));
        patterns.push_back(make(i, none));
        patterns.push_back(make(none, i));
    }
    return patterns;
}

} // namespace

COrderObject OrdersItemsIdentifyDlg::SuggestFamily(const COrderItemIdentifiyObject& supplied)
{
    const auto& family = static_cast<const COrderItemIdentifiyFamily&>(supplied);
    // Only name and ID take part in the proposal. A folder supplied with the family is not used
    // here, though FillFindFields offers it as a criterion.
    return FirstUnique(NameAndIdPatterns(Trimmed(family.GetName()), Trimmed(family.GetID()),
                                         [](const CStringW& name, const CStringW& id) {
                                             return std::make_unique<COrderItemIdentifiyFamily>(name, CStringW(), id,
                                                                                                CStringW(), CStringW());
                                         }));
}

COrderObject OrdersItemsIdentifyDlg::SuggestFolder(const COrderItemIdentifiyObject& supplied)
{
    const auto& folder = static_cast<const COrderItemIdentifiyFolder&>(supplied);
    return FirstUnique(NameAndIdPatterns(Trimmed(folder.GetName()), Trimmed(folder.GetID()),
                                         [](const CStringW& name, const CStringW& id) {
                                             return std::make_unique<COrderItemIdentifiyFolder>(name, id, CStringW(),
                                                                                                CStringW());
                                         }));
}

// ---- the finder ------------------------------------------------------------------------------

void OrdersItemsIdentifyDlg::FillFindFields(const COrderItemIdentifiyObject& supplied)
{
    // The page's criteria in order from `first`, filled with the supplied texts.
    const auto fill = [this](int page, int first, std::initializer_list<CStringW> texts) {
        // Criteria are numbered across the pages: 0 to 3 for subject, 4 to 6 for family, 7 and 8
        // for folder. The order of the texts must follow that numbering, and at() throws for a
        // number that was never registered.
        for (const CStringW& text : texts)
            m_criteria.at(first++).edit->setText(AsQString(text).trimmed());
        m_findPage = page;
    };
    switch (supplied.GetType()) {
    case COrderObject::Subject: {
        const auto& subject = static_cast<const COrderItemIdentifiySubject&>(supplied);
        fill(PageSubject, 0, {subject.GetLastname(), subject.GetFirstname(), subject.GetID(), subject.GetFolder()});
        break;
    }
    case COrderObject::Family: {
        const auto& family = static_cast<const COrderItemIdentifiyFamily&>(supplied);
        fill(PageFamily, 4, {family.GetName(), family.GetID(), family.GetFolder()});
        break;
    }
    case COrderObject::Folder: {
        const auto& folder = static_cast<const COrderItemIdentifiyFolder&>(supplied);
        fill(PageFolder, 7, {folder.GetName(), folder.GetID()});
        break;
    }
    // Any other type leaves the page and its texts as they were.
    default:
        return;
    }
    m_findPages->setCurrentIndex(m_findPage);
}

// An unticked box makes the criterion empty for the search while its text stays in the edit, so
// ticking it again brings it back.
QString OrdersItemsIdentifyDlg::CriterionText(int number) const
{
    const Criterion& criterion = m_criteria.at(number);
    return criterion.box->isChecked() ? criterion.edit->text() : QString();
}

void OrdersItemsIdentifyDlg::StartFind()
{
    auto c = [this](int number) { return AsCString(CriterionText(number)); };
    const CStringW none;
    std::unique_ptr<COrderItemIdentifiyObject> pattern;
    switch (m_findPage) {
    case PageSubject:
        pattern = std::make_unique<COrderItemIdentifiySubject>(c(0), c(1), c(2), c(3), none);
        break;
    case PageFamily:
        pattern = std::make_unique<COrderItemIdentifiyFamily>(c(4), none, c(5), c(6), none);
        break;
    default:
        pattern = std::make_unique<COrderItemIdentifiyFolder>(c(7), c(8), none, none);
        break;
    }
    // Ends the previous search before the new iterator is created, so the two never exist
    // together. The pattern is destroyed on return while the iterator lives on across events, so
    // the iterator must not depend on it.
    m_iterator.reset();
    m_iterator = m_document.CreateOrderItemIdentifyIterator(*pattern);
    m_found->ResetCounters();
    QCoreApplication::postEvent(this, new QEvent(FindEventType()));
}

void OrdersItemsIdentifyDlg::FindStep()
{
    // An event posted for a search that has since been dropped or finished can still arrive; it
    // ends here.
    if (!m_iterator)
        return;
    if (!m_iterator->Next()) {
        m_iterator.reset();
        // Rows beyond the result count are left from an earlier search. With 10 rows and 3
        // results, rows 9 down to 3 go. This must come before the check for a single row, which
        // would otherwise count leftovers.
        while (m_found->rowCount() > m_found->resultCounter)
            m_found->removeRow(m_found->rowCount() - 1);
        if (m_found->rowCount() == 1)
            m_found->selectRow(0);
        return;
    }
    m_found->AddResult(*m_iterator);
    QCoreApplication::postEvent(this, new QEvent(FindEventType()));
}

void OrdersItemsIdentifyDlg::findChanged()
{
    // Dropped outside the command, so the old search stops even if StartFind fails.
    m_iterator.reset();
    RunCommand([&] { StartFind(); });
}

void OrdersItemsIdentifyDlg::foundSelected(int)
{
    PostRefresh();
}

void OrdersItemsIdentifyDlg::StepFound(bool forward)
{
    // Stepping through the results works only while exactly one item row is selected; otherwise it
    // returns without a beep.
    if (SelectedRows().size() != 1)
        return;
    const int current = m_found->currentRow();
    const int count = m_found->rowCount();
    if (forward) {
        // With no current row, forward starts at the first row and backward at the last. Hidden
        // rows are passed over: from row 1 with row 2 hidden, forward selects row 3.
        for (int row = current < 0 ? 0 : current + 1; row < count; ++row)
            if (!m_found->isRowHidden(row)) {
                m_found->selectRow(row);
                return;
            }
    } else {
        for (int row = current < 0 ? count - 1 : current - 1; row >= 0; --row)
            if (!m_found->isRowHidden(row)) {
                m_found->selectRow(row);
                return;
            }
    }
    // Reached when no visible row is left in that direction; the selection stays and does not wrap
    // around.
    QApplication::beep();
}

void OrdersItemsIdentifyDlg::nextFound()
{
    StepFound(true);
}

void OrdersItemsIdentifyDlg::previousFound()
{
    StepFound(false);
}
