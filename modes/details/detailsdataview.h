#pragma once

// The right-hand pane of the details window: the subjects, families and folders pages in a
// tab bar, the search field above them and the customer panel below. The view passes the
// tree's selection, the search text, the customer and subject selections on to every page
// and routes commands to the page shown first.

#include "controls/active.h"
#include "document/orders/customer.h"
#include "foundation/event.h"
#include "modes/details/detailsdatapage.h"

#include <QWidget>

#include <optional>
#include <vector>

class CDetailsDataItemsPage;
class CDetailsDataFamiliesPage;
class CDetailsDataFoldersPage;
class CTheDocument;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;

class CDetailsDataView : public QWidget, public CActive, public EventSink {
    Q_OBJECT

public:
    using CPage = CDetailsDataPage;

    // The customer "for subsequent orders": its order number in a dark box, then its name,
    // e-mail and phone.
    class CCustomerCtl : public QWidget {
    public:
        explicit CCustomerCtl(QWidget* parent);
        void SetCustomer(const QString& orderNumber, const CCustomerRecord& record);
        const QString& OrderNumber() const { return m_orderNumber; }
        const CCustomerRecord& Record() const { return m_record; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QString m_orderNumber;
        CCustomerRecord m_record;
    };

    CDetailsDataView(CTheDocument& document, EventSource* appEvents, QWidget* parent = nullptr);
    ~CDetailsDataView() override;

    // To every page in list order.
    void Show(CDetailsDataPage::Scope scope, const CObjectID& id = CObjectID());
    void SelectObject(const CObjectID& subject);

    // The page of the selected tab; null for none.
    CPage* GetCurrentPage() const;
    void SetCurrentTab(int index);
    CDetailsDataItemsPage& ItemsPage() const { return *m_items; }
    CDetailsDataFamiliesPage& FamiliesPage() const { return *m_families; }
    CDetailsDataFoldersPage& FoldersPage() const { return *m_folders; }
    const QList<CPage*>& Pages() const { return m_pages; }

    // The current page first, then the others, then the view's own.
    bool OnCommand(int id);
    std::optional<bool> OnUpdateCommand(int id);
    // The pages' rows and the view's own, which the mode's menus and buttons are named from.
    std::vector<const CommandHandlers*> Rows() const;

    // The customer panel.
    const CObjectID& GetCurrentCustomer() const { return m_customer; }
    void UseCustomerOrderNumber(const QString& text);
    void AddNewCustomer(const QString& orderNumber);
    void ClearCustomer();
    void UpdateCustomerButtons();
    CCustomerCtl& CustomerCtl() const { return *m_customerCtl; }

    void SetSearchText(const QString& text);
    bool AreContentsHidden() const { return m_contentsHidden; }

    long OnEvent(EventSource* source, Event& event) override;

protected:
    void OnActiveChange(bool active) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The view's own commands (the customer's and the raw orders') with their enabling.
    CommandHandlers ViewCommands();
    void UnprocessRawOrders();
    void OnTabChanged();
    void EditCustomer();
    void SetCurrentCustomer(const CObjectID& customer, const QString& orderNumber, const CCustomerRecord& record);
    void UpdateContentsVisibility();

    CTheDocument& m_document;
    QLineEdit* m_search;
    QToolButton* m_clearSearch;
    QTabBar* m_tabs;
    QWidget* m_pageArea;
    QGroupBox* m_customerBox;
    QPushButton* m_newCustomer;
    QPushButton* m_editCustomer;
    QPushButton* m_clearCustomer;
    CCustomerCtl* m_customerCtl;
    CDetailsDataItemsPage* m_items;
    CDetailsDataFamiliesPage* m_families;
    CDetailsDataFoldersPage* m_folders;
    QList<CPage*> m_pages;
    CObjectID m_customer;
    bool m_contentsHidden = true;
    const CommandHandlers m_commands = ViewCommands();
};
