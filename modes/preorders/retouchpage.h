#pragma once

// The page "Retouch images": the job's retouching requests, one grey heading row per order
// followed by a row per request, so that an operator can work through them and declare them
// completed. Requests without an order stand under the heading "/%R+", before every order.
// The list follows the orders filter ("Show completed" adds the completed requests in grey)
// and the sort. The orders view hosts the page and passes on the filter and sort changes.

#include "document/orders/order.h"
#include "foundation/event.h"

#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <vector>

class CGridCtrl;
class CTheDocument;

class CRetouchPage : public QWidget, public EventSink {
    Q_OBJECT

public:
    enum : int { IdGrid = 100 };
    enum : int { CmdRetouchingCompleted = 34923, CmdSelectAll = 57642 };
    static constexpr uint32_t kCompletedColour = 0x808080;

    struct COrderGroup {
        std::set<CStringW> retouchIds;
        std::map<CObjectID, CRetouch> retouches;
        friend bool operator==(const COrderGroup& a, const COrderGroup& b)
        {
            return a.retouchIds == b.retouchIds && a.retouches == b.retouches;
        }
    };

    CRetouchPage(CTheDocument& document, EventSource* appEvents, QWidget* parent = nullptr);
    ~CRetouchPage() override;

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    bool FindItem(const CObjectID& subject);
    bool FindFamily(const CObjectID& family);
    bool FindCustomer(const CObjectID& customer);
    bool FindOrder(const CStringW& text);
    bool CanFindNext() const { return m_position + 1 < int(m_found.size()); }
    bool CanFindPrevious() const { return m_position > 0; }
    void FindNext();
    void FindPrevious();

    bool OnCommand(int id);
    std::optional<bool> OnUpdateCommand(int id);

    // Brings the grid in line with the store; rows still valid stay.
    void Rebuild();
    void Resort();
    void OnRetouchingCompleted();

    CGridCtrl& Grid() const { return *m_grid; }
    const std::map<CStringW, COrderGroup>& Groups() const { return m_groups; }
    // The order key and the retouch id of a row; an order row has an empty id.
    std::pair<CStringW, CStringW> RowKey(int row) const;

    long OnEvent(EventSource* source, Event& event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddOrderRow(const CStringW& key, const COrder& order);
    void AddRetouchRow(const CRetouch& retouch);
    void ColourRows();
    int CompareRows(int a, int b);
    CRetouch FindRetouch(const CStringW& key, const CStringW& id) const;
    QString GetOrderTitle(const COrder& order) const;
    QString GetOrderCustomerText(const COrder& order);
    QString GetProductText(const CStringW& productKey);
    void ClearFindIndex();
    void BuildFindIndex();
    std::set<int> FindRowsByText(const CStringW& text);
    bool SelectFoundRows(const std::set<int>& rows);
    void StepTo(int position);
    void Clear();

    CTheDocument& m_document;
    EventSource* m_appEvents;
    CGridCtrl* m_grid;
    bool m_active = false;
    bool m_loaded = false;
    std::map<CStringW, COrderGroup> m_groups;
    bool m_indexOutOfDate = true;
    std::map<CObjectID, std::set<int>> m_subjectRows;
    std::map<CObjectID, std::set<int>> m_familyRows;
    std::map<CObjectID, std::set<int>> m_customerRows;
    struct NoCaseLess {
        bool operator()(const CStringW& a, const CStringW& b) const;
    };
    std::multimap<CStringW, int, NoCaseLess> m_textRows;
    std::vector<int> m_found;
    int m_position = -1;
};
