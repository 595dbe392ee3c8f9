/*
 * Checks the order records: source codes, totals, item images and contacts, pre-order IDs,
 * equality of orders and retouches, and masking of card numbers. Most cases build a record, change
 * one thing and compare the result with a literal. The two equality suites share a pattern: a
 * builder function gives a baseline record, a table entry changes it, and the test compares it
 * with the unchanged record. Table types live in the unnamed namespace beside their PrintTo
 * overloads, where argument-dependent lookup finds them, so failures show readable values. The
 * tests share no mutable state and need no order among themselves.
 */
#include "document/orders/order.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

// Stays outside the unnamed namespace because COleCurrency is a global type, and
// argument-dependent lookup from GoogleTest would not search the unnamed namespace for it. The
// status is printed too, since an amount's status matters to these tests as well as its text.
static void PrintTo(const COleCurrency& amount, std::ostream* out)
{
    *out << amount.Format().toStdString() << " (status " << amount.GetStatus() << ")";
}

namespace {

// ---- source codes -----------------------------------------------------------------------

struct SourceCase {
    LONG source;
    int group;
    int variant;
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << "source " << c.source; }

class OrderSource : public ::testing::TestWithParam<SourceCase> {};

// The cases set Source directly, so values that SourceOf would not normally give, such as negative
// ones, reach the two getters as well.
TEST_P(OrderSource, GroupAndVariant)
{
    COrder order;
    order.Source = GetParam().source;
    EXPECT_EQ(order.GetSourceGroup(), GetParam().group);
    EXPECT_EQ(order.GetSourceVariant(), GetParam().variant);
}

// For positive sources the group is (source + 1) / 2, and odd sources are variant 1, even ones
// variant 2: source 4 gives group 2, variant 2. Source 0 is group 0 but variant 1. Negative
// sources round toward zero, so -4 gives -3 / 2 = -1. INT_MAX needs care because adding one to it
// overflows 32 bits, while the expected group is 2147483648 / 2 = 1073741824.
INSTANTIATE_TEST_SUITE_P(Cases, OrderSource,
                         ::testing::Values(SourceCase{0, 0, 1}, SourceCase{1, 1, 1}, SourceCase{2, 1, 2},
                                           SourceCase{3, 2, 1}, SourceCase{4, 2, 2}, SourceCase{5, 3, 1},
                                           SourceCase{-1, 0, 1}, SourceCase{-2, -0, -0},
                                           SourceCase{-4, -1, 0}, SourceCase{INT_MAX, 1073741824, 1},
                                           SourceCase{INT_MIN, -1073741823, 0}));

TEST(OrderSourceCode, GroupAndVariantMakeTheSource)
{
    // These values follow 2 * (group - 1) + variant, so (0, 2) gives 2 * -1 + 2 = 0 and (2, 1)
    // gives 3. The getters do not fully invert this: source 0 reads back as variant 1, not 2.
    EXPECT_EQ(COrder::SourceOf(0, 2), 0);
    EXPECT_EQ(COrder::SourceOf(1, 1), 1);
    EXPECT_EQ(COrder::SourceOf(1, 2), 2);
    EXPECT_EQ(COrder::SourceOf(2, 1), 3);
    EXPECT_EQ(COrder::SourceOf(2, 2), 4);
    // This constructor takes group and variant as two numbers and must store the combined source,
    // 4. The constructor with a single leading number, used in the construction test, stores that
    // number as the source itself.
    const COrder order(2, 2, QDateTime(), QDate(), u"K", u"", COrderObject());
    EXPECT_EQ(order.Source, 4);
    COrder changed;
    changed.SetSource(1, 2);
    EXPECT_EQ(changed.Source, 2);
}

// ---- construction -----------------------------------------------------------------------

TEST(OrderRecords, ANewOrderHasItsGivenFieldsAndNothingElse)
{
    const QDateTime created(QDate(2024, 5, 6), QTime(7, 8, 9));
    const COrder order(1, created, QDate(2024, 5, 6), u"K", u"C", COrderObject(COrderObject::Customer, u"C"));
    EXPECT_EQ(order.Source, 1);
    EXPECT_EQ(order.OrderCreated, created);
    EXPECT_EQ(order.OrderDate, QDate(2024, 5, 6));
    EXPECT_EQ(order.OrderKey, u"K");
    EXPECT_EQ(order.CustomerKey, u"C");
    EXPECT_EQ(order.Object, COrderObject(COrderObject::Customer, u"C"));
    // From here on the fields were not passed to the constructor, so they must hold their empty or
    // zero defaults.
    EXPECT_EQ(order.SecondObject, COrderObject());
    EXPECT_EQ(order.GetTotal(), COleCurrency(0, 0));
    EXPECT_EQ(order.Paid, 0);
    EXPECT_EQ(order.Existence, 0);
    EXPECT_TRUE(order.Items.isEmpty() && order.Costs.isEmpty() && order.Surcharges.isEmpty() && order.Taxes.isEmpty());

    const COrder none;
    // A default order has source -1 rather than 0, because 0 is a source code that SourceOf can
    // return.
    EXPECT_EQ(none.Source, -1);
    EXPECT_TRUE(none.OrderCreated.isNull());
    EXPECT_TRUE(none.OrderDate.isNull());

    const COrderItem item;
    EXPECT_EQ(item.TargetKind, -1);
    EXPECT_EQ(item.Copies, 0);
    EXPECT_EQ(item.IdentifyStatus, -1);
    EXPECT_EQ(item.Cost, COleCurrency(0, 0));
    EXPECT_FALSE(item.Identification);
    // The addresses are compared, not the contents: an item without an identification hands out
    // the one shared "none" object, so callers get a usable reference even while the pointer is
    // empty.
    EXPECT_EQ(&item.GetIdentification(), &COrderItemIdentifiyNone::Shared());
}

// ---- total ------------------------------------------------------------------------------

TEST(OrderTotal, AddsOptionsProductsPostageTaxAndCardSurchargeLessDiscountAndDeductions)
{
    // Added are 1.0001 + 20 + 3 + 4.0020 + 0.0003 = 28.0024; taking off 2 and 0.5 leaves 25.5024.
    // Surcharge and TaxIncluded are not part of the total, and their large values of 100 and 200
    // would show at once if they were counted.
    COrder order;
    order.OptionsCost = COleCurrency(1, 1);
    order.ProductsCost = COleCurrency(20, 0);
    order.Discount = COleCurrency(2, 0);
    order.Deductions = COleCurrency(0, 5000);
    order.PostageCost = COleCurrency(3, 0);
    order.Tax = COleCurrency(4, 20);
    order.CcSurcharge = COleCurrency(0, 3);
    order.Surcharge = COleCurrency(100, 0);
    order.TaxIncluded = COleCurrency(200, 0);
    EXPECT_EQ(order.GetTotal(), COleCurrency(25, 5024)); // exact: no binary fractions

    // 0.1 added ten times is exactly 1
    COrder tenths;
    for (int i = 0; i < 10; ++i)
        tenths.ProductsCost += COleCurrency(0, 1000);
    EXPECT_EQ(tenths.GetTotal(), COleCurrency(1, 0));
}

TEST(OrderTotal, AnOverflowOrANotValidAmountIsNotValid)
{
    COrder order;
    order.ProductsCost = COleCurrency(CY{INT64_MAX});
    // One ten-thousandth is the smallest step of the amount, so it is just enough to push the sum
    // past the largest value.
    order.OptionsCost = COleCurrency(0, 1);
    EXPECT_EQ(order.GetTotal().GetStatus(), COleCurrency::invalid);

    // in the given order the sum never leaves the range
    COrder edge;
    // The discount has to come off before the tax is added: the maximum minus one step plus one
    // step is the maximum again. Adding the tax first would overflow on the way, although the
    // final result fits.
    edge.ProductsCost = COleCurrency(CY{INT64_MAX});
    edge.Discount = COleCurrency(0, 1);
    edge.Tax = COleCurrency(0, 1);
    EXPECT_EQ(edge.GetTotal(), COleCurrency(CY{INT64_MAX}));

    COrder notValid;
    // A single amount with an invalid status makes the whole total invalid, even though the other
    // amounts are all zero.
    notValid.Tax.SetStatus(COleCurrency::invalid);
    EXPECT_EQ(notValid.GetTotal().GetStatus(), COleCurrency::invalid);
}

// ---- items ------------------------------------------------------------------------------

COrderComponentImage image(LONG sequence, const char16_t* key, const char16_t* background = u"")
{
    return COrderComponentImage{sequence, key, background};
}

COrderComponent component(QList<COrderComponentImage> images)
{
    COrderComponent c;
    c.ProductKey = u"P";
    c.Images = images;
    return c;
}

// GetCommonImages gives the image list only when the components all hold the same list, order
// included, and otherwise an empty one. GetDistinctImages collects each different image once over
// the components.
TEST(OrderItemImages, DistinctIsTheUnionAndCommonNeedsEqualLists)
{
    COrderItem item;
    EXPECT_TRUE(item.GetDistinctImages().isEmpty());
    EXPECT_TRUE(item.GetCommonImages().isEmpty());

    item.Components = {component({image(1, u"a"), image(2, u"b")}), component({image(1, u"a"), image(2, u"b")})};
    EXPECT_EQ(item.GetCommonImages(), QList<COrderComponentImage>({image(1, u"a"), image(2, u"b")}));
    EXPECT_EQ(item.GetDistinctImages().size(), 2);

    item.Components.append(component({image(2, u"b"), image(1, u"a")})); // same images, other order
    EXPECT_TRUE(item.GetCommonImages().isEmpty());
    // Key letter case and background both tell images apart, so this component adds two new ones.
    // Over the four components that makes A, a, a with bg, and b.
    item.Components.append(component({image(1, u"a", u"bg"), image(1, u"A")}));
    QList<COrderComponentImage> distinct = item.GetDistinctImages();
    // Sorting fixes the order before comparing, so the test does not depend on the order in which
    // the union comes back. Upper case sorts before lower case, and an empty background before
    // "bg".
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(distinct, QList<COrderComponentImage>({image(1, u"A"), image(1, u"a"), image(1, u"a", u"bg"), image(2, u"b")}));

    // Replaces the lists of all four components, which differed until now, so they have a common
    // list again.
    item.SetImagesOfAllComponents({image(3, u"c")});
    EXPECT_EQ(item.GetCommonImages(), QList<COrderComponentImage>({image(3, u"c")}));
    for (const COrderComponent& c : item.Components)
        EXPECT_EQ(c.Images.size(), 1);
}

TEST(OrderItemContact, NeedsANamePhoneOrEmail)
{
    COrderItem item;
    item.ContactNotes = u"notes";
    EXPECT_FALSE(item.HasContact());
    // Each pass sets one field on a fresh item, which proves that a name, phone or email is enough
    // alone. Notes alone are not.
    for (CStringW COrderItem::*field : {&COrderItem::ContactName, &COrderItem::ContactPhone, &COrderItem::ContactEmail}) {
        COrderItem with;
        with.*field = u"x";
        EXPECT_TRUE(with.HasContact());
    }
}

TEST(OrderPreOrderIDs, AreTheNonEmptyOnesInItemOrderWithRepeats)
{
    COrder order;
    for (const char16_t* id : {u"7", u"", u"3", u"7"}) {
        COrderItem item;
        item.PreOrderID = CObjectID(id);
        order.Items.append(item);
    }
    // The empty ID is skipped, while the second 7 stays: the result is a list in item order, not a
    // set.
    EXPECT_EQ(order.GetPreOrderIDs(), QList<CObjectID>({CObjectID(u"7"), CObjectID(u"3"), CObjectID(u"7")}));
}

// ---- equality ---------------------------------------------------------------------------

COrder comparedOrder()
{
    // The baseline fills every level that the table entries reach into, so
    // Items[0].Components[0].Images[0] exists. ContactName is the only contact field set, so
    // clearing it leaves the item without a contact.
    COrder order(1, QDateTime(QDate(2024, 1, 1), QTime(1, 0)), QDate(2024, 1, 1), u"K", u"C",
                 COrderObject(COrderObject::Subject, u"S"));
    order.ProductsCost = COleCurrency(10, 0);
    COrderItem item(u"I", u"K", COrderItem::TargetSubject, u"T", u"P", u"PC", u"PN", u"", u"", 1,
                    COleCurrency(10, 0), CObjectID());
    item.Components = {component({image(1, u"a")})};
    item.Texts[u"Name"] = u"v";
    item.ContactName = u"Ann";
    item.Identification = std::make_shared<COrderItemIdentifiySubject>(u"L", u"", u"", u"", u"");
    order.Items = {item};
    return order;
}

struct EqualityCase {
    // Also serves as the test's name suffix through CaseNameFromField, so it must be unique and
    // hold only letters, digits and underscores.
    const char* name;
    std::function<void(COrder&)> change;
    bool equal;
};

void PrintTo(const EqualityCase& c, std::ostream* out) { *out << c.name; }

class OrderEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(OrderEquality, ComparesWhatAShownOrderShows)
{
    const COrder original = comparedOrder();
    // A copy is needed here, not a second call of comparedOrder(). Identifications compare by
    // object and not by content, so two orders built separately would differ before any change is
    // made.
    COrder changed = original;
    GetParam().change(changed);
    EXPECT_EQ(changed == original, GetParam().equal);
    EXPECT_EQ(changed != original, !GetParam().equal);
}

// The entries expecting true list what equality ignores, such as the source, dates, charges and
// the wording of a contact. Whether an item has a contact at all does count. The text_value entry
// writes to "name" and so reaches the baseline's "Name", because text names are looked up without
// letter case.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderEquality,
    ::testing::Values(
        EqualityCase{"copy", [](COrder&) {}, true},
        EqualityCase{"source", [](COrder& o) { o.Source = 3; }, true},
        EqualityCase{"created", [](COrder& o) { o.OrderCreated = QDateTime(); }, true},
        EqualityCase{"order_date", [](COrder& o) { o.OrderDate = QDate(); }, true},
        EqualityCase{"second_object", [](COrder& o) { o.SecondObject = COrderObject(COrderObject::Family, u"F"); }, true},
        EqualityCase{"costs", [](COrder& o) { o.Costs = {COrderCharge{u"c", COleCurrency(1, 0)}}; }, true},
        EqualityCase{"taxes", [](COrder& o) { o.Taxes = {COrderTax{u"t", 1, {}, {}}}; }, true},
        EqualityCase{"offer_key", [](COrder& o) { o.Items[0].OfferKey = u"O"; }, true},
        EqualityCase{"contact_texts", [](COrder& o) { o.Items[0].ContactName = u"Bob"; }, true},
        EqualityCase{"contact_gone", [](COrder& o) { o.Items[0].ContactName.clear(); }, false},
        EqualityCase{"key", [](COrder& o) { o.OrderKey = u"k"; }, false},
        EqualityCase{"object_kind", [](COrder& o) { o.Object.kind = COrderObject::Family; }, false},
        EqualityCase{"object_key", [](COrder& o) { o.Object.key = CObjectID(u"s"); }, false},
        EqualityCase{"amount_by_one_ten_thousandth", [](COrder& o) { o.ProductsCost += COleCurrency(0, 1); }, false},
        EqualityCase{"amount_status", [](COrder& o) { o.Tax.SetStatus(COleCurrency::invalid); }, false},
        EqualityCase{"email", [](COrder& o) { o.Email = u"e"; }, false},
        EqualityCase{"card_number", [](COrder& o) { o.PmtCcNumber = u"1"; }, false},
        EqualityCase{"existence", [](COrder& o) { o.Existence = 2; }, false},
        EqualityCase{"pre_order_set", [](COrder& o) { o.PreOrderSetID = CObjectID(u"S"); }, false},
        EqualityCase{"item_count", [](COrder& o) { o.Items.append(o.Items[0]); }, false},
        EqualityCase{"item_cost", [](COrder& o) { o.Items[0].Cost = COleCurrency(9, 0); }, false},
        EqualityCase{"item_status", [](COrder& o) { o.Items[0].IdentifyStatus = 1; }, false},
        EqualityCase{"component_code", [](COrder& o) { o.Items[0].Components[0].ProductCode = u"x"; }, false},
        EqualityCase{"component_image", [](COrder& o) { o.Items[0].Components[0].Images[0].Sequence = 2; }, false},
        EqualityCase{"text_value", [](COrder& o) { o.Items[0].Texts[u"name"] = u"w"; }, false},
        EqualityCase{"text_name_case", [](COrder& o) {
                         // Clearing comes first because a lookup ignoring letter case would find
                         // the existing "Name" entry and leave its spelling alone. Equality does
                         // see the spelling, so the new key must really be inserted.
                         o.Items[0].Texts.clear();
                         o.Items[0].Texts[u"NAME"] = u"v";
                     }, false},
        EqualityCase{"identification_same_content_other_object", [](COrder& o) {
                         o.Items[0].Identification =
                             std::make_shared<COrderItemIdentifiySubject>(u"L", u"", u"", u"", u"");
                     }, false},
        EqualityCase{"identification_gone", [](COrder& o) { o.Items[0].Identification.reset(); }, false}),
    testsupport::CaseNameFromField(&EqualityCase::name));

