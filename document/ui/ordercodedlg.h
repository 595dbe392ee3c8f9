#pragma once

// The order-code dialog: one pre-order typed a value at a time (package code and copies,
// then portrait packs, composites and groups with their parts and copies), moved on with
// Tab, "." and Ctrl keys, while the dialog shows what the keys do and previews the code it
// has built. Ctrl+Plus fills in a customer record. After OK the caller takes GetOrderCode()
// and GetCustomer().
//
// With an offer (SQL jobs) a package is chosen first and a portrait pack is given by item,
// pose and view; without one (job files) a portrait pack is given by its layout first.
// With the option "CheckPreOrders" on, a package code must be one of the offer's packages,
// or without an offer one of the job's price list.

#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/packages.h"

#include <QDialog>

class QKeyEvent;
class QLabel;
class QLineEdit;

class COrderCodeDlg : public QDialog {
    Q_OBJECT

public:
    enum {
        IDD = 737,
        IDC_PROMPT = 3620,
        IDC_ENTRY = 3621,
        IDC_HELP = 3622,
        IDC_PREVIEW = 3623,
        IDC_PACKAGE_NAME = 3625,
    };

    // What the entry stands for.
    enum State : int {
        PackageCode = 1,
        PackageCopies = 2,
        PortraitItem = 3, // with an offer: opens a portrait pack
        PortraitLayout = 4,
        PortraitPackItem = 5,
        PortraitPose = 6,
        PortraitView = 7,
        ItemCopies = 8,
        CompositeSubtype = 9,
        CompositeVersion = 10,
        GroupSubtype = 11,
        GroupVersion = 12,
    };

    // With the job's offer; the package code comes first.
    COrderCodeDlg(const COffer& offer, QWidget* parent = nullptr);
    // Without an offer; the job's price list is what package codes are checked against.
    COrderCodeDlg(bool startWithPackage, const CPackages& jobPackages, QWidget* parent = nullptr);

    CStringW GetOrderCode() const { return m_packageText + m_itemsText; }
    const CStringW& GetPackageText() const { return m_packageText; }
    const CStringW& GetItemsText() const { return m_itemsText; }
    // All fields empty unless the user filled it in.
    const CCustomerRecord& GetCustomer() const { return m_customer; }
    int GetState() const { return m_state; }
    int GetBeeps() const { return m_beeps; }

    // Shown under the texts when the offer given is absent (an SQL job without one).
    static constexpr const char* kNoOfferNote = "This job has no offer: its order codes cannot be priced or made "
                                                "into orders.";
    QLabel* noOfferNote() const { return m_noOffer; }

    QLineEdit* entryEdit() const { return m_entryEdit; }
    QLabel* label(int id) const;

    // Appends the entry as the current state asks; false when a package code is refused.
    bool Commit(bool force);

    // The preview of an order code in item form: "[A].2 pp(12·55).3 cmp", lines joined by
    // " / "; what does not parse is left out.
    static QString PreviewText(const CStringW& code);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    bool IsKnownPackage(const CStringW& code);
    bool IsAcceptable();
    void UpdateTexts();
    void Refresh();
    void Beep();
    void EditCustomer();
    void ReadEntry();
    bool HandleKeyWithOffer(const QKeyEvent& key);
    bool HandleKeyWithoutOffer(const QKeyEvent& key);

    bool m_hasOffer = false;
    bool m_startWithPackage = false;
    COffer m_offer;
    CPackages m_jobPackages;
    int m_state = PortraitLayout;
    CStringW m_entry;
    CStringW m_packageText;
    CStringW m_itemsText;
    CCustomerRecord m_customer;
    int m_beeps = 0;

    QLabel* m_prompt = nullptr;
    QLineEdit* m_entryEdit = nullptr;
    QLabel* m_help = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_packageName = nullptr;
    QLabel* m_noOffer = nullptr;
};
