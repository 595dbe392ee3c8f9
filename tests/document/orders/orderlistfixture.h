/*
 * Gives one sample order twice, as hex text and as objects, and the two must be kept in step.
 * Parts constants are chained with + into a layout, listOf puts the list schema and count in
 * front, and join turns the text into bytes. sampleOrder builds the same order in memory, and
 * written runs the real writer on it so the results can be compared byte by byte. A changed value
 * needs the same change on the other side.
 */
#pragma once

// Stored order lists built by hand, part by part, for every schema the reader accepts, and
// the orders they hold. Each part has a label so a test can replace one part (a nested
// schema word, an amount) and keep the rest.

#include "document/orders/order.h"
#include "foundation/archive.h"

#include "support/testsupport.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace ordertest {

// bytes is hex text, not raw bytes, and may hold several fields. A replacement reaches each part
// with the given label, so parts that tests change one at a time, such as the schemas of the two
// components, need different labels.
struct Part {
    const char* label;
    std::string bytes;
};
using Parts = std::vector<Part>;

// The bytes of the parts, with the parts of one label replaced.
inline QByteArray join(const Parts& parts, const char* label = nullptr, const std::string& replacement = {})
{
    // The space keeps the hex pairs of neighbouring parts apart. An empty replacement removes the
    // part, and a label that matches nothing leaves the bytes as they were without any error.
    std::string text;
    for (const Part& part : parts)
        text += (label && std::string(part.label) == label ? replacement : part.bytes) + " ";
    return testsupport::hex(text.c_str());
}

