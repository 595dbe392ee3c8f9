#pragma once

// The base of the two grid pages of the Orders view, the orders page and the text page: a
// grid of one bold heading row per order of the orders filter and rows below it, kept in
// step with the document by an incremental refill, sorted by the filter bar's sort, indexed
// for the finds, and the find result with its next and previous steps.
//
// Every row carries a row key: the order key, ":" and the item index (-1 for a heading row),
// on the text page followed by ":" and the text name. The rows of the order under entry or
// of the selection carry an empty order key; they stay the last rows, whatever the sort.

#include "controls/gridctrl.h"
#include "document/orders/order.h"
#include "foundation/event.h"
#include "modes/orders/ordersviewpage.h"
#include "modes/preorders/gridfindresult.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

struct CCustomerRecord;

// Subject, family, folder or order: the kind of a customer's user name ("Subject#" 2,
// "Family#" 4, "Folder#" 1, "Order#" 9 where allowed), 0 for any other.
int GetOrderNumberKind(const CCustomerRecord& customer, bool orderAllowed);

// The package of an order item as the job names it: the offer's title of the item's package
// key when the job's offer has that package; else the code and name the order carried.
QString OrderItemPackageTitle(CTheDocument& document, const COrderItem& item, bool hasOffer);

class COrdersGridPage : public COrdersViewPage, public EventSink {
public:
    static constexpr int IdGrid = 3407;
    static constexpr uint32_t kHeadingBackground = 0xDCDCDC; // RGB(220, 220, 220)

    struct RowKey {
        CStringW orderKey;
        int index = -1;
        CStringW textName;
    };

    COrdersGridPage(COrdersView& view, int id, bool withTextNames, const QString& firstHeading,
                    const QString& secondHeading);
    ~COrdersGridPage() override;

    CGridCtrl& Grid() const { return *m_grid; }
    const std::map<CStringW, COrder>& ShownOrders() const { return m_shown; }
    // The rows of the find result and the position in it (-1 when empty).
    const std::vector<int>& FindResult() const { return m_found.Rows(); }
    int FindPosition() const { return m_found.Position(); }

    RowKey ParseRowKey(int row) const;

    // Brings the grid in line with the orders of the filter: only the rows of orders that
    // changed, came or went are rebuilt; then sorted unless the page asks not to.
    void Refill();
    void SortRows();

    // Subjects, families and customers by the heading rows of their orders.
    bool FindObject(const COrderObject& object) override;
    bool FindOrder(const CStringW& text) override;
    bool CanFindStep(int step) override { return m_found.CanStep(step); }
    void FindStep(int step) override { m_found.Step(*m_grid, step); }

    // The texts of the rows.
    static QString OrderHeading(const COrder& order);
    QString OrderDescription(const COrder& order);
    // The package of the item as the job names it (OrderItemPackageTitle); then " x<copies>"
    // when more than one.
    QString PackageText(const COrderItem& item, const QString& between = QString());
    // The source icon of a heading row, -1 for none.
    static int SourceIcon(const COrder& order);

    long OnEvent(EventSource* source, Event& event) override;

protected:
    // Whether the page lists the order at all.
    virtual bool Lists(const COrder&) const { return true; }
    // Appends the rows of one order at the end.
    virtual void AppendOrderRows(const COrder& order) = 0;
    // The first row of the order under entry or the selection; -1 when none.
    virtual int EntryRow() const = 0;
    // Starts the order under entry or the selection for a subject or family, ending the one
    // before; the tools pane's picks start one on the active page.
    virtual void BeginEntry(const COrderObject& object) = 0;
    // Commits or drops the order under entry or the selection.
    virtual void EndEntry() = 0;
    // Events of the page's own; the shared ones are handled before.
    virtual void OnPageEvent(Event&) {}
    // An index entry of an item row.
    virtual void IndexItemRow(int /*row*/, const COrder& /*order*/, int /*index*/) {}
    // While true a refill leaves the order of the rows alone.
    virtual bool KeepsRowOrder() const { return false; }

    void OnActiveChange(bool active) override;
    void resizeEvent(QResizeEvent* event) override;

    int AppendRow(const RowKey& key, bool heading);
    int AppendHeadingRow(const COrder& order, const QString& heading, const QString& description);
    QString MakeRowKey(const RowKey& key) const;
    // Shows the rows as the find result; true when there is one.
    bool ShowFindResult(std::vector<int> rows);
    // The heading rows of the orders whose key begins with the text, exactly.
    std::vector<int> FindOrderRows(const CStringW& text);
    void BuildIndex();
    void ClearIndex();
    // The heading rows of the customer's orders.
    std::set<int> RowsOfCustomer(const CObjectID& customer);
    bool IsJobOpen() const { return m_jobOpen; }
    // The offer is asked again at the next row.
    void ForgetOffer() { m_hasOffer.reset(); }

    // Case-insensitive order of keys.
    struct NoCaseLess {
        bool operator()(const CStringW& a, const CStringW& b) const;
    };
    std::multimap<CStringW, int, NoCaseLess> m_itemRows;

private:
    bool HasOffer();

    const bool m_withTextNames;
    CGridCtrl* m_grid;
    bool m_jobOpen = false;
    bool m_merging = false;
    std::map<CStringW, COrder> m_shown;
    bool m_indexOutOfDate = true;
    std::map<COrderObject, std::set<int>> m_objectRows;
    std::multimap<CStringW, int, NoCaseLess> m_orderRows;
    CGridFindResult m_found;
    // Whether the job has an offer, asked once a refill rather than once a row.
    std::optional<bool> m_hasOffer;
};
