/*
 * Holds the orders of a job and converts them to and from a versioned binary form. Writing goes
 * from CJobOrders through writeOrder and writeItem to small writers for amounts, images, charges
 * and identification; reading runs the mirrored readers, so each pair must keep the same field
 * order and the same schema tests. One schema word, chosen from the content of the whole list,
 * decides which optional fields are present. CJobOrders shares one sorted flag between its order
 * list and its item index: changes clear the flag, and look-ups that need the order sort again
 * first.
 */
#include "document/orders/order.h"

#include "foundation/archive.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

// Schema words of the order list. Each minor step adds fields; 0x0B01 adds the e-mail.
const WORD kListFirstNames = 0x0200; // below: major version 1
const WORD kListCardSurcharge = 0x0300;
const WORD kListDelivery = 0x0400;
const WORD kListItems = 0x0500;
const WORD kListPreOrderSet = 0x0600;
const WORD kListComponentImages = 0x0700;
const WORD kListOptionsCost = 0x0800;
const WORD kListLanguage = 0x0900;
const WORD kListExistence = 0x0A00;
const WORD kListCosts = 0x0B00;
// The highest step. The tests in the readers and writers are plain comparisons, so a newer step
// needs a larger value; it must also be let through by acceptedListSchema and be tested first in
// OrderListSchema.
const WORD kListEmail = 0x0B01;

// Every record nested in an order.
const WORD kEntrySchema = 0x0100;

// The checks of the stored form name their own line, the same in every build, so that a
// failure report points at the record that was wrong.
const char kSourceName[] = "order.cpp";
enum CheckLine : int {
    ListLine = 749,
    CostLine = 830,
    SurchargeLine = 846,
    TaxLine = 860,
    ComponentLine = 900,
    ComponentImageLine = 915,
    ItemImageLine = 937,
    TextLine = 955,
    ContactLine = 970,
    IdentificationLine = 979,
};

// Accepts every 0x01xx word, the exact word 0x0B01, and the steps from 0x0200 to 0x0B00 whose low
// byte is zero. So 0x0105 and 0x0700 pass, while 0x0701, 0x0B02 and 0x0C00 are refused: their
// layout is not known here, and a wrong guess would shift every field that follows.
bool acceptedListSchema(WORD schema)
{
    if (schema >> 8 == 0x01)
        return true;
    if (schema == kListEmail)
        return true;
    return (schema & 0xFF) == 0 && schema >= kListFirstNames && schema <= kListCosts;
}

// The schema word is consumed even though it has only one accepted value. It lets a reader that
// has lost its place stop at the next entry instead of taking other bytes for fields.
void readEntrySchema(Archive& ar, CheckLine line)
{
    if (ar.ReadSchema() != kEntrySchema)
        throw Archive::BadSchema(kSourceName, line);
}

// u32 count | per entry: schema 0x0100, then what write puts
template <typename Entries, typename Write>
void writeEntries(Archive& ar, const Entries& entries, Write write)
{
    ar << DWORD(entries.size());
    for (const auto& entry : entries) {
        ar.WriteSchema(kEntrySchema);
        write(entry);
    }
}

// What writeEntries wrote: read takes one entry, after its schema is checked.
template <typename Read>
void readEntries(Archive& ar, CheckLine line, Read read)
{
    DWORD count = 0;
    ar >> count;
    // The entries are taken one at a time and nothing is reserved from the count, so a wrong count
    // costs no memory up front. An exception from the schema check or from read leaves the loop at
    // once.
    for (DWORD i = 0; i < count; ++i) {
        readEntrySchema(ar, line);
        read();
    }
}

// ---- amounts and dates ------------------------------------------------------------------

// A stored amount is amount / 10 000 as a double; not-valid amounts are stored as NaN so
// that they read back as not valid instead of as a number.
double storedAmount(const COleCurrency& amount)
{
    if (amount.GetStatus() != COleCurrency::valid)
        return std::numeric_limits<double>::quiet_NaN();
    // The currency holds ten-thousandths in a 64-bit integer: 12.34 is 123400 here and is stored
    // as 12.34. Up to 2^53 the conversion to double is exact, so the division is the only step
    // that rounds. Above that the conversion itself could round first, which is why the division
    // is then done in long double.
    const LONGLONG value = amount.m_cur.int64;
    const LONGLONG exact = LONGLONG(1) << 53; // every integer up to here is a double
    if (value >= -exact && value <= exact)
        return double(value) / 10000.0;
    return double(static_cast<long double>(value) / 10000.0L);
}

// The exact nearest ten-thousandth of a stored double (ties to even), so that writing what
// was read gives the same double again. NaN, infinities and amounts beyond the 64-bit range
// are not valid.
COleCurrency amountOfStored(double stored)
{
    COleCurrency amount;
    if (!std::isfinite(stored)) {
        amount.SetStatus(COleCurrency::invalid);
        return amount;
    }
    // Covers negative zero as well, which compares equal to 0; both give the default amount.
    if (stored == 0)
        return amount;
    using u128 = unsigned __int128;
    int exponent = 0;
    // Splits the double into a whole 53-bit number and a power of two, with no loss: frexp gives a
    // fraction from 0.5 up to but below 1, and ldexp by 53 makes it an integer. Multiplying that
    // by 10000 in 128 bits is exact too, so the only rounding is the one done by hand below.
    const double fraction = std::frexp(std::fabs(stored), &exponent);
    const u128 scaled = u128(ULONGLONG(std::ldexp(fraction, 53))) * 10000u; // below 2^67
    exponent -= 53;
    const u128 limit = u128(1) << 63; // the magnitude of the smallest amount
    u128 magnitude = 0;
    if (exponent >= 0) {
        // The limit is shifted down instead of shifting the value up, so the test itself cannot
        // overflow. The first half of the condition keeps the shift count small enough to be
        // defined and must stay in front.
        if (exponent > 63 || scaled > (limit >> exponent)) {
            amount.SetStatus(COleCurrency::invalid);
            return amount;
        }
        magnitude = scaled << exponent;
    } else if (-exponent < 68) {
        const int shift = -exponent;
        magnitude = scaled >> shift;
        const u128 rest = scaled - (magnitude << shift);
        const u128 half = u128(1) << (shift - 1);
        // Rounds up above half, and at exactly half only when the result is odd. The stored value
        // 0.03125 is 312.5 ten-thousandths and becomes 312; 0.09375 is 937.5 and becomes 938.
        if (rest > half || (rest == half && (magnitude & 1)))
            ++magnitude;
    }
    const bool negative = stored < 0;
    // The range is not symmetric: a magnitude of 2^63 is allowed for a negative amount only.
    // Rounding may have raised the magnitude, so the test has to come after it.
    if (magnitude > limit || (!negative && magnitude == limit)) {
        amount.SetStatus(COleCurrency::invalid);
        return amount;
    }
    // The negation is done unsigned because 2^63 has no positive LONGLONG; 0 minus 2^63 wraps to
    // the bit pattern of the smallest amount.
    amount.m_cur.int64 = negative ? LONGLONG(0 - ULONGLONG(magnitude)) : LONGLONG(magnitude);
    return amount;
}

Archive& writeAmount(Archive& ar, const COleCurrency& amount)
{
    return ar << storedAmount(amount);
}

// The field is consumed whatever it holds. A stored NaN gives an amount with invalid status and
// throws nothing, so one bad amount does not stop the reading of an order.
COleCurrency readAmount(Archive& ar)
{
    double stored = 0;
    ar >> stored;
    return amountOfStored(stored);
}

// A creation time that is no OLE date is stored as day 0, which reads back as a date.
double storedCreated(const QDateTime& created)
{
    // Day 0 of an OLE date is midnight on 30 December 1899, so an order without a usable creation
    // time comes back with that date and not with an empty one.
    const COleDateTime date(created);
    return date.GetStatus() == COleDateTime::valid ? date.m_dt : 0.0;
}

// An OLE date carries no time zone, so UTC is named explicitly here. A number outside the range of
// OLE dates gives a null QDateTime instead of an error.
QDateTime createdOfStored(double stored)
{
    const COleDateTime date(stored);
    if (date.GetStatus() != COleDateTime::valid)
        return QDateTime();
    return date.ToQDateTime(Qt::UTC);
}

bool isNonZero(const COleCurrency& amount)
{
    return amount != COleCurrency();
}

// ---- nested records ---------------------------------------------------------------------

// schema 0x0100 | i16 type | the type's texts (folder 4, subject 5, family 5) | else none
void writeIdentification(Archive& ar, const COrderItemIdentifiyObject* identification)
{
    ar.WriteSchema(kEntrySchema);
    // The class is found by dynamic_cast, and a null pointer fails all three casts, so it ends in
    // the last branch and is stored as the none type. The texts go out in the order in which
    // readIdentification passes them to the constructors.
    if (auto subject = dynamic_cast<const COrderItemIdentifiySubject*>(identification)) {
        ar << SHORT(COrderItemIdentifiySubject::Type) << subject->GetLastname() << subject->GetFirstname()
           << subject->GetID() << subject->GetFolder() << subject->GetExtra();
    } else if (auto family = dynamic_cast<const COrderItemIdentifiyFamily*>(identification)) {
        ar << SHORT(COrderItemIdentifiyFamily::Type) << family->GetName() << family->GetMembers()
           << family->GetID() << family->GetFolder() << family->GetExtra();
    } else if (auto folder = dynamic_cast<const COrderItemIdentifiyFolder*>(identification)) {
        ar << SHORT(COrderItemIdentifiyFolder::Type) << folder->GetName() << folder->GetID()
           << folder->GetFolder() << folder->GetExtra();
    } else {
        ar << SHORT(COrderItemIdentifiyNone::Type);
    }
}

std::shared_ptr<const COrderItemIdentifiyObject> readIdentification(Archive& ar)
{
    readEntrySchema(ar, IdentificationLine);
    SHORT type = 0;
    ar >> type;
    CStringW a, b, c, d, e;
    // The Type constants are the values in the file, so changing one would make stored
    // identifications read as another kind. The null result for none is turned back into an object
    // by COrderItem::GetIdentification.
    switch (type) {
    case COrderItemIdentifiySubject::Type:
        ar >> a >> b >> c >> d >> e;
        return std::make_shared<COrderItemIdentifiySubject>(a, b, c, d, e);
    case COrderItemIdentifiyFamily::Type:
        ar >> a >> b >> c >> d >> e;
        return std::make_shared<COrderItemIdentifiyFamily>(a, b, c, d, e);
    case COrderItemIdentifiyFolder::Type:
        ar >> a >> b >> c >> d;
        return std::make_shared<COrderItemIdentifiyFolder>(a, b, c, d);
    default:
        return nullptr; // no identification, and nothing stored behind the type
    }
}

// u32 count | per image: schema 0x0100, i32 Sequence, ImageKey, BackgroundKey
void writeImages(Archive& ar, const QList<COrderComponentImage>& images)
{
    writeEntries(ar, images, [&ar](const COrderComponentImage& image) {
        ar << image.Sequence << image.ImageKey << image.BackgroundKey;
    });
}

// The caller passes the line because this layout occurs in two places: inside a component from
// 0x0700 on, and once per item before that. The report then tells which of the two lists was
// broken.
QList<COrderComponentImage> readImages(Archive& ar, CheckLine line)
{
    QList<COrderComponentImage> images;
    readEntries(ar, line, [&] {
        COrderComponentImage image;
        ar >> image.Sequence >> image.ImageKey >> image.BackgroundKey;
        images.append(image);
    });
    return images;
}

// u32 count | per charge: schema 0x0100, Code, f64 Amount
void writeCharges(Archive& ar, const QList<COrderCharge>& charges)
{
    writeEntries(ar, charges, [&ar](const COrderCharge& charge) {
        ar << charge.Code;
        writeAmount(ar, charge.Amount);
    });
}

QList<COrderCharge> readCharges(Archive& ar, CheckLine line)
{
    QList<COrderCharge> charges;
    readEntries(ar, line, [&] {
        COrderCharge charge;
        ar >> charge.Code;
        charge.Amount = readAmount(ar);
        charges.append(charge);
    });
    return charges;
}

// PreOrderID | OrderItemKey | i16 target kind | target key, PackageKey, code, name,
// PackageQualifier, PackageOptions | i32 Copies | f64 Cost | u32 components, each: schema,
// ProductKey, ProductOptions, TemplateCode, i32 Copies, i32 DigitalDPI, 0x0700+: images |
// below 0x0700: the one image list of all components | u32 texts, each: schema, name,
// value | i16 identify status | u16 contact flag, if set: schema, name, phone, e-mail,
// notes | identification
void writeItem(Archive& ar, const COrderItem& item, WORD schema)
{
    // The order key is not written with the item; readItem gets it from the order around it. The
    // target kind is narrowed to 16 signed bits, so only values from -32768 to 32767 come back
    // unchanged, and the same holds for the identify status below.
    ar << item.PreOrderID << item.OrderItemKey << SHORT(item.TargetKind);
    ar << item.TargetKey << item.PackageKey << item.PackageCode << item.PackageName << item.PackageQualifier
       << item.PackageOptions;
    ar << item.Copies;
    writeAmount(ar, item.Cost);
    // A component's ProductCode and ProductDescription have no place in the stored form, so they
    // are empty after reading.
    writeEntries(ar, item.Components, [&](const COrderComponent& component) {
        ar << component.ProductKey << component.ProductOptions << component.TemplateCode << component.Copies
           << component.DigitalDPI;
        if (schema >= kListComponentImages)
            writeImages(ar, component.Images);
    });
    // One list for all components loses nothing here: OrderListSchema picks at least 0x0700 as
    // soon as the components of any item differ in their images, so below that step they all
    // agree.
    if (schema < kListComponentImages)
        writeImages(ar, item.GetCommonImages());
    writeEntries(ar, item.Texts, [&ar](const auto& text) { ar << text.first << text.second; });
    ar << SHORT(item.IdentifyStatus);
    if (item.HasContact()) {
        ar << WORD(1);
        ar.WriteSchema(kEntrySchema);
        ar << item.ContactName << item.ContactPhone << item.ContactEmail << item.ContactNotes;
    } else {
        // The flag word is written in both cases, because the reader decides by it whether a
        // schema word and four texts follow.
        ar << WORD(0);
    }
    writeIdentification(ar, item.Identification.get());
}

COrderItem readItem(Archive& ar, WORD schema, const CStringW& orderKey)
{
    COrderItem item;
    item.OrderKey = orderKey;
    SHORT targetKind = 0;
    ar >> item.PreOrderID >> item.OrderItemKey >> targetKind;
    item.TargetKind = targetKind;
    ar >> item.TargetKey >> item.PackageKey >> item.PackageCode >> item.PackageName >> item.PackageQualifier
        >> item.PackageOptions;
    ar >> item.Copies;
    item.Cost = readAmount(ar);
    readEntries(ar, ComponentLine, [&] {
        COrderComponent component;
        ar >> component.ProductKey >> component.ProductOptions >> component.TemplateCode >> component.Copies
            >> component.DigitalDPI;
        if (schema >= kListComponentImages)
            component.Images = readImages(ar, ComponentImageLine);
        item.Components.append(component);
    });
    // The image list comes after the components in the older layout, and it has to be handed out
    // after they are read: SetImagesOfAllComponents only reaches components that already exist.
    // For an item without components the list is read and dropped.
    if (schema < kListComponentImages)
        item.SetImagesOfAllComponents(readImages(ar, ItemImageLine));
    readEntries(ar, TextLine, [&] {
        CStringW name, value;
        ar >> name >> value;
        item.Texts.emplace(std::move(name), std::move(value)); // the first of a name wins
    });
    SHORT identifyStatus = 0;
    ar >> identifyStatus;
    item.IdentifyStatus = identifyStatus;
    WORD contact = 0;
    ar >> contact;
    if (contact != 0) {
        readEntrySchema(ar, ContactLine);
        ar >> item.ContactName >> item.ContactPhone >> item.ContactEmail >> item.ContactNotes;
    }
    item.Identification = readIdentification(ar);
    return item;
}

// i32 Source | f64 OrderCreated | OrderKey | CustomerKey | 0x0900+: Language | f64
// ProductsCost, Discount | 0x0800+: f64 OptionsCost, Deductions | f64 PostageCost |
// 0x0900+: f64 Surcharge | f64 Tax | 0x0900+: f64 TaxIncluded | 0x0300+: f64 CcSurcharge |
// Currency | u32 0 | 0x0200+: Firstname, Lastname | Address, City, State, Postal, Country,
// CountryCode | 0x0400+: DeliveryOptionCode | 0x0B01: Email | Notes | 1.x: text, text, u16,
// u16, text, text, text, f64 CcSurcharge | u16 Paid | PmtMethod, PmtReference, PmtCcType,
// PmtCcNumber | 1.x: text | f64 PmtAmount | PmtCurrency, PmtFailureReason | 0x0600+:
// PreOrderSetID | 0x0A00+: i16 Existence | 0x0B00+: costs | 0x0900+: surcharges, taxes |
// 0x0500+: items
void writeOrder(Archive& ar, const COrder& order, WORD schema)
{
    // The schema must be the one chosen by OrderListSchema for the whole list. A field that
    // belongs to a higher step is skipped without notice, so a lower schema would lose data.
    ar << order.Source << storedCreated(order.OrderCreated) << order.OrderKey << order.CustomerKey;
    if (schema >= kListLanguage)
        ar << order.Language;
    writeAmount(ar, order.ProductsCost);
    writeAmount(ar, order.Discount);
    if (schema >= kListOptionsCost) {
        writeAmount(ar, order.OptionsCost);
        writeAmount(ar, order.Deductions);
    }
    writeAmount(ar, order.PostageCost);
    if (schema >= kListLanguage)
        writeAmount(ar, order.Surcharge);
    writeAmount(ar, order.Tax);
    if (schema >= kListLanguage)
        writeAmount(ar, order.TaxIncluded);
    writeAmount(ar, order.CcSurcharge); // the writer never goes below 0x0500
    // The zero word is a reserved place that every schema has; readOrder reads it and ignores its
    // value. It must stay, or all later fields would shift by four bytes.
    ar << order.Currency << DWORD(0);
    ar << order.Firstname << order.Lastname;
    ar << order.Address << order.City << order.State << order.Postal << order.Country << order.CountryCode;
    // Written without a schema test, like the names above and the items below, since the lowest
    // schema the writer uses is 0x0500 and already includes them.
    ar << order.DeliveryOptionCode;
    if (schema >= kListEmail)
        ar << order.Email;
    ar << order.Notes;
    ar << order.Paid;
    // The number is masked again on the way out, which covers one that was set on an order after
    // Add. Masking a masked number changes nothing, so the repetition does no harm.
    ar << order.PmtMethod << order.PmtReference << order.PmtCcType << MaskCardNumber(order.PmtCcNumber);
    writeAmount(ar, order.PmtAmount);
    ar << order.PmtCurrency << order.PmtFailureReason;
    if (schema >= kListPreOrderSet)
        ar << order.PreOrderSetID;
    if (schema >= kListExistence)
        ar << order.Existence;
    if (schema >= kListCosts)
        writeCharges(ar, order.Costs);
    if (schema >= kListLanguage) {
        writeCharges(ar, order.Surcharges);
        writeEntries(ar, order.Taxes, [&ar](const COrderTax& tax) {
            ar << tax.Type << tax.TaxRate;
            writeAmount(ar, tax.ExTaxAmount);
            writeAmount(ar, tax.TaxAmount);
        });
    }
    // Items carry no schema word of their own, unlike the other nested records, so the count and
    // loop are written out here instead of using writeEntries. The reader does the same.
    ar << DWORD(order.Items.size());
    for (const COrderItem& item : order.Items)
        writeItem(ar, item, schema);
}

COrder readOrder(Archive& ar, WORD schema)
{
    LONG source = 0;
    double created = 0;
    CStringW orderKey, customerKey;
    ar >> source >> created >> orderKey >> customerKey;
    // The order date and the object are not part of the stored form, so the order starts with a
    // null date and a default object.
    COrder order(source, createdOfStored(created), QDate(), orderKey, customerKey, COrderObject());
    if (schema >= kListLanguage)
        ar >> order.Language;
    order.ProductsCost = readAmount(ar);
    order.Discount = readAmount(ar);
    if (schema >= kListOptionsCost) {
        order.OptionsCost = readAmount(ar);
        order.Deductions = readAmount(ar);
    }
    order.PostageCost = readAmount(ar);
    if (schema >= kListLanguage)
        order.Surcharge = readAmount(ar);
    order.Tax = readAmount(ar);
    if (schema >= kListLanguage)
        order.TaxIncluded = readAmount(ar);
    // The card surcharge has two places. From 0x0300 on it stands here, in 1.x files it follows
    // the notes, and 0x0200 files have none, so there the member keeps its default.
    if (schema >= kListCardSurcharge)
        order.CcSurcharge = readAmount(ar);
    DWORD reserved = 0;
    ar >> order.Currency >> reserved;
    if (schema >= kListFirstNames)
        ar >> order.Firstname >> order.Lastname;
    ar >> order.Address >> order.City >> order.State >> order.Postal >> order.Country >> order.CountryCode;
    if (schema >= kListDelivery)
        ar >> order.DeliveryOptionCode;
    if (schema >= kListEmail)
        ar >> order.Email;
    ar >> order.Notes;
    // Texts and words found only in 1.x files. Their values are not kept, but each has to be read
    // in exactly this order and size to reach the card surcharge and the payment fields behind
    // them.
    if (schema < kListFirstNames) {
        CStringW ignoredText;
        WORD ignoredWord = 0;
        ar >> ignoredText >> ignoredText >> ignoredWord >> ignoredWord >> ignoredText >> ignoredText >> ignoredText;
        order.CcSurcharge = readAmount(ar);
    }
    ar >> order.Paid;
    ar >> order.PmtMethod >> order.PmtReference >> order.PmtCcType >> order.PmtCcNumber;
    // Masks at once, so that a full number found in a file does not stay in the order that is
    // returned.
    order.PmtCcNumber = MaskCardNumber(order.PmtCcNumber);
    if (schema < kListFirstNames) {
        CStringW ignored;
        ar >> ignored;
    }
    order.PmtAmount = readAmount(ar);
    ar >> order.PmtCurrency >> order.PmtFailureReason;
    if (schema >= kListPreOrderSet)
        ar >> order.PreOrderSetID;
    if (schema >= kListExistence)
        ar >> order.Existence;
    if (schema >= kListCosts)
        order.Costs = readCharges(ar, CostLine);
    if (schema >= kListLanguage) {
        order.Surcharges = readCharges(ar, SurchargeLine);
        readEntries(ar, TaxLine, [&] {
            COrderTax tax;
            ar >> tax.Type >> tax.TaxRate;
            tax.ExTaxAmount = readAmount(ar);
            tax.TaxAmount = readAmount(ar);
            order.Taxes.append(tax);
        });
    }
    // Files below 0x0500 hold no items at all, not even a count, so reading one here would take
    // the start of the next order for it.
    if (schema >= kListItems) {
        DWORD items = 0;
        ar >> items;
        for (DWORD i = 0; i < items; ++i)
            order.Items.append(readItem(ar, schema, order.OrderKey));
    }
    return order;
}

// Compares each component with the first, which is enough to prove that all are equal. Without
// components the loop does not run and first() is not called, so the answer is false. The order of
// the images counts as a difference as well.
bool componentImagesDiffer(const COrderItem& item)
{
    for (const COrderComponent& component : item.Components)
        if (component.Images != item.Components.first().Images)
            return true;
    return false;
}

template <class Test>
bool anyOrder(const QList<COrder>& orders, Test test)
{
    return std::any_of(orders.begin(), orders.end(), test);
}

bool sameStampDate(const COleDateTime& a, const COleDateTime& b)
{
    // Half a second expressed in days: 0.5 / 86400. OLE dates are floating-point days, so two
    // copies of the same time may differ slightly after a conversion.
    const double kHalfSecond = 5.787037037037037e-6;
    if (a.GetStatus() != b.GetStatus())
        return false;
    if (a.GetStatus() == COleDateTime::valid)
        return std::fabs((a - b).GetTotalDays()) < kHalfSecond;
    // Neither date is valid here and both have the same status: two null dates are the same, two
    // invalid ones are not.
    return a.GetStatus() == COleDateTime::null;
}

} // namespace

// ---- card numbers -----------------------------------------------------------------------

CStringW MaskCardNumber(const CStringW& number)
{
    // Keeps digits and mask characters and drops separators such as spaces and dashes, so the last
    // four are counted without them. "4111 1111 1111 1234" becomes twelve stars and "1234". Mask
    // letters turn into stars, even within the last four places, and an already masked number
    // comes out unchanged.
    CStringW kept;
    for (char16_t c : number) {
        if (QChar(c).isDigit() || c == u'*' || c == u'x' || c == u'X')
            kept.push_back(c);
    }
    // The smaller of the two lengths keeps the subtraction below from wrapping around when fewer
    // than four characters were kept.
    const std::size_t shown = std::min<std::size_t>(kept.size(), 4);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i < kept.size() - shown || !QChar(kept[i]).isDigit())
            kept[i] = u'*';
    }
    return kept;
}

// ---- records ----------------------------------------------------------------------------

bool operator<(const COrderComponentImage& a, const COrderComponentImage& b)
{
    // Compares all three fields, so only images that are equal in each of them count as duplicates
    // in the set of GetDistinctImages. Sequence comes first and therefore decides the order of its
    // result.
    if (a.Sequence != b.Sequence)
        return a.Sequence < b.Sequence;
    if (a.ImageKey != b.ImageKey)
        return a.ImageKey < b.ImageKey;
    return a.BackgroundKey < b.BackgroundKey;
}

bool operator==(const COrderComponent& a, const COrderComponent& b)
{
    return a.ProductKey == b.ProductKey && a.ProductCode == b.ProductCode
        && a.ProductDescription == b.ProductDescription && a.ProductOptions == b.ProductOptions
        && a.TemplateCode == b.TemplateCode && a.Images == b.Images && a.Copies == b.Copies
        && a.DigitalDPI == b.DigitalDPI;
}

// Names that differ only in letter case are equivalent, so "Name" and "NAME" are one key and the
// first one read is kept. If one name is the start of the other, the shorter sorts first. Folding
// works on single UTF-16 units and does not depend on the locale.
bool COrderTextNameLess::operator()(const CStringW& a, const CStringW& b) const
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = QChar(a[i]).toCaseFolded().unicode();
        const char16_t y = QChar(b[i]).toCaseFolded().unicode();
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

COrderItem::COrderItem(const CStringW& orderItemKey, const CStringW& orderKey, LONG targetKind,
                       const CStringW& targetKey, const CStringW& packageKey, const CStringW& packageCode,
                       const CStringW& packageName, const CStringW& packageQualifier,
                       const CStringW& packageOptions, LONG copies, const COleCurrency& cost,
                       const CObjectID& preOrderID)
    : OrderItemKey(orderItemKey),
      OrderKey(orderKey),
      TargetKind(targetKind),
      TargetKey(targetKey),
      PackageKey(packageKey),
      PackageCode(packageCode),
      PackageName(packageName),
      PackageQualifier(packageQualifier),
      PackageOptions(packageOptions),
      Copies(copies),
      Cost(cost),
      PreOrderID(preOrderID)
{
}

QList<COrderComponentImage> COrderItem::GetDistinctImages() const
{
    std::set<COrderComponentImage> distinct;
    for (const COrderComponent& component : Components)
        distinct.insert(component.Images.begin(), component.Images.end());
    return QList<COrderComponentImage>(distinct.begin(), distinct.end());
}

// An empty result can mean no components, components that differ, or components that all have no
// images; a caller that must tell these apart has to look at the components.
QList<COrderComponentImage> COrderItem::GetCommonImages() const
{
    if (Components.isEmpty() || componentImagesDiffer(*this))
        return QList<COrderComponentImage>();
    return Components.first().Images;
}

void COrderItem::SetImagesOfAllComponents(const QList<COrderComponentImage>& images)
{
    for (COrderComponent& component : Components)
        component.Images = images;
}

// Notes alone do not make a contact. writeItem stores the contact, notes included, only when the
// name, phone or e-mail is set.
bool COrderItem::HasContact() const
{
    return !ContactName.empty() || !ContactPhone.empty() || !ContactEmail.empty();
}

COrderItemIdentifyContact COrderItem::GetContact() const
{
    return COrderItemIdentifyContact(ContactName, ContactPhone, ContactEmail, ContactNotes);
}

// Always returns an object, so callers need no null test. The reference is bound to this item's
// identification or to the shared none object, and the first must not be used once the item has
// let go of it.
const COrderItemIdentifiyObject& COrderItem::GetIdentification() const
{
    if (Identification)
        return *Identification;
    return COrderItemIdentifiyNone::Shared();
}

bool operator==(const COrderItem& a, const COrderItem& b)
{
    return a.OrderItemKey == b.OrderItemKey && a.OrderKey == b.OrderKey && a.TargetKind == b.TargetKind
        && a.TargetKey == b.TargetKey && a.PackageKey == b.PackageKey && a.PackageCode == b.PackageCode
        && a.PackageName == b.PackageName && a.PackageQualifier == b.PackageQualifier
        && a.PackageOptions == b.PackageOptions && a.Copies == b.Copies && a.Cost == b.Cost
        && a.PreOrderID == b.PreOrderID && a.IdentifyStatus == b.IdentifyStatus
        && a.Components == b.Components && a.Texts == b.Texts && a.HasContact() == b.HasContact()
        && a.Identification == b.Identification;
}

COrder::COrder(LONG source, const QDateTime& created, const QDate& orderDate, const CStringW& orderKey,
               const CStringW& customerKey, const COrderObject& object)
    : Source(source),
      OrderCreated(created),
      OrderDate(orderDate),
      OrderKey(orderKey),
      Object(object),
      CustomerKey(customerKey)
{
}

COrder::COrder(int sourceGroup, int sourceVariant, const QDateTime& created, const QDate& orderDate,
               const CStringW& orderKey, const CStringW& customerKey, const COrderObject& object)
    : COrder(SourceOf(sourceGroup, sourceVariant), created, orderDate, orderKey, customerKey, object)
{
}

// Numbers the pairs of group and variant without gaps: group 1 gives 1 and 2, group 2 gives 3 and
// 4. Group 0 is always 0, whatever the variant. The variant has to be 1 or 2: variant 3 of group 1
// would give 3, which reads back as group 2, variant 1.
LONG COrder::SourceOf(int group, int variant)
{
    if (group == 0)
        return 0;
    return LONG(LONGLONG(variant) + 2 * LONGLONG(group) - 2);
}

// Wide arithmetic: a source read from a file may be any 32-bit value.
int COrder::GetSourceGroup() const
{
    if (Source == 0)
        return 0;
    // The inverse of SourceOf: for 4 the group is 3 / 2 + 1 = 2, and the variant is 3 % 2 + 1 = 2.
    // Subtracting in 64 bits keeps the smallest 32-bit source from overflowing.
    return int((LONGLONG(Source) - 1) / 2 + 1);
}

int COrder::GetSourceVariant() const
{
    if (Source == 0)
        return 1;
    return int((LONGLONG(Source) - 1) % 2 + 1);
}