// The left side is taken by value, so chaining constants does not change them.
inline Parts operator+(Parts a, const Parts& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// f64 values of the sample, little-endian.
const std::string k12_5 = "00 00 00 00 00 00 29 40";
// The values are sums of powers of two and so exact in a double; they can be compared byte by byte
// without rounding.
const std::string k1_5 = "00 00 00 00 00 00 F8 3F";
const std::string k2 = "00 00 00 00 00 00 00 40";
const std::string k0_5 = "00 00 00 00 00 00 E0 3F";
const std::string k4 = "00 00 00 00 00 00 10 40";
const std::string k0_25 = "00 00 00 00 00 00 D0 3F";
const std::string k3 = "00 00 00 00 00 00 08 40";
const std::string k1 = "00 00 00 00 00 00 F0 3F";
const std::string k0_75 = "00 00 00 00 00 00 E8 3F";
const std::string k20_25 = "00 00 00 00 00 40 34 40";
const std::string k19 = "00 00 00 00 00 00 33 40";
const std::string k7_5 = "00 00 00 00 00 00 1E 40";
const std::string k9_5 = "00 00 00 00 00 00 23 40";
const std::string kDay = "00 00 00 00 78 25 E6 40"; // 45355.75: 4 March 2024, 18:00

// The parts of the sample order, in stored order.
const Parts kHead = {{"source", "01 00 00 00"}, {"created", kDay}, {"order key", "02 4F 31"}, {"customer key", "02 43 31"}};
// Texts are a length byte and then the characters: 2, e, n.
const Parts kLanguage = {{"language", "02 65 6E"}};
const Parts kProductsDiscount = {{"products cost", k12_5}, {"discount", k1_5}};
const Parts kOptionsDeductions = {{"options cost", k2}, {"deductions", k0_5}};
const Parts kPostage = {{"postage", k4}};
const Parts kSurcharge = {{"surcharge", k0_25}};
const Parts kTax = {{"tax", k3}};
const Parts kTaxIncluded = {{"tax included", k1}};
const Parts kCcSurcharge = {{"card surcharge", k0_75}};
// The reserved bytes match no field of sampleOrder, but without them the texts that follow would
// be read four bytes off.
const Parts kCurrency = {{"currency", "03 45 55 52"}, {"reserved", "00 00 00 00"}};
const Parts kNames = {{"first and last name", "03 41 6E 6E 03 4C 65 65"}};
// Six texts from address to country code. Each has its own letter, so two fields read in the wrong
// order show up.
const Parts kAddress = {{"address", "01 41 01 42 01 43 01 44 01 45 01 46"}};
const Parts kDelivery = {{"delivery", "01 47"}};
const Parts kEmail = {{"email", "03 61 40 62"}}; // a@b
const Parts kNotes = {{"notes", "01 4E"}};
// Version 1 keeps five texts and two words that nothing reads any more, then the card surcharge.
const Parts kVersion1Middle = {{"version 1 texts", "01 78 01 78 07 00 08 00 01 78 01 78 01 78"}, {"card surcharge", k0_75}};
const Parts kPaid = {{"paid", "01 00"}};
// Length 16, then twelve asterisks and the last four digits.
const std::string kMaskedCard = "10 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 31 32 33 34"; // ************1234
const Parts kPayment = {{"payment texts", "01 4D 01 52 01 56"}, {"card number", kMaskedCard}};
const Parts kVersion1Payment = {{"version 1 text", "01 78"}};
const Parts kPaymentTail = {{"payment amount", k20_25}, {"payment currency and failure", "03 45 55 52 00"}};
const Parts kPreOrderSet = {{"pre-order set", "00 01 02 53 31"}};
// Existence 1 would keep the order out of the written list, and 0 would not need a schema as high
// as 0x0A00.
const Parts kExistence = {{"existence", "02 00"}};
const Parts kCosts = {{"cost count", "01 00 00 00"}, {"cost schema", "00 01"}, {"cost", "02 43 4F " + k9_5}};
const Parts kSurchargesTaxes = {{"surcharge count", "01 00 00 00"},
                                {"surcharge schema", "00 01"},
                                {"surcharge entry", "02 53 55 " + k0_5},
                                {"tax count", "01 00 00 00"},
                                {"tax schema", "00 01"},
                                {"tax entry", "03 56 41 54 " + k19 + " " + k12_5 + " " + k3}};

// The item: its head, its components in one of the two forms, then its tail.
const Parts kItemHead = {{"item count", "01 00 00 00"},
                         {"pre-order id", "00 01 02 50 31"},
                         {"item key", "02 49 31"},
                         {"target kind", "00 00"},
                         {"item texts", "02 54 31 01 4B 02 50 43 02 50 4E 01 51 02 50 4F"},
                         {"item copies", "02 00 00 00"},
                         {"item cost", k7_5}};
const std::string kImage = "01 00 00 00 02 49 4D 02 42 47"; // 1, IM, BG
// The last number is low byte first: 2C 01 is 0x012C, which is 300.
const std::string kComponent = "02 50 4B 00 02 54 43 01 00 00 00 2C 01 00 00"; // PK, "", TC, 1, 300
// Two components, the first with one image, the second (PK2, 2 copies) with none.
const Parts kComponentsWithImages = {{"component count", "02 00 00 00"},
                                     {"component schema", "00 01"},
                                     {"component", kComponent},
                                     {"component image count", "01 00 00 00"},
                                     {"component image schema", "00 01"},
                                     {"component image", kImage},
                                     {"second component schema", "00 01"},
                                     {"second component", "03 50 4B 32 00 00 02 00 00 00 00 00 00 00 00 00 00 00"}};
// One component; the item's one image list is its list.
const Parts kComponentsSharingImages = {{"component count", "01 00 00 00"},
                                        {"component schema", "00 01"},
                                        {"component", kComponent},
                                        {"item image count", "01 00 00 00"},
                                        {"item image schema", "00 01"},
                                        {"item image", kImage}};
// The contact follows just because its flag is 1, and the names in the identification belong to
// type 2. Tests that replace either must drop the bytes that depend on it.
const Parts kItemTail = {{"text count", "01 00 00 00"},
                         {"text schema", "00 01"},
                         {"text", "01 61 01 62"},
                         {"identify status", "FF FF"},
                         {"contact flag", "01 00"},
                         {"contact schema", "00 01"},
                         {"contact", "02 43 4E 00 00 02 4E 4F"},
                         {"identification schema", "00 01"},
                         {"identification", "02 00 03 4C 65 65 03 41 6E 6E 00 00 00"}};

// The count is fixed at 1, so order must hold the parts of exactly one order. The schema is text
// with the low byte first, 01 0B for 0x0B01.
inline Parts listOf(const char* schema, const Parts& order)
{
    return Parts{{"list schema", schema}, {"order count", "01 00 00 00"}} + order;
}

// The sample order as every schema up to 0x0B01 stores it.
inline Parts fullOrder()
{
    return kHead + kLanguage + kProductsDiscount + kOptionsDeductions + kPostage + kSurcharge + kTax + kTaxIncluded
        + kCcSurcharge + kCurrency + kNames + kAddress + kDelivery + kEmail + kNotes + kPaid + kPayment
        + kPaymentTail + kPreOrderSet + kExistence + kCosts + kSurchargesTaxes + kItemHead
        + kComponentsWithImages + kItemTail;
}

// The sample order in memory: what the full form reads as.
inline COrder sampleOrder()
{
    // The stored time carries no zone and is read as UTC, so the sample has to be UTC as well. The
    // order date is null because it is not stored.
    COrder order(1, QDateTime(QDate(2024, 3, 4), QTime(18, 0), Qt::UTC), QDate(), u"O1", u"C1", COrderObject());
    order.Language = u"en";
    order.ProductsCost = COleCurrency(12, 5000);
    order.Discount = COleCurrency(1, 5000);
    order.OptionsCost = COleCurrency(2, 0);
    order.Deductions = COleCurrency(0, 5000);
    order.PostageCost = COleCurrency(4, 0);
    order.Surcharge = COleCurrency(0, 2500);
    order.Tax = COleCurrency(3, 0);
    order.TaxIncluded = COleCurrency(1, 0);
    order.CcSurcharge = COleCurrency(0, 7500);
    order.Currency = u"EUR";
    order.Firstname = u"Ann";
    order.Lastname = u"Lee";
    order.Address = u"A";
    order.City = u"B";
    order.State = u"C";
    order.Postal = u"D";
    order.Country = u"E";
    order.CountryCode = u"F";
    order.DeliveryOptionCode = u"G";
    order.Email = u"a@b";
    order.Notes = u"N";
    order.Paid = 1;
    order.PmtMethod = u"M";
    order.PmtReference = u"R";
    order.PmtCcType = u"V";
    // The full number here, though the parts hold the masked one: adding the order to a list masks
    // it, and the written bytes then match.
    order.PmtCcNumber = u"4111 1111 1111 1234";
    order.PmtAmount = COleCurrency(20, 2500);
    order.PmtCurrency = u"EUR";
    order.PreOrderSetID = CObjectID(u"S1");
    order.Existence = 2;
    order.Costs = {COrderCharge{u"CO", COleCurrency(9, 5000)}};
    order.Surcharges = {COrderCharge{u"SU", COleCurrency(0, 5000)}};
    order.Taxes = {COrderTax{u"VAT", 19.0, COleCurrency(12, 5000), COleCurrency(3, 0)}};

    COrderItem item(u"I1", u"O1", COrderItem::TargetSubject, u"T1", u"K", u"PC", u"PN", u"Q", u"PO", 2,
                    COleCurrency(7, 5000), CObjectID(u"P1"));
    COrderComponent first;
    first.ProductKey = u"PK";
    first.TemplateCode = u"TC";
    first.Copies = 1;
    first.DigitalDPI = 300;
    first.Images = {COrderComponentImage{1, u"IM", u"BG"}};
    // Has no images, unlike the first, so the item needs an image list per component and at least
    // schema 0x0700.
    COrderComponent second;
    second.ProductKey = u"PK2";
    second.Copies = 2;
    item.Components = {first, second};
    item.Texts[u"a"] = u"b";
    item.ContactName = u"CN";
    item.ContactNotes = u"NO";
    item.Identification = std::make_shared<COrderItemIdentifiySubject>(u"Lee", u"Ann", u"", u"", u"");
    order.Items = {item};
    return order;
}

inline QByteArray written(CJobOrders& orders)
{
    ArchiveMemory ar(256);
    ar << orders;
    // Copies the bytes, since the archive and its buffer are gone after the return.
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

inline QByteArray written(const QList<COrder>& list)
{
    // Goes through Add, so the orders are sorted and their card numbers masked before they are
    // written.
    CJobOrders orders;
    for (const COrder& order : list)
        orders.Add(order);
    return written(orders);
}

} // namespace ordertest
