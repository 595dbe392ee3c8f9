#pragma once

// The "Orders Tools" pane at the left of the Orders mode: find a subject, family or folder by
// name or by a detail field chosen in its "via" list, a customer by the document's customer
// search, and an order by the beginning of its key. Typing drops a pick list of candidates
// under the field; picking one announces it to the Orders pages (the Select... events of
// ordersevents.h, fired through the document) and asks the current page to find what
// belongs to it. The two step buttons move through the page's find results.
//
// The pane reaches the current page only through the find operations the frame gives it
// (the view's); without them it still announces picks but finds nothing.

#include "document/ui/objectlookup.h"
#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/orders/orderscommands.h"
#include "modes/common/findpane.h"
#include "modes/orders/ordersactions.h"
#include "modes/orders/ordersevents.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CMenuList;
class CPickList;
class CTheDocument;
class QLineEdit;
class QToolButton;

class COrdersToolsDlg : public CModeFindPane {
    Q_OBJECT

public:
    enum {
        IDD = 817,
        IDC_FOLDER = 3034,
        IDC_SUBJECT = 3035,
        IDC_FAMILY = 3418,
        IDC_CUSTOMER = 3409,
        IDC_ORDER = 3408,
        IDC_FOLDER_VIA = 3038,
        IDC_SUBJECT_VIA = 3039,
        IDC_FAMILY_VIA = 3420,
        IDC_NEXT = 3237,
        IDC_PREVIOUS = 3238,
    };

    // appEvents: the application's event source (scanned codes and the like); none takes the
    // program's.
    explicit COrdersToolsDlg(CTheDocument& document, EventSource* appEvents = nullptr, QWidget* parent = nullptr);
    ~COrdersToolsDlg() override;

    // What the pane asks of the current Orders page. The results of the finds by object are
    // not used; FindOrder's answers whether anything was found.
    void SetActions(COrdersActions& actions);
    void ClearActions();
    bool HasActions() const { return m_actions != nullptr; }

    // The commands act only while the Orders mode is current: else the pane leaves them to
    // others.
    std::optional<bool> OnUpdateCommand(int id) override;

    QLineEdit* Edit(Kind kind) const { return m_kinds[kind].edit; }
    QLineEdit* CustomerEdit() const { return m_customerEdit; }
    QLineEdit* OrderEdit() const { return m_orderEdit; }
    CMenuList* ViaList(Kind kind) const { return LookupOf(kind).Via(); }
    CPickList* PickList(Kind kind) const { return m_kinds[kind].picks->List(); }
    CPickList* CustomerPickList() const { return m_customerPicks->List(); }

    // Typing into a field: the candidates of the text.
    void Search(Kind kind, const QString& text);
    void SearchCustomers(const QString& text);
    // Enter in a field.
    void Pick(Kind kind);
    void PickCustomer();
    void FindOrderByKey();

protected:
    std::vector<CommandHandler> PaneCommands() override;
    void Step(int by) override;
    bool CanStep(int by) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnJobOpened() override;
    void OnJobClosed() override { DisableAll(); }
    void OnLookupRebuilt(Kind kind) override;

private:
    struct KindState {
        QLineEdit* edit = nullptr;
        CObjectPickPopup* picks = nullptr;
    };

    void DisableAll();

    CTheDocument& m_document;
    EventSource* m_appEvents = nullptr;
    COrdersActions* m_actions = nullptr;
    std::array<KindState, KindCount> m_kinds;
    QLineEdit* m_customerEdit = nullptr;
    QLineEdit* m_orderEdit = nullptr;
    CObjectPickPopup* m_customerPicks = nullptr;
};
