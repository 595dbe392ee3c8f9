/*
 * Checks that order lists keep their content on the way from stored bytes to CJobOrders and back.
 * The fixture's labelled parts give the bytes; readList turns them into orders and written turns
 * orders into bytes, so a test can compare on either side. One table pairs stored forms with
 * functions that strip the sample order down to what each form holds, and a second changes a plain
 * order to see which schema the writer picks. The rest covers refused schemas, odd counts and
 * types, rounding of amounts, masking of card numbers, and the sorting and item index of the list.
 */
#include "orderlistfixture.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

// It stays in the global namespace because gtest finds PrintTo by argument-dependent lookup,
// beside COleCurrency.
static void PrintTo(const COleCurrency& amount, std::ostream* out)
{
    *out << amount.Format().toStdString() << " (status " << amount.GetStatus() << ")";
}

namespace {

using namespace ordertest;
using testsupport::hex;

// Forms below 0x0700 have one image list per item. The sample has PK with one image and PK2 with
// none, so removing the last component leaves the one the list belongs to. The parameter is a
// copy; Components must not be empty.
COrderItem sharedImagesItem(COrderItem item)
{
    item.Components.removeLast();
    return item;
}

// What a schema does not hold reads as nothing.
void noEmail(COrder& o) { o.Email.clear(); }
void noCosts(COrder& o) { o.Costs.clear(); }
void noExistence(COrder& o) { o.Existence = 0; }
void noLanguageGroup(COrder& o)
{
    o.Language.clear();
    o.Surcharge = COleCurrency();
    o.TaxIncluded = COleCurrency();
    o.Surcharges.clear();
    o.Taxes.clear();
}
void noOptions(COrder& o)
{
    o.OptionsCost = COleCurrency();
    o.Deductions = COleCurrency();
}
// Needs an item at index 0, so the chain below has to call it before noItems: upTo0400 reaches it
// through upTo0500 and empties the list afterwards.
void oneImageList(COrder& o) { o.Items[0] = sharedImagesItem(o.Items[0]); }
void noPreOrderSet(COrder& o) { o.PreOrderSetID = CObjectID(); }
void noItems(COrder& o) { o.Items.clear(); }
void noDelivery(COrder& o) { o.DeliveryOptionCode.clear(); }
void noCardSurcharge(COrder& o) { o.CcSurcharge = COleCurrency(); }
void noNames(COrder& o)
{
    o.Firstname.clear();
    o.Lastname.clear();
}

// Each function calls the one for the next higher schema and then removes what its own schema
// lacks. For 0x0800 that clears the email, the costs, the existence and then the language group. A
// new schema needs its link at the right place, or the lower forms expect a field they cannot
// hold.
void upTo0A00(COrder& o) { noEmail(o); noCosts(o); }
void upTo0900(COrder& o) { upTo0A00(o); noExistence(o); }
void upTo0800(COrder& o) { upTo0900(o); noLanguageGroup(o); }
void upTo0700(COrder& o) { upTo0800(o); noOptions(o); }
void upTo0600(COrder& o) { upTo0700(o); oneImageList(o); }
void upTo0500(COrder& o) { upTo0600(o); noPreOrderSet(o); }
void upTo0400(COrder& o) { upTo0500(o); noItems(o); }
void upTo0300(COrder& o) { upTo0400(o); noDelivery(o); }
void upTo0200(COrder& o) { upTo0300(o); noCardSurcharge(o); }

struct SchemaCase {
    const char* name;
    Parts parts;
    std::function<void(COrder&)> narrow;
    bool writtenAsIs; // the writer chooses this very schema for what it reads
};

void PrintTo(const SchemaCase& c, std::ostream* out) { *out << c.name; }

// The head as the forms below 0x0800 have it, without language, options, deductions or surcharge.
// The constants it uses are initialised first because their header is included above.
const Parts kOldHead = kHead + kProductsDiscount + kPostage + kTax;
const Parts kOldPayment = kPaid + kPayment + kPaymentTail;

// Schema words are given low byte first, so 05 01 is 0x0105. Each row lists its parts in stored
// order; a part in the wrong place would shift the reads after it.
std::vector<SchemaCase> schemaCases()
{
    const Parts to0400 = kOldHead + kCcSurcharge + kCurrency + kNames + kAddress + kDelivery + kNotes + kOldPayment;
    const Parts items0500 = kItemHead + kComponentsSharingImages + kItemTail;
    const Parts items0700 = kItemHead + kComponentsWithImages + kItemTail;
    // Ends before the notes because 0x0B01 puts the email between delivery and notes; the rows
    // that use this have no email.
    const Parts late = kPostage + kSurcharge + kTax + kTaxIncluded + kCcSurcharge + kCurrency + kNames + kAddress + kDelivery;
    return {
        {"v0105",
         listOf("05 01", kOldHead + kCurrency + kAddress + kNotes + kVersion1Middle + kPaid + kPayment
                             + kVersion1Payment + kPaymentTail),
         [](COrder& o) { upTo0300(o); noNames(o); }, false},
        {"v0200", listOf("00 02", kOldHead + kCurrency + kNames + kAddress + kNotes + kOldPayment), upTo0200, false},
        {"v0300", listOf("00 03", kOldHead + kCcSurcharge + kCurrency + kNames + kAddress + kNotes + kOldPayment),
         upTo0300, false},
        {"v0400", listOf("00 04", to0400), upTo0400, false},
        {"v0500", listOf("00 05", to0400 + items0500), upTo0500, true},
        {"v0600", listOf("00 06", to0400 + kPreOrderSet + items0500), upTo0600, true},
        {"v0700", listOf("00 07", to0400 + kPreOrderSet + items0700), upTo0700, true},
        {"v0800",
         listOf("00 08", kHead + kProductsDiscount + kOptionsDeductions + kPostage + kTax + kCcSurcharge + kCurrency
                             + kNames + kAddress + kDelivery + kNotes + kOldPayment + kPreOrderSet + items0700),
         upTo0800, true},
        {"v0900",
         listOf("00 09", kHead + kLanguage + kProductsDiscount + kOptionsDeductions + late + kNotes + kOldPayment
                             + kPreOrderSet + kSurchargesTaxes + items0700),
         upTo0900, true},
        {"v0A00",
         listOf("00 0A", kHead + kLanguage + kProductsDiscount + kOptionsDeductions + late + kNotes + kOldPayment
                             + kPreOrderSet + kExistence + kSurchargesTaxes + items0700),
         upTo0A00, true},
        {"v0B00",
         listOf("00 0B", kHead + kLanguage + kProductsDiscount + kOptionsDeductions + late + kNotes + kOldPayment
                             + kPreOrderSet + kExistence + kCosts + kSurchargesTaxes + items0700),
         noEmail, true},
        {"v0B01", listOf("01 0B", fullOrder()), [](COrder&) {}, true},
    };
}

CJobOrders readList(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), copy.size());
    CJobOrders orders;
    ar >> orders;
    // A reader that stops too early could still give plausible orders; comparing the position with
    // the size catches it. The check is not fatal, so the caller's own checks run as well.
    EXPECT_EQ(ar.GetPosition(), copy.size()) << "bytes left after the list";
    return orders;
}

// Every field compared: the order equality, then what it leaves out.
void expectReadAs(const COrder& read, COrder expected)
{
    // The list keeps card numbers masked, so the sample's 4111 1111 1111 1234 has to become
    // ************1234 before the comparison.
    expected.PmtCcNumber = MaskCardNumber(expected.PmtCcNumber);
    EXPECT_EQ(read.Source, expected.Source);
    EXPECT_EQ(read.OrderCreated, expected.OrderCreated);
    // The stored form has no place for the order date or the object, so both come back as
    // defaults.
    EXPECT_TRUE(read.OrderDate.isNull());
    EXPECT_EQ(read.Object, COrderObject());
    EXPECT_EQ(read.Costs, expected.Costs);
    EXPECT_EQ(read.Surcharges, expected.Surcharges);
    EXPECT_EQ(read.Taxes, expected.Taxes);
    // A copy in which the identification pointers can be swapped for the expected ones. The loop
    // compares type and signature by value, so the swap does not hide a difference in them.
    COrder comparable = read;
    ASSERT_EQ(read.Items.size(), expected.Items.size());
    for (int i = 0; i < read.Items.size(); ++i) {
        const COrderItem& item = read.Items[i];
        const COrderItem& want = expected.Items[i];
        EXPECT_EQ(item.GetContact().GetDisplayText(), want.GetContact().GetDisplayText());
        EXPECT_EQ(item.ContactNotes, want.ContactNotes);
        EXPECT_EQ(item.GetIdentification().GetType(), want.GetIdentification().GetType());
        EXPECT_EQ(item.GetIdentification().GetSignature(), want.GetIdentification().GetSignature());
        comparable.Items[i].Identification = want.Identification; // equality compares identity
    }
    EXPECT_TRUE(comparable == expected);
    EXPECT_EQ(read.ProductsCost, expected.ProductsCost);
    EXPECT_EQ(read.CcSurcharge, expected.CcSurcharge);
    EXPECT_EQ(read.Email, expected.Email);
}

class StoredOrderList : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(StoredOrderList, ReadsTheStoredForm)
{
    CJobOrders orders = readList(join(GetParam().parts));
    ASSERT_EQ(orders.GetCount(), 1);
    COrder expected = sampleOrder();
    GetParam().narrow(expected);
    expectReadAs(orders.GetAt(0), expected);
}

// Older forms are written up again as 0x0500, the lowest the writer uses, and keep the order.
TEST_P(StoredOrderList, WritesWhatItReadToTheSameBytes)
{
    const QByteArray bytes = join(GetParam().parts);
    CJobOrders orders = readList(bytes);
    const QByteArray again = written(orders);
    if (GetParam().writtenAsIs) {
        EXPECT_EQ(again, bytes);
    } else {
        // The first two bytes are the schema word. The rest cannot equal the old layout, so the
        // new bytes are read once more and the two orders compared.
        EXPECT_EQ(again.left(2), hex("00 05"));
        EXPECT_TRUE(readList(again).GetAt(0) == orders.GetAt(0));
    }
}

TEST_P(StoredOrderList, EveryCutEndsInEndOfFile)
{
    const QByteArray whole = join(GetParam().parts);
    // Runs over every proper prefix, from no bytes to one byte short; the full length is left out
    // because it reads without an error.
    for (int length = 0; length < whole.size(); ++length) {
        QByteArray cut = whole.left(length);
        ArchiveMemory ar(cut.data(), cut.size());
        CJobOrders orders;
        EXPECT_THROW(ar >> orders, Archive::EndOfFile) << "cut at " << length;
    }
}

// The name field becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Stored, StoredOrderList, ::testing::ValuesIn(schemaCases()),
                         testsupport::CaseNameFromField(&SchemaCase::name));

TEST(OrderListWriter, WritesAnOrderMadeInMemoryInTheFullForm)
{
    EXPECT_EQ(written({sampleOrder()}), join(listOf("01 0B", fullOrder())));

    // Without an email the order fits 0x0B00. join gets the email label and no replacement, which
    // drops the part, so the expected bytes differ in the schema word and the missing email.
    COrder withoutEmail = sampleOrder();
    withoutEmail.Email.clear();
    EXPECT_EQ(written({withoutEmail}), join(listOf("00 0B", fullOrder()), "email"));
}

// ---- the writer's choice of schema ------------------------------------------------------

struct ChoiceCase {
    const char* name;
    std::function<void(COrder&)> change;
    WORD schema;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

// The baseline for the choice of schema: what is set here fits 0x0500. Products cost, tax and card
// surcharge are not zero and still do not raise it.
COrder plainOrder(const CStringW& key)
{
    COrder order(0, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), QDate(2024, 1, 2), key, u"", COrderObject());
    COrderItem item(key + u"-1", key, COrderItem::TargetSubject, u"T", u"P", u"", u"", u"", u"", 1,
                    COleCurrency(5, 0), CObjectID());
    COrderComponent component;
    component.ProductKey = u"PK";
    component.Images = {COrderComponentImage{1, u"IM", u""}};
    // Two equal components have equal image lists, so one shared list can hold both. Changing the
    // images of one, even just the background key, calls for 0x0700.
    item.Components = {component, component};
    order.Items = {item};
    order.ProductsCost = COleCurrency(5, 0);
    order.Tax = COleCurrency(1, 0);
    order.CcSurcharge = COleCurrency(0, 1);
    return order;
}

class OrderListSchemaChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The change is made to the second of two orders: any order of the list decides.
TEST_P(OrderListSchemaChoice, IsTheLowestThatHoldsEveryOrder)
{
    COrder changed = plainOrder(u"B");
    GetParam().change(changed);
    CJobOrders orders;
    orders.Add(plainOrder(u"A"));
    orders.Add(changed);
    // The function and the written bytes are checked apart, so a writer that stored another word
    // than the function returns would be noticed.
    EXPECT_EQ(OrderListSchema(orders), GetParam().schema);
    const QByteArray bytes = written(orders);
    ASSERT_GE(bytes.size(), 2);
    // The word is stored low byte first: 01 0B gives 0x01 | 0x0B << 8, which is 0x0B01. The BYTE
    // casts keep a char above 0x7F from turning negative.
    EXPECT_EQ(WORD(BYTE(bytes[0]) | BYTE(bytes[1]) << 8), GetParam().schema);
}

// Serves Costs as well as Surcharges: the same entry needs 0x0B00 in one and 0x0900 in the other,
// so the field decides, not the content.
const COrderCharge kCharge{u"C", COleCurrency(1, 0)};

// Rows go up by schema. Existence 1 and -1 stay at 0x0500 while 2 and 7 need 0x0A00. The smallest
// amount, COleCurrency(0, 1), counts as set, and so does a surcharge whose status is not valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderListSchemaChoice,
    ::testing::Values(
        ChoiceCase{"nothing_later", [](COrder&) {}, 0x0500},
        ChoiceCase{"no_components", [](COrder& o) { o.Items[0].Components.clear(); }, 0x0500},
        ChoiceCase{"no_items", [](COrder& o) { o.Items.clear(); }, 0x0500},
        ChoiceCase{"existence_1", [](COrder& o) { o.Existence = 1; }, 0x0500},
        ChoiceCase{"existence_minus_1", [](COrder& o) { o.Existence = -1; }, 0x0500},
        ChoiceCase{"email_empty_customer_set", [](COrder& o) { o.CustomerKey = u"C"; }, 0x0500},
        ChoiceCase{"pre_order_set", [](COrder& o) { o.PreOrderSetID = CObjectID(u"S"); }, 0x0600},
        ChoiceCase{"component_images_differ",
                   [](COrder& o) { o.Items[0].Components[1].Images.clear(); }, 0x0700},
        ChoiceCase{"images_differ_only_in_background",
                   [](COrder& o) { o.Items[0].Components[1].Images[0].BackgroundKey = u"B"; }, 0x0700},
        ChoiceCase{"options_cost", [](COrder& o) { o.OptionsCost = COleCurrency(0, 1); }, 0x0800},
        ChoiceCase{"deductions", [](COrder& o) { o.Deductions = COleCurrency(-1, 0); }, 0x0800},
        ChoiceCase{"options_and_pre_order_set",
                   [](COrder& o) {
                       // The options cost alone needs 0x0800 and the pre-order set alone 0x0600;
                       // the higher of the two is chosen.
                       o.OptionsCost = COleCurrency(1, 0);
                       o.PreOrderSetID = CObjectID(u"S");
                   },
                   0x0800},
        ChoiceCase{"language", [](COrder& o) { o.Language = u"de"; }, 0x0900},
        ChoiceCase{"surcharge", [](COrder& o) { o.Surcharge = COleCurrency(0, 1); }, 0x0900},
        ChoiceCase{"not_valid_surcharge",
                   [](COrder& o) { o.Surcharge.SetStatus(COleCurrency::invalid); }, 0x0900},
        ChoiceCase{"tax_included", [](COrder& o) { o.TaxIncluded = COleCurrency(2, 0); }, 0x0900},
        ChoiceCase{"surcharge_entry", [](COrder& o) { o.Surcharges = {kCharge}; }, 0x0900},
        ChoiceCase{"tax_entry", [](COrder& o) { o.Taxes = {COrderTax{u"T", 0, {}, {}}}; }, 0x0900},
        ChoiceCase{"existence_2", [](COrder& o) { o.Existence = 2; }, 0x0A00},
        ChoiceCase{"existence_7", [](COrder& o) { o.Existence = 7; }, 0x0A00},
        ChoiceCase{"cost_entry", [](COrder& o) { o.Costs = {kCharge}; }, 0x0B00},
        ChoiceCase{"cost_entry_of_an_unwritten_order",
                   [](COrder& o) {
                       // An order with Existence 1 is left out of the written list, yet its cost
                       // entry still counts for the schema.
                       o.Costs = {kCharge};
                       o.Existence = 1;
                   },
                   0x0B00},
        ChoiceCase{"email", [](COrder& o) { o.Email = u"x@y"; }, 0x0B01},
        ChoiceCase{"email_and_everything_else",
                   [](COrder& o) {
                       o.Email = u"x@y";
                       o.Costs = {kCharge};
                       o.Existence = 2;
                       o.Language = u"de";
                   },
                   0x0B01}),
    testsupport::CaseNameFromField(&ChoiceCase::name));

// ---- failures ---------------------------------------------------------------------------

void expectBadSchemaAt(const QByteArray& bytes, int line, const std::string& what)
{
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), copy.size());
    CJobOrders orders;
    try {
        ar >> orders;
        ADD_FAILURE() << what << ": no exception";
    } catch (const Archive::BadSchema& e) {
        const std::string where = "order.cpp(" + std::to_string(line) + ")";
        EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << what << ": " << e.what();
    }
}

TEST(OrderListReader, AcceptsOnlyTheKnownListSchemas)
{
    // With a count of zero behind it, an accepted schema gives an empty list and leaves no bytes.
    // A high byte of 01 is accepted with low byte 00 and also with FF.
    for (const char* schema : {"00 01", "FF 01", "00 02", "00 05", "00 0B", "01 0B"}) {
        CJobOrders orders = readList(hex((std::string(schema) + " 00 00 00 00").c_str()));
        EXPECT_EQ(orders.GetCount(), 0) << schema;
    }
    // Above 01 the low byte matters: 0x0201, 0x0580 and 0x0B02 are refused, next to the accepted
    // 0x0200, 0x0500 and 0x0B01.
    for (const char* schema : {"00 00", "FF 00", "01 02", "80 05", "02 0B", "00 0C", "00 10"})
        expectBadSchemaAt(hex((std::string(schema) + " 00 00 00 00").c_str()), 749, schema);
}

TEST(OrderListReader, EveryNestedSchemaWordMustBeExactly0100)
{
    // Pairs a part label with the check that should refuse it; both components share one check. A
    // label misspelt here would match no part, the list would read normally, and the case would
    // fail for want of an exception.
    const struct {
        const char* label;
        int line;
    } checks[] = {{"cost schema", 830},           {"surcharge schema", 846}, {"tax schema", 860},
                  {"component schema", 900},      {"second component schema", 900},
                  {"component image schema", 915}, {"text schema", 955},    {"contact schema", 970},
                  {"identification schema", 979}};
    for (const auto& check : checks) {
        for (const char* word : {"00 02", "01 01", "00 00"})
            expectBadSchemaAt(join(listOf("01 0B", fullOrder()), check.label, word), check.line,
                              std::string(check.label) + " " + word);
    }
    // The item image schema occurs just in forms with one image list per item, so the full form
    // cannot serve here.
    const Parts older = listOf("00 06", kHead + kProductsDiscount + kPostage + kTax + kCcSurcharge + kCurrency + kNames
                                            + kAddress + kDelivery + kNotes + kPaid + kPayment + kPaymentTail
                                            + kPreOrderSet + kItemHead + kComponentsSharingImages + kItemTail);
    expectBadSchemaAt(join(older, "item image schema", "00 02"), 937, "item image schema");
}

TEST(OrderListReader, KeepsTheOrdersReadBeforeAFailure)
{
    const Parts order = fullOrder();
    QByteArray bytes = join(Parts{{"list schema", "01 0B"}, {"order count", "02 00 00 00"}} + order);
    // The order alone, without list schema and count, so that its first half can follow the
    // complete order directly. The count above promises two orders, and the reader runs out inside
    // the second.
    const QByteArray second = join(order);
    bytes += second.left(second.size() / 2);
    ArchiveMemory ar(bytes.data(), bytes.size());
    CJobOrders orders;
    EXPECT_THROW(ar >> orders, Archive::EndOfFile);
    ASSERT_EQ(orders.GetCount(), 1);
    EXPECT_EQ(orders.GetAt(0).OrderKey, u"O1");
}

// ---- edge cases of the stored form ------------------------------------------------------

TEST(OrderListReader, ANegativeOrZeroCountIsAnEmptyList)
{
    // The counts are -1, the lowest 32-bit value and 0.
    for (const char* bytes : {"00 0B FF FF FF FF", "00 05 00 00 00 80", "00 05 00 00 00 00"}) {
        CJobOrders orders;
        // An order already in the list shows that reading replaces the content even when no order
        // follows.
        orders.Add(plainOrder(u"old"));
        QByteArray data = hex(bytes);
        ArchiveMemory ar(data.data(), data.size());
        ar >> orders;
        EXPECT_EQ(orders.GetCount(), 0) << bytes;
    }
}

TEST(OrderListWriter, AListOfOnlyUnwrittenOrdersIsItsSchemaAndNoOrders)
{
    COrder hidden = plainOrder(u"A");
    hidden.Existence = 1;
    hidden.Costs = {kCharge};
    EXPECT_EQ(written({hidden}), hex("00 0B 00 00 00 00"));

    COrder shown = plainOrder(u"B");
    CJobOrders orders;
    orders.Add(hidden);
    orders.Add(shown);
    const QByteArray bytes = written(orders);
    // Bytes 2 to 5 hold the count, right behind the schema word. It gives the written orders, 1,
    // not the 2 in the list; otherwise a reader would look for an order that is not there.
    EXPECT_EQ(bytes.mid(2, 4), hex("01 00 00 00"));
    CJobOrders read = readList(bytes);
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.GetAt(0).OrderKey, u"B");
}

TEST(OrderListReader, AnUnknownIdentificationTypeIsNoIdentificationAndNothingBehindIt)
{
    for (const char* type : {"00 00", "03 00", "05 00", "FF FF"}) {
        Parts parts = listOf("01 0B", fullOrder());
        // Cuts the part down to its type word, without the names that follow it for type 2. It is
        // the last part of the order, so a reader that went on to names would meet the end of the
        // data.
        for (Part& part : parts)
            if (std::string(part.label) == "identification")
                part.bytes = type;
        CJobOrders orders = readList(join(parts)); // checks that no byte is left
        ASSERT_EQ(orders.GetCount(), 1);
        EXPECT_FALSE(orders.GetAt(0).Items[0].Identification) << type;
        EXPECT_EQ(orders.GetAt(0).Items[0].GetIdentification().GetType(), 0);
    }
}

TEST(OrderListReader, TheFirstOfTextsWhoseNamesDifferOnlyInCaseWins)
{
    Parts parts = listOf("01 0B", fullOrder());
    // The text schema part already stands ahead of the first text, so the replacement carries 00
    // 01 just before the second and third.
    for (Part& part : parts) {
        if (std::string(part.label) == "text count")
            part.bytes = "03 00 00 00";
        if (std::string(part.label) == "text") // a=b, A=c, B=d
            part.bytes = "01 61 01 62  00 01 01 41 01 63  00 01 01 42 01 64";
    }
    CJobOrders orders = readList(join(parts));
    const COrderItemTexts& texts = orders.GetAt(0).Items[0].Texts;
    // a and A are one name, so A=c is dropped and b stays. Lookups ignore case too: A finds a, and
    // b finds B.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at(u"A"), u"b");
    EXPECT_EQ(texts.at(u"b"), u"d");
}

