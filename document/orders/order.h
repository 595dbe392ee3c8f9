#pragma once

// The records in which the stores hand out orders: the order with its costs, taxes and
// items, the order item with its components, the identification of a downloaded item, the
// retouch request, pre-orders, and the order list of a job file with its stored form.
// Amounts are exact currency values; the stored form keeps them as doubles.

#include "document/orders/orderidentify.h"
#include "document/store/orderobject.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "platform/wintypes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

class Archive;

// A card number as it may be kept: every digit but the last four replaced by "*", with
// separators and other characters dropped ("4111 1111-1111 1234" gives "************1234").
// Stars and "x" already in the text count as hidden digits, so masking twice changes
// nothing; a text without digits or marks gives the empty text.
CStringW MaskCardNumber(const CStringW& number);

struct COrderCharge {
    CStringW Code;
    COleCurrency Amount;

    friend bool operator==(const COrderCharge& a, const COrderCharge& b)
    {
        return a.Code == b.Code && a.Amount == b.Amount;
    }
    friend bool operator!=(const COrderCharge& a, const COrderCharge& b) { return !(a == b); }
};

struct COrderTax {
    CStringW Type;
    double TaxRate = 0;
    COleCurrency ExTaxAmount;
    COleCurrency TaxAmount;

    friend bool operator==(const COrderTax& a, const COrderTax& b)
    {
        return a.Type == b.Type && a.TaxRate == b.TaxRate && a.ExTaxAmount == b.ExTaxAmount
            && a.TaxAmount == b.TaxAmount;
    }
    friend bool operator!=(const COrderTax& a, const COrderTax& b) { return !(a == b); }
};

struct COrderComponentImage {
    LONG Sequence = 0;
    CStringW ImageKey;
    CStringW BackgroundKey;

    friend bool operator==(const COrderComponentImage& a, const COrderComponentImage& b)
    {
        return a.Sequence == b.Sequence && a.ImageKey == b.ImageKey && a.BackgroundKey == b.BackgroundKey;
    }
    friend bool operator!=(const COrderComponentImage& a, const COrderComponentImage& b) { return !(a == b); }
    friend bool operator<(const COrderComponentImage& a, const COrderComponentImage& b);
};

// One product of an order item.
struct COrderComponent {
    CStringW ProductKey;
    CStringW ProductCode;        // SQL store only
    CStringW ProductDescription; // SQL store only
    CStringW ProductOptions;
    CStringW TemplateCode;
    QList<COrderComponentImage> Images;
    LONG Copies = 0;
    LONG DigitalDPI = 0;

    friend bool operator==(const COrderComponent& a, const COrderComponent& b);
    friend bool operator!=(const COrderComponent& a, const COrderComponent& b) { return !(a == b); }
};

// Names of an item's texts compare without letter case.
struct COrderTextNameLess {
    bool operator()(const CStringW& a, const CStringW& b) const;
};
using COrderItemTexts = std::map<CStringW, CStringW, COrderTextNameLess>;

struct COrderItem {
    // What an item is for.
    enum Target : int {
        TargetNone = -1,
        TargetSubject = 0,
        TargetFolder = 1,
        TargetTicket = 2,
        TargetJob = 3,
        TargetFamily = 4,
    };

    CStringW OrderItemKey;
    CStringW OrderKey;
    LONG TargetKind = TargetNone;
    CStringW TargetKey;
    CStringW OfferKey; // SQL store only
    CStringW PackageKey;
    CStringW PackageCode;
    CStringW PackageName;
    CStringW PackageQualifier;
    CStringW PackageOptions;
    LONG Copies = 0;
    COleCurrency Cost;
    CObjectID PreOrderID;
    QList<COrderComponent> Components;
    COrderItemTexts Texts;
    LONG IdentifyStatus = -1; // -1 when none was recorded
    CStringW ContactName;
    CStringW ContactPhone;
    CStringW ContactEmail;
    CStringW ContactNotes;
    std::shared_ptr<const COrderItemIdentifiyObject> Identification; // null when none

    COrderItem() = default;
    COrderItem(const CStringW& orderItemKey, const CStringW& orderKey, LONG targetKind,
               const CStringW& targetKey, const CStringW& packageKey, const CStringW& packageCode,
               const CStringW& packageName, const CStringW& packageQualifier,
               const CStringW& packageOptions, LONG copies, const COleCurrency& cost,
               const CObjectID& preOrderID);

    // The set union of the components' image lists, in no defined order.
    QList<COrderComponentImage> GetDistinctImages() const;
    // The image list every component shares, or an empty list when they differ or there
    // are no components.
    QList<COrderComponentImage> GetCommonImages() const;
    void SetImagesOfAllComponents(const QList<COrderComponentImage>& images);
    // A name, phone or e-mail; notes alone are no contact.
    bool HasContact() const;
    COrderItemIdentifyContact GetContact() const;
    // The identification, or the shared none object when the item has none.
    const COrderItemIdentifiyObject& GetIdentification() const;

    // Contact texts and the offer key take no part; identifications compare by identity.
    friend bool operator==(const COrderItem& a, const COrderItem& b);
    friend bool operator!=(const COrderItem& a, const COrderItem& b) { return !(a == b); }
};

