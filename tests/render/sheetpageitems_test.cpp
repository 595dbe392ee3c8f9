// The sheet of a job: which subjects and images go on it, their pages, copies, breaks and
// duplex backs, the page objects and their step-by-step preparation, and the sheet's fields.

#include "document/orders/order.h"
#include "document/store/ordercode.h"
#include "foundation/myexception.h"
#include "imaging/objects/textkinds.h"
#include "designbuilders.h"
#include "platform/widetext.h"
#include "render/pageprint.h"
#include "render/renderdevice.h"
#include "render/sheetpageitems.h"
#include "sheetjob.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace sheettest;

namespace {

// Runs whole sheets over a real job: subjects are added, the plate and settings chosen, and a
// CSheetPageItems made from them is asked for its entries, page objects, fields and preview. The
// fixture saves this plate before each test, and the tests change its choice and settings before
// they call Sheet. What a sheet answers about side, blocks, title and text depends on the page
// last given to SetCurrentPage, counted from 0. The order filter test runs on both kinds of store,
// the others on a job file or on no job at all.
ImageObjectPtr TextPlate(const QString& text)
{
    RegisterTextAndBarcodeKinds();
    ImageObjectPtr plate = Composite(4, 6);
    ImageObjectPtr object;
    CreateImageObject(KIND_TEXT, &object);
    std::dynamic_pointer_cast<ITextObject>(object)->SetText(text, -1);
    Place(plate, object, 2, 0.5, 3.6, 0.8);
    ImageObjectPtr holder;
    CreateImageObject(KIND_IMAGE_HOLDER, &holder);
    Place(plate, holder, 2, 3, 3, 4);
    return plate;
}

// Holds the job and the options of a sheet; the derived fixtures differ only in the store they
// pass on. The base takes the store as an argument because the job is opened while the fixture is
// constructed.
class SheetItemsOfJob : public ::testing::Test {
protected:
    explicit SheetItemsOfJob(const StoreKind& store) : job(store)
    {
        // Each word with an @ is a field the sheet fills in, so the text of a page tells the
        // sheet's title, the page number and count, and the subject: "Proofs 2/2 Cy".
        job.SaveDesign(QStringLiteral("plate"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Plate"),
                       TextPlate(QStringLiteral("@sheet @pagenumber/@pagecount @name")));
        choice.PlateDesign = CObjectID(u"plate");
        choice.Arrangement.Units = UNITS_INCH;
        choice.Arrangement.Landscape = false;
        settings.Keys[0] = {1, 0, u"Name", true};
    }

    // Each call makes a new sheet from the present choice and settings, so change those first. The
    // sheet is given a pointer to the job's document and must not outlive the fixture.
    std::unique_ptr<CSheetPageItems> Sheet(const CItemsSet& items = CItemsSet(true))
    {
        return std::make_unique<CSheetPageItems>(&job.Document(), QStringLiteral("Proofs"), items, choice, settings);
    }

    // The pages as subject names, "-" for a break's place.
    QVector<QStringList> Names(CSheetPageItems& sheet)
    {
        QVector<QStringList> pages;
        for (const SheetEntryPage& page : sheet.Pages()) {
            QStringList names;
            for (const SheetEntry& entry : page)
                names << (entry.IsBreak() ? QStringLiteral("-") : m_names.value(entry.subject.toQString()));
            pages << names;
        }
        return pages;
    }

    // Remembers the name under the subject's id, since the entries of a page carry ids only and
    // Names has to translate them back. A picture number of 0 adds the subject without an image.
    CObjectID Add(const QString& name, int picture, const CObjectID& folder = CObjectID())
    {
        const CObjectID subject = job.AddSubject(name, name.toUpper(), picture, folder);
        m_names[subject.toQString()] = name;
        return subject;
    }

    // Reads the text from the first block of the page that is a composite, passing over other
    // objects. It takes item 0 of that block, which works because TextPlate places its text before
    // the holder; a plate built in another order would break this. A page without such a block
    // gives an empty string.
    QString PageText(CSheetPageItems& sheet, int part = 1)
    {
        const ImageObjectPtr page = sheet.GetPageObject(part);
        auto composite = std::dynamic_pointer_cast<IImageComposite>(page);
        LONG count = 0;
        composite->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            ImageObjectPtr block;
            composite->GetItem(VariantFromI4(i), &block);
            auto inner = std::dynamic_pointer_cast<IImageComposite>(block);
            if (!inner)
                continue;
            ImageObjectPtr first;
            inner->GetItem(VariantFromI4(0), &first);
            auto text = std::dynamic_pointer_cast<ITextContent>(first);
            LONG n = 0;
            text->GetLength(&n);
            QString content;
            text->GetText(0, n - 1, &content);
            return content;
        }
        return QString();
    }

