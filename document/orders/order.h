#pragma once

// The records in which the stores hand out orders: the order with its costs, taxes and
// items, the order item with its components, the identification of a downloaded item, the
// retouch request, and pre-orders.

#include "document/store/ordercode.h"
#include "document/orders/orderobject.h"
#include "foundation/objectid.h"
#include "platform/oledatetime.h"
#include "platform/wintypes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>

#include <map>
#include <memory>

struct COrderCharge {
    CStringW Code;
    double Amount = 0;
};

struct COrderTax {
    CStringW Type;
    double TaxRate = 0;
    double ExTaxAmount = 0;
    double TaxAmount = 0;
};

struct COrderComponentImage {
    LONG Sequence = 0;
    CStringW ImageKey;
    CStringW BackgroundKey;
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
};

// Who a downloaded order item was identified as: a folder, a subject or a family by the
// texts the customer typed.
class COrderItemIdentifiyObject {
public:
    virtual ~COrderItemIdentifiyObject() = default;
    virtual int GetKind() const = 0;
    virtual bool HasValues() const = 0;
    virtual CStringW GetSignature() const = 0;
    virtual CStringW GetDisplayText() const = 0;
    virtual COrderItemIdentifiyObject* Clone() const = 0;
};

struct COrderItem {
    CStringW OrderItemKey;
    CStringW OrderKey;
    LONG TargetKind = -1; // 0 subject, 1 folder, 2 ticket, 3 job, 4 family, -1 none
    CStringW TargetKey;
    CStringW OfferKey; // SQL store only
    CStringW PackageKey;
    CStringW PackageCode;
    CStringW PackageName;
    CStringW PackageQualifier;
    CStringW PackageOptions;
    LONG Copies = 0;
    double Cost = 0;
    CObjectID PreOrderID;
    QList<COrderComponent> Components;
    std::map<CStringW, CStringW> Texts; // names compare without case
    LONG IdentifyStatus = -1;
    CStringW ContactName;
    CStringW ContactPhone;
    CStringW ContactEmail;
    CStringW ContactNotes;
    std::shared_ptr<COrderItemIdentifiyObject> Identification;
};

struct COrder {
    LONG Source = -1;
    QDateTime OrderCreated;
    QDate OrderDate;
    CStringW OrderKey;
    COrderObject Object;
    COrderObject SecondObject;
    CStringW CustomerKey;
    CStringW Language;
    double ProductsCost = 0;
    double OptionsCost = 0;
    double Discount = 0;
    double Deductions = 0;
    double PostageCost = 0;
    double Surcharge = 0;
    double Tax = 0;
    double TaxIncluded = 0;
    double CcSurcharge = 0;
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
    double PmtAmount = 0;
    CStringW PmtCurrency;
    CStringW PmtFailureReason;
    SHORT Existence = 0;
    QList<COrderCharge> Costs;
    QList<COrderCharge> Surcharges;
    QList<COrderTax> Taxes;
    QList<COrderItem> Items;
    CObjectID PreOrderSetID;
};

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
};

// The pre-order of one object for one customer and pre-order set: pre-order item key to the
// item's order code, in item-key order.
using CPreOrder = QMap<CObjectID, COrderCode>;
// Every pre-order of one object, by (pre-order set id, customer key).
using CPreOrders = QMap<QPair<CObjectID, CStringW>, CPreOrder>;