struct COrder {
    // Source codes: 0 made from pre-orders; 1 and 2 the first group of downloaded orders,
    // 3 and 4 the second; -1 in the default order.
    LONG Source = -1;
    QDateTime OrderCreated;
    QDate OrderDate;
    CStringW OrderKey;
    COrderObject Object;
    COrderObject SecondObject; // SQL store only
    CStringW CustomerKey;
    CStringW Language;
    COleCurrency ProductsCost;
    COleCurrency OptionsCost;
    COleCurrency Discount;
    COleCurrency Deductions;
    COleCurrency PostageCost;
    COleCurrency Surcharge;
    COleCurrency Tax;
    COleCurrency TaxIncluded;
    COleCurrency CcSurcharge;
    CStringW Currency;
    CStringW Firstname;
    CStringW Lastname;
    CStringW Address;
    CStringW City;
    CStringW State;
    CStringW Postal;
    CStringW Country;
    CStringW CountryCode;
    CStringW DeliveryOptionCode;
    CStringW Email;
    CStringW Notes;
    WORD Paid = 0;
    CStringW PmtMethod;
    CStringW PmtReference;
    CStringW PmtCcType;
    CStringW PmtCcNumber;
    COleCurrency PmtAmount;
    CStringW PmtCurrency;
    CStringW PmtFailureReason;
    SHORT Existence = 0; // an order of 1 is never written to a job file
    QList<COrderCharge> Costs;
    QList<COrderCharge> Surcharges;
    QList<COrderTax> Taxes;
    QList<COrderItem> Items;
    CObjectID PreOrderSetID;

    COrder() = default;
    COrder(LONG source, const QDateTime& created, const QDate& orderDate, const CStringW& orderKey,
           const CStringW& customerKey, const COrderObject& object);
    COrder(int sourceGroup, int sourceVariant, const QDateTime& created, const QDate& orderDate,
           const CStringW& orderKey, const CStringW& customerKey, const COrderObject& object);

    static LONG SourceOf(int group, int variant);
    int GetSourceGroup() const;
    int GetSourceVariant() const;
    void SetSource(int group, int variant) { Source = SourceOf(group, variant); }

    // Options and products, less discount and deductions, plus postage, tax and card
    // surcharge; invalid on overflow.
    COleCurrency GetTotal() const;
    // The items' non-empty pre-order ids in item order, repeats kept.
    QList<CObjectID> GetPreOrderIDs() const;

    // Whether a shown order changed: source, dates, the second reference and the charges
    // take no part.
    friend bool operator==(const COrder& a, const COrder& b);
    friend bool operator!=(const COrder& a, const COrder& b) { return !(a == b); }
};

// The orders of a job-file job. Sorted lazily by order key, source group and customer key;
// the item index (item key to order key and item position) holds only while sorted.
class CJobOrders {
public:
    void Add(const COrder& order); // keeps only the masked card number
    int GetCount() const { return int(m_orders.size()); }
    const COrder& GetAt(int index);
    // The order with the key, or a shared default order.
    const COrder& GetOrder(const CStringW& orderKey) const;
    int IndexOf(const CStringW& orderKey);
    void RemoveOrder(const CStringW& orderKey);
    void RemoveAt(int index);
    void RemoveAll();
    // A copy of the item, or a default item.
    COrderItem GetOrderItem(const CStringW& itemKey);
    // Replaces an indexed item; does nothing for a key the index does not know.
    void SetOrderItem(const CStringW& itemKey, const COrderItem& item);
    void Sort();

    friend Archive& operator<<(Archive& ar, CJobOrders& orders);
    friend Archive& operator>>(Archive& ar, CJobOrders& orders);
    friend WORD OrderListSchema(const CJobOrders& orders);

private:
    int FindSorted(const CStringW& orderKey) const;

    QList<COrder> m_orders;
    std::unordered_map<CStringW, std::pair<CStringW, int>> m_itemIndex;
    bool m_sorted = true;
};

// The schema word the writer gives a list: the lowest that holds everything of every order.
WORD OrderListSchema(const CJobOrders& orders);

// An order item with the key of the order that holds it.
struct COrderItemWithKey {
    COrderItem item;
    CStringW orderKey;
};

// The candidates for the identification of a downloaded order item, one at a time.
class COrderItemIdentifyIterator {
public:
    virtual ~COrderItemIdentifyIterator() = default;
    virtual bool Next() = 0;
    virtual COrderObject GetCandidate() = 0;
    virtual CStringW GetCandidateText() = 0;
};

struct CUserTimeStamp {
    COleDateTime At;
    CStringW By;
};

// A retouching request.
struct CRetouch {
    CStringW RetouchID;
    COleDateTime RetouchDate;
    CStringW OrderKey;
    CStringW ProductKey;
    LONG Status = 0; // 0 pending, 1 locked, -1 completed, 2
    COrderObject Object;
    CUserTimeStamp Locked;
    CUserTimeStamp Completed;

    // Dates within half a second of each other are equal.
    friend bool operator==(const CRetouch& a, const CRetouch& b);
    friend bool operator!=(const CRetouch& a, const CRetouch& b) { return !(a == b); }
};

// The pre-order of one object for one customer and pre-order set: pre-order item key to the
// item's order code, in item-key order.
using CPreOrder = QMap<CObjectID, COrderCode>;
// Every pre-order of one object, by (pre-order set id, customer key).
using CPreOrders = QMap<QPair<CObjectID, CStringW>, CPreOrder>;