    SheetJob job;
    SheetDesignChoice choice;
    SheetSettings settings;
    QMap<QString, QString> m_names;
};

class SheetItems : public SheetItemsOfJob {
protected:
    SheetItems() : SheetItemsOfJob(kJobFile) {}
};

// The base is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test. GoogleTest sets the parameter before it constructs the fixture, so
// GetParam can be used here.
class SheetOrderFilter : public SheetItemsOfJob, public ::testing::WithParamInterface<StoreKind> {
protected:
    SheetOrderFilter() : SheetItemsOfJob(GetParam()) {}
};

// The least order code that counts as an order for the filter: one line with one copy.
COrderCode OnePackage()
{
    COrderCode code;
    COrderCodeLine line;
    line.packageCode = u"A";
    line.copies = 1;
    code.Add(line);
    return code;
}

} // namespace

// Four subjects with three copies make 12 entries, six pages of two blocks, and a subject's copies
// may run on to the next page. On separate pages each subject is laid out once, and the two pages
// are printed three times through GetCopies.
TEST_F(SheetItems, CopiesAdjacentOrOnSeparatePages)
{
    for (const char* name : {"Ann", "Bob", "Cy", "Dee"})
        Add(QString::fromLatin1(name), int(m_names.size()) + 1);
    choice.Arrangement.Across = 2;
    choice.Arrangement.CopiesPerSubject = 3;
    auto adjacent = Sheet();
    EXPECT_EQ(Names(*adjacent), (QVector<QStringList>{{"Ann", "Ann"}, {"Ann", "Bob"}, {"Bob", "Bob"},
                                                      {"Cy", "Cy"}, {"Cy", "Dee"}, {"Dee", "Dee"}}));
    EXPECT_EQ(adjacent->GetCopies(), 1);

    choice.Arrangement.Duplicates = SheetArrangement::DuplicatesSeparatePages;
    auto separate = Sheet();
    EXPECT_EQ(Names(*separate), (QVector<QStringList>{{"Ann", "Bob"}, {"Cy", "Dee"}}));
    EXPECT_EQ(separate->GetCopies(), 3);
}

// All three subjects would fit the four blocks of one page, so the second page can come only from
// the change of folder.
TEST_F(SheetItems, FolderBreaksStartPagesAndNameTheFolder)
{
    CTheDocument& document = job.Document();
    const CObjectID a = document.AddFolder(CObjectID(), u"Room A", CDetailsValues());
    const CObjectID b = document.AddFolder(CObjectID(), u"Room B", CDetailsValues());
    const CObjectID ann = Add(QStringLiteral("Ann"), 1, a);
    const CObjectID bob = Add(QStringLiteral("Bob"), 2, a);
    const CObjectID cy = Add(QStringLiteral("Cy"), 3, b);
    choice.Arrangement.Across = 2;
    choice.Arrangement.Down = 2;
    settings.Keys[0] = {2, 0, u"", true};
    settings.Keys[1] = {1, 0, u"Name", true};
    settings.PageBreak = SheetSettings::PageBreakFolder;
    auto sheet = Sheet();
    ASSERT_EQ(Names(*sheet), (QVector<QStringList>{{"Ann", "Bob"}, {"Cy"}}));

    // The fields, the text and the title follow the current page. Page index 1 reads as "2/2" in
    // the text, since the printed number starts at 1.
    sheet->SetCurrentPage(1);
    VARIANT value;
    ASSERT_TRUE(sheet->GetValue(nullptr, u"folder", 0, value, CInfoSource::ModeValue));
    EXPECT_EQ(VariantToQString(value), QStringLiteral("Room B"));
    EXPECT_EQ(PageText(*sheet), QStringLiteral("Proofs 2/2 Cy"));
    EXPECT_EQ(sheet->GetPageTitle(), document.GetItemDisplayName(cy)) << "one subject: its name alone";
    sheet->SetCurrentPage(0);
    // With several subjects the title joins the first and the last name of the page.
    EXPECT_EQ(sheet->GetPageTitle(), document.GetItemDisplayName(ann) + u" ... " + document.GetItemDisplayName(bob));
}