TEST(OrderItemTexts, NamesCompareWithoutLetterCase)
{
    COrderItemTexts texts;
    texts[u"Size"] = u"1";
    texts[u"SIZE"] = u"2";
    texts[u"\u00c4rger"] = u"3";
    texts[u"\u00e4RGER"] = u"4";
    // Four writes leave two entries, each holding the value written last. The second pair shows
    // that letters outside ASCII are folded as well.
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at(u"size"), u"2");
    EXPECT_EQ(texts.at(u"\u00e4rger"), u"4");
}

// ---- retouch records --------------------------------------------------------------------

struct RetouchCase {
    const char* name;
    std::function<void(CRetouch&)> change;
    bool equal;
};

void PrintTo(const RetouchCase& c, std::ostream* out) { *out << c.name; }

CRetouch retouch()
{
    CRetouch r;
    r.RetouchID = u"R";
    r.RetouchDate = COleDateTime(2024, 2, 3, 4, 5, 6);
    r.OrderKey = u"O";
    r.ProductKey = u"P";
    r.Status = 1;
    r.Object = COrderObject(COrderObject::Image, u"I");
    r.Locked = CUserTimeStamp{COleDateTime(2024, 2, 3, 5, 0, 0), u"ann"};
    r.Completed = CUserTimeStamp{COleDateTime(), u""};
    // One date in the baseline is null while the others are valid, so the table can test a null
    // date against a valid one and against another null one.
    r.Completed.At.SetStatus(COleDateTime::null);
    return r;
}

// COleDateTime counts in days, so one second is 1/86400 of its unit.
const double kSecond = 1.0 / 86400;

class RetouchEquality : public ::testing::TestWithParam<RetouchCase> {};

TEST_P(RetouchEquality, DatesWithinHalfASecondAreEqual)
{
    CRetouch changed = retouch();
    GetParam().change(changed);
    // Unlike orders, retouches can be compared with a freshly built baseline, as they hold no
    // pointer that is compared by identity.
    EXPECT_EQ(changed == retouch(), GetParam().equal);
}

// The tolerance works in both directions: 0.4 s later and 0.49 s earlier are equal, 0.51 s is not.
// Two null dates are equal whatever number they hold, but a null and a valid date differ. Names
// and IDs compare with letter case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetouchEquality,
    ::testing::Values(
        RetouchCase{"copy", [](CRetouch&) {}, true},
        RetouchCase{"date_0_4_s_later", [](CRetouch& r) { r.RetouchDate.m_dt += 0.4 * kSecond; }, true},
        RetouchCase{"date_0_49_s_earlier", [](CRetouch& r) { r.Locked.At.m_dt -= 0.49 * kSecond; }, true},
        RetouchCase{"date_0_51_s_later", [](CRetouch& r) { r.RetouchDate.m_dt += 0.51 * kSecond; }, false},
        RetouchCase{"date_one_second_later", [](CRetouch& r) { r.Locked.At.m_dt += kSecond; }, false},
        RetouchCase{"null_and_valid", [](CRetouch& r) { r.Completed.At = COleDateTime(2024, 1, 1, 0, 0, 0); }, false},
        RetouchCase{"valid_and_null", [](CRetouch& r) { r.RetouchDate.SetStatus(COleDateTime::null); }, false},
        RetouchCase{"null_with_another_value", [](CRetouch& r) { r.Completed.At.m_dt = 5; }, true},
        RetouchCase{"status", [](CRetouch& r) { r.Status = -1; }, false},
        RetouchCase{"object", [](CRetouch& r) { r.Object.kind = COrderObject::Subject; }, false},
        RetouchCase{"locked_by_case", [](CRetouch& r) { r.Locked.By = u"Ann"; }, false},
        RetouchCase{"completed_by", [](CRetouch& r) { r.Completed.By = u"x"; }, false},
        RetouchCase{"id", [](CRetouch& r) { r.RetouchID = u"r"; }, false}),
    testsupport::CaseNameFromField(&RetouchCase::name));

TEST(RetouchDates, NotValidDatesAreNeverEqualAndTimesBefore1900CompareOnTheClock)
{
    CRetouch a = retouch();
    // An invalid date is not even equal to its own copy, so this retouch differs from b although
    // every field matches.
    a.RetouchDate.SetStatus(COleDateTime::invalid);
    CRetouch b = a;
    EXPECT_FALSE(a == b);

    // 30 December 1899 00:00:00 and 29 December 1899 23:59:59.7 are 0.3 s apart
    a = retouch();
    b = retouch();
    a.RetouchDate = COleDateTime(0.0);
    // Below zero the whole part counts days back, but the fraction still runs forward through the
    // day. This value is about -1.9999965: day -1 at 0.9999965 of a day, or 23:59:59.7.
    // Subtracting the raw numbers would give almost two days instead of 0.3 s.
    b.RetouchDate = COleDateTime(-(2.0 - 0.3 * kSecond)); // day -1, fraction of 23:59:59.7
    EXPECT_TRUE(a == b);
}

// ---- card numbers -----------------------------------------------------------------------

struct MaskCase {
    const char16_t* number;
    const char16_t* masked;
};

void PrintTo(const MaskCase& c, std::ostream* out) { *out << testsupport::Quoted(c.number); }

class CardNumberMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CardNumberMask, KeepsTheLastFourDigitsOnlyAndIsItsOwnResult)
{
    const CStringW masked = MaskCardNumber(GetParam().number);
    EXPECT_EQ(masked, CStringW(GetParam().masked));
    // Masking again must change nothing, so a number that is already masked can pass through the
    // function once more.
    EXPECT_EQ(MaskCardNumber(masked), masked);
}

// Digits, stars and X keep a place, and other characters are dropped. All places but the last four
// become stars, and an X becomes a star. For "1234**" the six places end in 3, 4 and two stars, so
// only 1 and 2 are replaced, giving "**34**". Fewer than five places leave the digits as they are.
INSTANTIATE_TEST_SUITE_P(Cases, CardNumberMask,
                         ::testing::Values(MaskCase{u"4111111111111234", u"************1234"},
                                           MaskCase{u"4111 1111-1111 1234", u"************1234"},
                                           MaskCase{u"378282246310005", u"***********0005"},
                                           MaskCase{u"************1234", u"************1234"},
                                           MaskCase{u"XXXX-XXXX-XXXX-9876", u"************9876"},
                                           MaskCase{u"VISA ending 1234", u"1234"},
                                           MaskCase{u"12", u"12"},
                                           MaskCase{u"1234**", u"**34**"},
                                           MaskCase{u"n/a", u""},
                                           MaskCase{u"", u""}),
                         testsupport::PrintedName());

} // namespace