TEST(OrderListWriter, ItemsWithoutComponentsAndContactsOfNotesOnly)
{
    // Without components the 0x0500 form still stores the item's image list, with a count of 0.
    // Notes without a contact name do not make a contact: the flag is 0 and the notes are gone
    // after a reload.
    COrder order = plainOrder(u"A");
    order.Items[0].Components.clear();
    order.Items[0].ContactNotes = u"only notes";
    const QByteArray bytes = written({order});
    // cost, no components, an empty image list, no texts, status -1, no contact, no identification
    EXPECT_TRUE(bytes.endsWith(hex("00 00 00 00 00 00 14 40  00 00 00 00  00 00 00 00  00 00 00 00  FF FF  00 00  00 01 00 00")))
        << testsupport::hexText(bytes).toStdString();
    CJobOrders read = readList(bytes);
    EXPECT_TRUE(read.GetAt(0).Items[0].ContactNotes.empty());
}

TEST(OrderListWriter, AfterAReloadTheOrderDateIsNullAndTheCreationTimeHasWholeSeconds)
{
    COrder order = plainOrder(u"A");
    // The 999 milliseconds show that the time is cut, not rounded: rounding would give 23:59:59.
    order.OrderCreated = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58, 999), Qt::UTC);
    order.Email = u"kept@example.org";
    CJobOrders read = readList(written({order}));
    const COrder& back = read.GetAt(0);
    EXPECT_TRUE(back.OrderDate.isNull());
    EXPECT_EQ(back.OrderCreated, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58), Qt::UTC));
    EXPECT_EQ(back.Email, u"kept@example.org");
    EXPECT_EQ(back.Object, COrderObject());
}

TEST(OrderListWriter, ANullCreationTimeIsStoredAsDayZero)
{
    COrder order = plainOrder(u"A");
    order.OrderCreated = QDateTime();
    const QByteArray bytes = written({order});
    // Offset 10 is behind the schema word (2 bytes), the count (4) and the source (4). Day zero is
    // 30 December 1899, so a null time comes back as that date, not as null.
    EXPECT_EQ(bytes.mid(10, 8), hex("00 00 00 00 00 00 00 00"));
    EXPECT_EQ(readList(bytes).GetAt(0).OrderCreated, QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
}

// ---- amounts ----------------------------------------------------------------------------

struct AmountCase {
    const char* name;
    const char* stored;
    // Compared just when the status is valid; the invalid rows put 0 here.
    LONGLONG tenThousandths;
    COleCurrency::CurrencyStatus status;
};

void PrintTo(const AmountCase& c, std::ostream* out) { *out << c.name; }

class StoredAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(StoredAmount, ReadsAsTheNearestTenThousandth)
{
    const QByteArray bytes = join(listOf("01 0B", fullOrder()), "products cost", GetParam().stored);
    const COleCurrency amount = readList(bytes).GetAt(0).ProductsCost;
    EXPECT_EQ(amount.GetStatus(), GetParam().status);
    if (GetParam().status == COleCurrency::valid) {
        EXPECT_EQ(amount.m_cur.int64, GetParam().tenThousandths);
    }
}

// Amounts are 64-bit counts of ten-thousandths. 123.45678 is 1234567.8 of them and rounds to
// 1234568. The limit is 2^63, about 9.22e18: 9e14 makes 9e18 and fits, while 1e15 makes 1e19 and
// reads as invalid, like infinity and NaN.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredAmount,
    ::testing::Values(AmountCase{"tenth", "9A 99 99 99 99 99 B9 3F", 1000, COleCurrency::valid},
                      AmountCase{"three_tenths_and_a_bit", "34 33 33 33 33 33 D3 3F", 3000, COleCurrency::valid},
                      AmountCase{"five_decimals", "E1 5D 2E E2 3B DD 5E 40", 1234568, COleCurrency::valid},
                      AmountCase{"minus_one_and_a_half", "00 00 00 00 00 00 F8 BF", -15000, COleCurrency::valid},
                      AmountCase{"minus_zero", "00 00 00 00 00 00 00 80", 0, COleCurrency::valid},
                      AmountCase{"tiny", "01 00 00 00 00 00 00 00", 0, COleCurrency::valid},
                      AmountCase{"nine_times_ten_to_14", "00 00 62 A2 5C 94 09 43", 9000000000000000000LL,
                                 COleCurrency::valid},
                      AmountCase{"ten_to_15", "00 00 34 26 F5 6B 0C 43", 0, COleCurrency::invalid},
                      AmountCase{"minus_ten_to_15", "00 00 34 26 F5 6B 0C C3", 0, COleCurrency::invalid},
                      AmountCase{"largest_double", "FF FF FF FF FF FF EF 7F", 0, COleCurrency::invalid},
                      AmountCase{"infinity", "00 00 00 00 00 00 F0 7F", 0, COleCurrency::invalid},
                      AmountCase{"nan", "00 00 00 00 00 00 F8 7F", 0, COleCurrency::invalid},
                      AmountCase{"negative_nan", "01 00 00 00 00 00 F8 FF", 0, COleCurrency::invalid}),
    testsupport::CaseNameFromField(&AmountCase::name));

TEST(StoredAmountWriting, IsTheAmountOverTenThousandAndNotValidAmountsAreNaN)
{
    COrder order = sampleOrder();
    order.ProductsCost = COleCurrency(CY{1});
    order.Discount.SetStatus(COleCurrency::invalid);
    // Doubles near 9e14 are 0.125 apart, so the last ten-thousandth cannot be stored and the
    // amount comes back as -9000000000000000000.
    order.PostageCost = COleCurrency(CY{-9000000000000000001LL});
    const QByteArray bytes = written({order});
    Parts expected = listOf("01 0B", fullOrder());
    for (Part& part : expected) {
        if (std::string(part.label) == "products cost")
            part.bytes = "2D 43 1C EB E2 36 1A 3F"; // 0.0001
        if (std::string(part.label) == "discount")
            part.bytes = "00 00 00 00 00 00 F8 7F";
        if (std::string(part.label) == "postage")
            part.bytes = "00 00 62 A2 5C 94 09 C3"; // -9e14 rounded to the nearest double
    }
    EXPECT_EQ(bytes, join(expected));
    const COrder back = readList(bytes).GetAt(0);
    EXPECT_EQ(back.ProductsCost, order.ProductsCost);
    EXPECT_EQ(back.Discount.GetStatus(), COleCurrency::invalid);
    EXPECT_EQ(back.PostageCost.m_cur.int64, -9000000000000000000LL);
}

// A double too coarse for ten-thousandths comes back as the same double.
TEST(StoredAmountWriting, LargeAmountsKeepTheirDouble)
{
    // 2.5e-5 is a quarter of a ten-thousandth and reads as 0; 7.5e-5 reads as 0.0001. The first
    // trip may change such small doubles, so for them the test asks just that a second trip
    // changes nothing.
    for (double stored : {900000000000000.125, -1234567890123.4567, 5e14 + 1.0 / 64, 2.5e-5, 7.5e-5}) {
        COrder order = sampleOrder();
        order.Items.clear();
        QByteArray first;
        {
            QByteArray bytes = written({order});
            // The first 12.5 in the bytes is the products cost; the tax entry holds the same value
            // further on.
            const int at = int(bytes.indexOf(hex(k12_5.c_str())));
            ASSERT_GT(at, 0);
            // Copies the double's memory straight into the stored bytes, which needs a host that
            // is little-endian like the format.
            bytes.replace(at, 8, QByteArray(reinterpret_cast<const char*>(&stored), 8));
            CJobOrders read = readList(bytes);
            first = written(read);
        }
        CJobOrders again = readList(first);
        EXPECT_EQ(written(again), first) << stored;
        // For -1234567890123.4567 the spacing is 2^-12, about 0.000244. Rounding to
        // ten-thousandths moves it by at most 0.00005, less than half of that, so converting back
        // gives the same double.
        if (std::fabs(stored) > 1e12) { // a ten-thousandth is below half the spacing of doubles here
            EXPECT_NE(first.indexOf(QByteArray(reinterpret_cast<const char*>(&stored), 8)), -1) << stored;
        }
    }
}

// ---- card numbers -----------------------------------------------------------------------

TEST(CardNumber, AnOldFileWithAFullNumberReadsMaskedAndIsWrittenMasked)
{
    // The length byte 13 is 19 in decimal: sixteen digits and three spaces. The masked text has 16
    // characters, so the spaces go as well.
    const QByteArray full = join(listOf("01 0B", fullOrder()), "card number",
                                 "13 34 31 31 31 20 31 31 31 31 20 31 31 31 31 20 31 32 33 34"); // 4111 1111 1111 1234
    CJobOrders orders = readList(full);
    EXPECT_EQ(orders.GetAt(0).PmtCcNumber, u"************1234");
    EXPECT_EQ(written(orders), join(listOf("01 0B", fullOrder())));
}

TEST(CardNumber, TheListKeepsOnlyTheMaskedNumber)
{
    CJobOrders orders;
    orders.Add(sampleOrder());
    // The sample holds the full number, so the masking is done by Add, before anything is written.
    EXPECT_EQ(orders.GetOrder(u"O1").PmtCcNumber, u"************1234");
}

// ---- the list ---------------------------------------------------------------------------

COrder keyed(const CStringW& key, LONG source, const CStringW& customer, std::initializer_list<const char16_t*> items)
{
    COrder order(source, QDateTime(), QDate(), key, customer, COrderObject());
    for (const char16_t* item : items)
        order.Items.append(COrderItem(item, key, COrderItem::TargetSubject, u"", u"", u"", u"", u"", u"", 1, {}, {}));
    return order;
}

TEST(JobOrders, SortsByKeyThenSourceGroupThenCustomer)
{
    CJobOrders orders;
    // The orders go in unsorted and Sort is not called, so GetAt shows the order the list keeps by
    // itself.
    orders.Add(keyed(u"b", 3, u"", {}));
    orders.Add(keyed(u"a", 2, u"z", {}));
    orders.Add(keyed(u"a", 1, u"y", {}));
    orders.Add(keyed(u"a", 0, u"x", {}));
    orders.Add(keyed(u"B", 0, u"", {}));
    orders.Add(keyed(u"\u00e9", 0, u"", {}));
    // Its empty customer key would sort ahead of x, y and z; it comes last among the a orders
    // because the source group is compared first.
    orders.Add(keyed(u"a", 4, u"", {}));
    std::vector<std::pair<CStringW, CStringW>> seen;
    for (int i = 0; i < orders.GetCount(); ++i)
        seen.emplace_back(orders.GetAt(i).OrderKey, orders.GetAt(i).CustomerKey);
    // upper case before lower case, then groups 0, 1 (sources 1 and 2 by customer), 2
    const std::vector<std::pair<CStringW, CStringW>> expected = {
        {u"B", u""}, {u"a", u"x"}, {u"a", u"y"}, {u"a", u"z"}, {u"a", u""}, {u"b", u""}, {u"\u00e9", u""}};
    EXPECT_EQ(seen, expected);
    // Position 5 follows B and the four a orders. Keys match by exact case, so A is not found.
    EXPECT_EQ(orders.IndexOf(u"b"), 5);
    EXPECT_EQ(orders.IndexOf(u"A"), -1);
}

TEST(JobOrders, FindsAndReplacesItemsThroughTheIndex)
{
    CJobOrders orders;
    orders.Add(keyed(u"O2", 0, u"", {u"i3", u"dup"}));
    orders.Add(keyed(u"O1", 0, u"", {u"i1", u"i2", u"dup"}));

    EXPECT_EQ(orders.GetOrderItem(u"i2").OrderKey, u"O1");
    // a key met twice keeps its last position: O2 sorts after O1
    EXPECT_EQ(orders.GetOrderItem(u"dup").OrderKey, u"O2");
    EXPECT_EQ(orders.GetOrderItem(u"none").TargetKind, COrderItem::TargetNone);

    // Edits a copy; the list changes when SetOrderItem puts it back under the key it was found by.
    // The same call with an unknown key changes nothing and adds no item.
    COrderItem changed = orders.GetOrderItem(u"i2");
    changed.Copies = 9;
    orders.SetOrderItem(u"i2", changed);
    EXPECT_EQ(orders.GetOrder(u"O1").Items[1].Copies, 9);
    orders.SetOrderItem(u"none", changed);
    EXPECT_EQ(orders.GetOrder(u"O1").Items.size(), 3);
    EXPECT_EQ(orders.GetOrder(u"O2").Items[0].Copies, 1);

    // an item given a new key is found under it afterwards
    changed.OrderItemKey = u"i2b";
    orders.SetOrderItem(u"i2", changed);
    EXPECT_EQ(orders.GetOrderItem(u"i2b").Copies, 9);
    EXPECT_EQ(orders.GetOrderItem(u"i2").TargetKind, COrderItem::TargetNone);

    // O2 moves from position 1 to 0, so i3 is found just if the index follows the shift.
    orders.RemoveOrder(u"O1");
    EXPECT_EQ(orders.GetOrderItem(u"i1").TargetKind, COrderItem::TargetNone);
    EXPECT_EQ(orders.GetOrderItem(u"i3").OrderKey, u"O2");
    orders.RemoveOrder(u"missing");
    EXPECT_EQ(orders.GetCount(), 1);
    orders.RemoveAt(0);
    EXPECT_EQ(orders.GetCount(), 0);
    orders.Add(keyed(u"O3", 0, u"", {u"i4"}));
    orders.RemoveAll();
    EXPECT_EQ(orders.GetOrderItem(u"i4").TargetKind, COrderItem::TargetNone);
}

TEST(JobOrders, AnUnknownKeyGivesTheDefaultOrder)
{
    CJobOrders orders;
    orders.Add(keyed(u"O1", 1, u"", {}));
    // The default order has source -1, which falls in group 0. Callers tell it from a found order
    // by that source or by the empty key.
    const COrder& none = orders.GetOrder(u"nope");
    EXPECT_EQ(none.Source, -1);
    EXPECT_EQ(none.GetSourceGroup(), 0);
    EXPECT_TRUE(none.OrderCreated.isNull());
    EXPECT_TRUE(none.OrderKey.empty());
    EXPECT_EQ(orders.GetOrder(u"O1").Source, 1);
    orders.Sort();
    EXPECT_EQ(orders.GetOrder(u"O1").Source, 1);
    EXPECT_EQ(orders.GetOrder(u"nope").Source, -1);
}

} // namespace