// By default a subject without an image keeps its block and its entry has an empty image id;
// UnmatchedIgnore leaves it out of the pages.
TEST_F(SheetItems, UnmatchedSubjectsKeptWithoutImageOrDropped)
{
    Add(QStringLiteral("Ann"), 1);
    Add(QStringLiteral("Bob"), 0);
    choice.Arrangement.Across = 2;
    auto kept = Sheet();
    ASSERT_EQ(Names(*kept), (QVector<QStringList>{{"Ann", "Bob"}}));
    EXPECT_TRUE(kept->Pages()[0][1].image.IsEmpty());
    settings.Unmatched = SheetSettings::UnmatchedIgnore;
    EXPECT_EQ(Names(*Sheet()), (QVector<QStringList>{{"Ann"}}));
}

// Each front is followed at once by its back with the same entries, so three subjects on two
// blocks give four pages, the even indexes being fronts.
TEST_F(SheetItems, DuplexBacksRepeatTheirFrontsOnMirroredBlocks)
{
    for (const char* name : {"Ann", "Bob", "Cy"})
        Add(QString::fromLatin1(name), int(m_names.size()) + 1);
    choice.Arrangement.Across = 2;
    choice.Arrangement.Flags = SheetArrangement::DuplexCutLeftRight;
    auto sheet = Sheet();
    EXPECT_EQ(Names(*sheet), (QVector<QStringList>{{"Ann", "Bob"}, {"Ann", "Bob"}, {"Cy"}, {"Cy"}}));
    sheet->SetCurrentPage(0);
    EXPECT_FALSE(sheet->IsBackSide());
    // Kept from the front for comparison: on the back, block 1 must lie exactly where block 0 lay,
    // so that both sides of a cut piece belong together.
    const double frontFirst = sheet->GetBlocks()[0].cx;
    sheet->SetCurrentPage(1);
    EXPECT_TRUE(sheet->IsBackSide());
    EXPECT_EQ(sheet->GetBlocks()[1].cx, frontFirst);
    EXPECT_EQ(sheet->GetBlocks()[0].width, 2) << "a plate cut left/right is half as wide";
}