// Discount and Deductions are stored as positive amounts and subtracted here. Surcharge and
// TaxIncluded do not enter the sum.
COleCurrency COrder::GetTotal() const
{
    return OptionsCost + ProductsCost - Discount - Deductions + PostageCost + Tax + CcSurcharge;
}

// The result follows the order of the items and is not made unique: an ID that two items share
// appears twice. Items without an ID are skipped, so positions do not match those in Items.
QList<CObjectID> COrder::GetPreOrderIDs() const
{
    QList<CObjectID> ids;
    for (const COrderItem& item : Items)
        if (!item.PreOrderID.IsEmpty())
            ids.append(item.PreOrderID);
    return ids;
}

bool operator==(const COrder& a, const COrder& b)
{
    return a.OrderKey == b.OrderKey && a.Object == b.Object && a.CustomerKey == b.CustomerKey
        && a.Language == b.Language && a.ProductsCost == b.ProductsCost && a.OptionsCost == b.OptionsCost
        && a.Discount == b.Discount && a.Deductions == b.Deductions && a.PostageCost == b.PostageCost
        && a.Surcharge == b.Surcharge && a.Tax == b.Tax && a.TaxIncluded == b.TaxIncluded
        && a.CcSurcharge == b.CcSurcharge && a.Currency == b.Currency && a.Firstname == b.Firstname
        && a.Lastname == b.Lastname && a.Address == b.Address && a.City == b.City && a.State == b.State
        && a.Postal == b.Postal && a.Country == b.Country && a.CountryCode == b.CountryCode
        && a.DeliveryOptionCode == b.DeliveryOptionCode && a.Email == b.Email && a.Notes == b.Notes
        && a.Paid == b.Paid && a.PmtMethod == b.PmtMethod && a.PmtReference == b.PmtReference
        && a.PmtCcType == b.PmtCcType && a.PmtCcNumber == b.PmtCcNumber && a.PmtAmount == b.PmtAmount
        && a.PmtCurrency == b.PmtCurrency && a.PmtFailureReason == b.PmtFailureReason
        && a.Existence == b.Existence && a.PreOrderSetID == b.PreOrderSetID && a.Items == b.Items;
}

bool operator==(const CRetouch& a, const CRetouch& b)
{
    return a.RetouchID == b.RetouchID && a.OrderKey == b.OrderKey && a.ProductKey == b.ProductKey
        && a.Status == b.Status && a.Object == b.Object && a.Locked.By == b.Locked.By
        && a.Completed.By == b.Completed.By && sameStampDate(a.RetouchDate, b.RetouchDate)
        && sameStampDate(a.Locked.At, b.Locked.At) && sameStampDate(a.Completed.At, b.Completed.At);
}

// ---- the order list ---------------------------------------------------------------------

void CJobOrders::Add(const COrder& order)
{
    m_orders.append(order);
    COrder& added = m_orders.last();
    // Masks the copy in the list, not the caller's order, so a full card number does not enter the
    // list by this way. Clearing the flag makes the next look-up sort and rebuild the item index.
    added.PmtCcNumber = MaskCardNumber(added.PmtCcNumber);
    m_sorted = false;
}

// The index counts in sorted order and must be in range. Sorting here may move orders, so
// positions noted before an Add may name other orders now, and the returned reference holds only
// until the list changes.
const COrder& CJobOrders::GetAt(int index)
{
    Sort();
    return m_orders.at(index);
}

const COrder& CJobOrders::GetOrder(const CStringW& orderKey) const
{
    // A const method cannot sort, so an unsorted list is searched from the front and only a sorted
    // one by halves. An unknown key gives a shared empty order, which lives as long as the
    // program, so the reference stays usable.
    static const COrder none;
    if (m_sorted) {
        const int index = FindSorted(orderKey);
        return index < 0 ? none : m_orders.at(index);
    }
    for (const COrder& order : m_orders)
        if (order.OrderKey == orderKey)
            return order;
    return none;
}

int CJobOrders::IndexOf(const CStringW& orderKey)
{
    Sort();
    return FindSorted(orderKey);
}

// Needs a list sorted by order key; callers call Sort or test the flag first. lower_bound gives
// the first order not below the key, so the key is compared once more to tell a hit from the next
// larger one. Among equal keys the first is found.
int CJobOrders::FindSorted(const CStringW& orderKey) const
{
    auto found = std::lower_bound(m_orders.begin(), m_orders.end(), orderKey,
                                  [](const COrder& order, const CStringW& key) { return order.OrderKey < key; });
    if (found == m_orders.end() || found->OrderKey != orderKey)
        return -1;
    return int(found - m_orders.begin());
}

// Removes the first order with the key, and other orders with the same key stay. The flag is
// cleared because the item index would otherwise still lead to items of the removed order.
void CJobOrders::RemoveOrder(const CStringW& orderKey)
{
    for (int i = 0; i < m_orders.size(); ++i) {
        if (m_orders.at(i).OrderKey == orderKey) {
            m_orders.removeAt(i);
            break;
        }
    }
    m_sorted = false;
}

// The index counts in the present arrangement of the list, and no sorting happens here. A removal
// keeps the rest in sequence, so positions behind it move down by one and the next stable sort
// does not disturb a list that was sorted.
void CJobOrders::RemoveAt(int index)
{
    m_orders.removeAt(index);
    m_sorted = false;
}

void CJobOrders::RemoveAll()
{
    m_orders.clear();
    m_sorted = false;
}

COrderItem CJobOrders::GetOrderItem(const CStringW& itemKey)
{
    Sort();
    auto entry = m_itemIndex.find(itemKey);
    if (entry == m_itemIndex.end())
        return COrderItem();
    // The index holds an order key and a position within that order, so the order is looked up
    // again. If several orders share the key, the first is taken and may have fewer items than the
    // position needs, hence the range test. A miss gives an empty item.
    const int index = FindSorted(entry->second.first);
    if (index < 0 || entry->second.second >= m_orders.at(index).Items.size())
        return COrderItem();
    return m_orders.at(index).Items.at(entry->second.second);
}

// Replaces the whole item in place and does nothing if the key is unknown; the caller is not told.
void CJobOrders::SetOrderItem(const CStringW& itemKey, const COrderItem& item)
{
    Sort();
    auto entry = m_itemIndex.find(itemKey);
    if (entry == m_itemIndex.end())
        return;
    const int index = FindSorted(entry->second.first);
    if (index < 0 || entry->second.second >= m_orders.at(index).Items.size())
        return;
    m_orders[index].Items[entry->second.second] = item;
    // An item that changed its key leaves the index behind: rebuild it when next needed.
    if (item.OrderItemKey != itemKey)
        m_sorted = false;
}

// Stable, so that orders equal in every sort key keep their places and the written bytes
// do not depend on the sorting algorithm.
void CJobOrders::Sort()
{
    if (m_sorted)
        return;
    std::stable_sort(m_orders.begin(), m_orders.end(), [](const COrder& a, const COrder& b) {
        if (a.OrderKey != b.OrderKey)
            return a.OrderKey < b.OrderKey;
        if (a.GetSourceGroup() != b.GetSourceGroup())
            return a.GetSourceGroup() < b.GetSourceGroup();
        return a.CustomerKey < b.CustomerKey;
    });
    m_itemIndex.clear();
    // The index is rebuilt from the sorted list as a whole. If an item key occurs more than once,
    // the last item in sorted order overwrites the earlier ones and is the one look-ups reach.
    for (const COrder& order : m_orders)
        for (int i = 0; i < order.Items.size(); ++i)
            m_itemIndex[order.Items.at(i).OrderItemKey] = std::make_pair(order.OrderKey, i);
    m_sorted = true;
}

// The schema is chosen over every order, also those that are not written.
WORD OrderListSchema(const CJobOrders& list)
{
    const QList<COrder>& orders = list.m_orders;
    // Tests run from the newest step down, and the first hit wins. Each step includes the fields
    // of those below it, so this is the lowest schema that still stores everything tested here. An
    // order with costs and a language gives 0x0B00, and an empty list gives 0x0500.
    if (anyOrder(orders, [](const COrder& o) { return !o.Email.empty(); }))
        return kListEmail;
    if (anyOrder(orders, [](const COrder& o) { return !o.Costs.isEmpty(); }))
        return kListCosts;
    if (anyOrder(orders, [](const COrder& o) { return o.Existence >= 2; }))
        return kListExistence;
    if (anyOrder(orders, [](const COrder& o) {
            return !o.Language.empty() || isNonZero(o.Surcharge) || isNonZero(o.TaxIncluded)
                || !o.Surcharges.isEmpty() || !o.Taxes.isEmpty();
        }))
        return kListLanguage;
    if (anyOrder(orders, [](const COrder& o) { return isNonZero(o.OptionsCost) || isNonZero(o.Deductions); }))
        return kListOptionsCost;
    if (anyOrder(orders, [](const COrder& o) {
            return std::any_of(o.Items.begin(), o.Items.end(), componentImagesDiffer);
        }))
        return kListComponentImages;
    if (anyOrder(orders, [](const COrder& o) { return !o.PreOrderSetID.IsEmpty(); }))
        return kListPreOrderSet;
    return kListItems;
}

// schema | i32 count of orders written (those whose Existence is not 1) | the orders, sorted
Archive& operator<<(Archive& ar, CJobOrders& orders)
{
    const WORD schema = OrderListSchema(orders);
    ar.WriteSchema(schema);
    // Sorting gives the file a fixed sequence, and it changes the caller's list too, which is why
    // the list is not const.
    orders.Sort();
    // The count precedes the orders, so it must use the same test as the loop below; if the two
    // drifted apart, the reader would stop early or run past the last order.
    const LONG count = LONG(std::count_if(orders.m_orders.begin(), orders.m_orders.end(),
                                          [](const COrder& order) { return order.Existence != 1; }));
    ar << count;
    for (const COrder& order : orders.m_orders)
        if (order.Existence != 1)
            writeOrder(ar, order, schema);
    return ar;
}

// The orders read before a failure stay in the list.
Archive& operator>>(Archive& ar, CJobOrders& orders)
{
    // The old content goes first, so a refused schema leaves an empty list and not the previous
    // orders.
    orders.RemoveAll();
    const WORD schema = ar.ReadSchema();
    if (!acceptedListSchema(schema))
        throw Archive::BadSchema(kSourceName, ListLine);
    LONG count = 0;
    ar >> count;
    // A count of zero or below reads nothing. Add leaves the list unsorted, so the item index is
    // built by the first look-up that needs it and not once per order.
    for (LONG i = 0; i < count; ++i)
        orders.Add(readOrder(ar, schema));
    return ar;
}