// Two subjects on three blocks leave one block empty. The steps report 0, 1 and 2, and the call
// after the last one returns false.
TEST_F(SheetItems, PageObjectsAndStepByStepPreparation)
{
    Add(QStringLiteral("Ann"), 1);
    Add(QStringLiteral("Bob"), 2);
    choice.Arrangement.Across = 3;
    auto sheet = Sheet();
    sheet->SetCurrentPage(0);
    // An unknown part must throw with this code and not return null, so reaching the next
    // statement is a failure.
    try {
        sheet->GetPageObject(3);
        ADD_FAILURE() << "part 3 is no part";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_UNEXPECTED);
    }
    ASSERT_NE(sheet->GetPageObject(0), nullptr);
    // Starts at -1 so that the first step is seen to write its 0.
    int out = -1;
    EXPECT_TRUE(sheet->PrepareStep(&out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(sheet->PrepareStep(&out));
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(sheet->PrepareStep(&out));
    EXPECT_EQ(out, 2);
    EXPECT_FALSE(sheet->PrepareStep(&out));
    EXPECT_EQ(sheet->GetUsedImages().size(), 2u);
    // Collected into a set that holds an image already: added to, not replaced.
    const CObjectID earlier(u"earlier");
    std::set<CObjectID> collected{earlier};
    sheet->GetUsedImagesScratch(collected);
    std::set<CObjectID> expected = sheet->GetUsedImages();
    expected.insert(earlier);
    EXPECT_EQ(collected, expected);
    // A sheet just made has prepared nothing yet, so it adds no image to the set, though the job
    // has two.
    std::set<CObjectID> none;
    Sheet()->GetUsedImagesScratch(none);
    EXPECT_TRUE(none.empty()) << "a page that fetched no image";
    EXPECT_EQ(PageText(*sheet, 0), QStringLiteral("Proofs 1/1 Ann"));
}

// Without its plate the sheet answers questions about pages and frame with zero and BuildPages
// with false, while BuildEntryPages throws. Callers of the last one have to be ready for the
// exception.
TEST_F(SheetItems, NoPlateMeansNoPages)
{
    Add(QStringLiteral("Ann"), 1);
    choice.PlateDesign = CObjectID(u"gone");
    auto sheet = Sheet();
    EXPECT_EQ(sheet->GetPageCount(), 0);
    EXPECT_EQ(sheet->GetPageFrame().width, 0);
    EXPECT_FALSE(sheet->BuildPages());
    EXPECT_THROW(sheet->BuildEntryPages(true), CMyException);
}

// Each comparison changes one argument, so each must take part in the key, and ids that differ
// only in case count as different. Equal arguments must give an equal key, or a stored picture
// would never be found again.
TEST(SheetKeys, PictureAndHolderKeysFollowTheirContent)
{
    const QByteArray draft = CSheetPageItems::PictureKey(CObjectID(u"img"), CObjectID(u"v1"), 1, false);
    EXPECT_NE(draft, CSheetPageItems::PictureKey(CObjectID(u"img"), CObjectID(u"v1"), 1, true));
    EXPECT_NE(draft, CSheetPageItems::PictureKey(CObjectID(u"img"), CObjectID(u"v2"), 1, false));
    EXPECT_NE(draft, CSheetPageItems::PictureKey(CObjectID(u"IMG"), CObjectID(u"v1"), 1, false));
    EXPECT_EQ(draft, CSheetPageItems::PictureKey(CObjectID(u"img"), CObjectID(u"v1"), 1, false));
    EXPECT_EQ(draft.size(), 16);
    // The boundary between the two strings must count: joined with a slash, and with the empty one
    // left out, both pairs would read "a/b".
    EXPECT_NE(CSheetPageItems::HolderKey(CObjectID(u"s"), QStringLiteral("a"), QStringLiteral("b")),
              CSheetPageItems::HolderKey(CObjectID(u"s"), QStringLiteral("a/b"), QString()));
}

// Two plates of 4 x 6 make a page of 8 x 6 inches, which fits the 400 x 300 dialog at 50 pixels an
// inch. The block centres are then at x = 100 and x = 300, with y = 150, and both points lie
// inside a holder.
TEST_F(SheetItems, PreviewOfOneBlockDrawsThatBlockAlone)
{
    Add(QStringLiteral("Ann"), 1);
    Add(QStringLiteral("Bob"), 2);
    choice.Arrangement.Across = 2;
    auto sheet = Sheet();
    sheet->SetCurrentPage(0);
    // Preparation is started and run to its end before drawing, so that the holder has its picture
    // when the preview is painted.
    sheet->StartPreparing();
    sheet->PrepareAll();
    const QColor canvas(0xC0, 0xC0, 0xC0);
    QImage dialog(400, 300, QImage::Format_RGB32);
    dialog.fill(canvas);
    {
        // The painter ends with this block, before the pixels are read.
        QPainter painter(&dialog);
        sRgbDevice device(false);
        DrawPagePreview(&painter, device, dialog.rect(), *sheet, TOvuSize{UNITS_RELATIVE, 1.0, 1.0, 0}, 0, 0, 2);
    }
    // The page (8 x 6 inches) fills the width: the left block stays as the dialog was, the
    // holder of the right one shows Bob's picture.
    EXPECT_EQ(dialog.pixelColor(100, 150), canvas);
    const QColor bob = dialog.pixelColor(300, 150);
    // Scaling and colour conversion may shift a value slightly, so up to 8 per channel is allowed;
    // the colours of Ann and Bob are much further apart than that.
    EXPECT_NEAR(bob.red(), ColourOf(2).red(), 8);
    EXPECT_NEAR(bob.green(), ColourOf(2).green(), 8);
    EXPECT_NEAR(bob.blue(), ColourOf(2).blue(), 8);
}

// Saves a second plate that shows only the field for the set's name. SaveDesign has the library
// read its folders again, so the design can be chosen straight away.
TEST_F(SheetItems, TheChosenDefaultOrderSetIsNamedAsTheProgramNamesIt)
{
    Add(QStringLiteral("Ann"), 1);
    job.SaveDesign(QStringLiteral("orders"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Orders"),
                   TextPlate(QStringLiteral("@ordersetname")));
    choice.PlateDesign = CObjectID(u"orders");
    settings.OrderSet = kDefaultOrderSet;
    auto sheet = Sheet();
    sheet->SetCurrentPage(0);
    EXPECT_EQ(PageText(*sheet), QStringLiteral("[default]"));
}

// Ann has a pre-order in the default set, Bob one in the set "Fall", Cy an order, Dee none.
TEST_P(SheetOrderFilter, WithoutAChosenSetAnyOrderCountsElseThePreOrdersOfTheSet)
{
    CTheDocument& document = job.Document();
    const CObjectID ann = Add(QStringLiteral("Ann"), 1);
    const CObjectID bob = Add(QStringLiteral("Bob"), 2);
    const CObjectID cy = Add(QStringLiteral("Cy"), 3);
    Add(QStringLiteral("Dee"), 4);
    const CObjectID fall = document.Impl().AddOrderSet(u"Fall");
    // The empty id at the end puts the pre-order in the default set; Bob's names the set "Fall".
    document.AddPreOrderItem(COrderObject(COrderObject::Subject, ann), OnePackage(), CStringW(), CObjectID());
    document.AddPreOrderItem(COrderObject(COrderObject::Subject, bob), OnePackage(), CStringW(), fall);
    COrder order(0, QDateTime(QDate(2024, 5, 6), QTime(9, 30), Qt::UTC), QDate(2024, 5, 6), u"O1", CStringW(),
                 COrderObject());
    // The order item refers to Cy by the subject's key, whereas the pre-orders take the subject's
    // id.
    order.Items = {COrderItem(u"I1", u"O1", COrderItem::TargetSubject, document.GetItemKey(cy), u"P-A", u"code",
                              u"name", CStringW(), CStringW(), 1, COleCurrency(5, 0), CObjectID())};
    document.AddOrder(order);
    // Four blocks hold all subjects on one page, so the first page is the whole result of the
    // filter.
    choice.Arrangement.Across = 4;

    // The two values of ordered split the subjects into complementary groups. Once a set is chosen
    // Cy's order no longer counts, so Cy moves to those without; and "FALL" finds the set "Fall",
    // so case is ignored in the name.
    const struct {
        bool ordered;
        CStringW set;
        QStringList names;
    } cases[] = {
        {true, CStringW(), {"Ann", "Bob", "Cy"}},
        {false, CStringW(), {"Dee"}},
        {true, kDefaultOrderSet, {"Ann"}},
        {false, kDefaultOrderSet, {"Bob", "Cy", "Dee"}},
        {true, u"FALL", {"Bob"}},
    };
    for (const auto& c : cases) {
        settings.OrderFilter = true;
        settings.Ordered = c.ordered;
        settings.OrderSet = c.set;
        const QVector<QStringList> pages = Names(*Sheet());
        // Asking for page 0 with value gives an empty list if the filter left no pages, so a wrong
        // result fails the comparison instead of reading past the end.
        EXPECT_EQ(pages.value(0), c.names) << "ordered " << c.ordered << " set '" << AsQString(c.set).toStdString()
                                           << "'";
    }
}

// The same expectations hold for both stores, and the store's name becomes part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Stores, SheetOrderFilter, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });
