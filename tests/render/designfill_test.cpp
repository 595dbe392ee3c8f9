// Filling a design's objects from a source: which objects are duplicated, what each kind
// takes from the source, and the content keys of what changed.

#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "designbuilders.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "render/designfill.h"

#include <QDir>
#include <QImage>
#include <QMap>

#include <gtest/gtest.h>

using namespace ovuImage;
using sheettest::Composite;
using sheettest::Place;

namespace {

// Answers texts from a table and, for objects, a bitmap frame per field (counting questions).
class Source : public CInfoSource {
public:
    Source() : CInfoSource(nullptr) {}
    bool GetValue(const CStringW* object, const CStringW& field, int, VARIANT& value, int mode) override
    {
        // The key is "object:field" when an object is named and the bare field otherwise, so
        // object "team" with field "colour" looks up "team:colour".
        const QString key = (object ? AsQString(*object) + QLatin1Char(':') : QString()) + AsQString(field);
        if (mode == ModeObject) {
            // Counted before the lookup, so questions that get no answer are counted too. The
            // label test depends on this for "missing".
            ++objectQuestions[key.toLower()];
            if (!pictures.contains(key.toLower()))
                return false;
            // The frame from the table is handed out itself, which lets tests compare a holder's
            // content with the table entry by pointer.
            value.vt = VT_UNKNOWN;
            value.punkVal = pictures[key.toLower()];
            return true;
        }
        // Texts are matched in the case asked, unlike pictures, whose keys are lowered. Checking
        // first also keeps the operator[] below from inserting an empty entry into the map.
        if (!texts.contains(key))
            return false;
        value = VariantFromQString(texts[key]);
        return true;
    }
    QMap<QString, QString> texts;
    QMap<QString, ImageObjectPtr> pictures;
    QMap<QString, int> objectQuestions;
};

// EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions returning
// void. After a failure the caller gets whatever pointer was left, null at first.
ImageObjectPtr Make(LONG kind)
{
    ImageObjectPtr object;
    EXPECT_EQ(CreateImageObject(kind, &object), S_OK);
    return object;
}

// Builds a frame around a plain green picture that goes through a PNG in the temp folder. The file
// name is made from the size alone, so two pictures of one size write to the same file.
ImageObjectPtr Picture(QSize size)
{
    ImagePtr image;
    CreateImage(&image);
    ImageObjectPtr frame = Make(KIND_BITMAP_FRAME);
    QImage pixels(size, QImage::Format_RGB32);
    pixels.fill(Qt::green);
    const QString file = QDir::temp().filePath(QStringLiteral("quillmar-fill-%1x%2.png").arg(size.width()).arg(size.height()));
    pixels.save(file);
    image->LoadFile(file, 0);
    std::dynamic_pointer_cast<IBitmapFrame>(frame)->SetImage(image);
    // The bytes not listed are zero. Every picture made here carries this same key, so keys can't
    // tell two of them apart.
    const BYTE key[16] = {1, 2, 3};
    std::dynamic_pointer_cast<IObjectKey>(frame)->SetKey(key);
    return frame;
}

QByteArray Key(const ImageObjectPtr& object)
{
    return ContentKeyOf(object.get());
}

// Reads the object that stands in the composite now, which after a fill may differ from the one
// placed there. The index starts at 0 in the order of placing, and root must be a composite, since
// the cast is not checked.
ImageObjectPtr Item(const ImageObjectPtr& root, LONG index)
{
    ImageObjectPtr item;
    std::dynamic_pointer_cast<IImageComposite>(root)->GetItem(VariantFromI4(index), &item);
    return item;
}

// Null means that nothing was put into the holder, which is how the tests recognise an unresolved
// label.
ImageObjectPtr Content(const ImageObjectPtr& holder)
{
    ImageObjectPtr content;
    std::dynamic_pointer_cast<IImageHolder>(holder)->GetContent(&content);
    return content;
}

ImageObjectPtr Labeled(const QString& label)
{
    ImageObjectPtr holder = Make(KIND_LABELED_IMAGE);
    std::dynamic_pointer_cast<ILabeledImageObject>(holder)->SetLabel(VariantFromQString(label));
    return holder;
}

} // namespace

TEST(DesignFill, CompositeObjectsAreDuplicatesFilledInPlace)
{
    // Done before the first barcode and text objects are made. The other tests here create neither
    // kind.
    RegisterTextAndBarcodeKinds();
    ImageObjectPtr root = Composite(4, 6);
    ImageObjectPtr barcode = Make(KIND_BARCODE);
    std::dynamic_pointer_cast<IBarcodeObject>(barcode)->SetText(QStringLiteral("FIXED-1"));
    ImageObjectPtr nested = Composite(2, 2);
    ImageObjectPtr text = Make(KIND_TEXT);
    std::dynamic_pointer_cast<ITextObject>(text)->SetText(QStringLiteral("@name"), -1);
    // The text stands two levels down, root then nested, so the fill has to go into inner
    // composites to reach it.
    Place(nested, text, 1, 1, 2, 1);
    Place(root, barcode, 2, 1, 3, 1);
    Place(root, nested, 2, 4, 2, 2);
    // Taken before the fill, to compare with the key of the duplicate afterwards.
    const QByteArray barcodeKey = Key(barcode);

    Source source;
    source.texts["name"] = QStringLiteral("Ann");
    FillDesignObject(root, source, false, 0);
    const ImageObjectPtr filledBarcode = Item(root, 0);
    EXPECT_NE(filledBarcode, barcode) << "the template's object is replaced by its duplicate";
    EXPECT_NE(Key(filledBarcode), barcodeKey) << "a barcode without @ still gets a new key";
    QString code;
    std::dynamic_pointer_cast<IBarcodeObject>(filledBarcode)->GetText(&code);
    EXPECT_EQ(code, QStringLiteral("FIXED-1"));
    // Item 1 of the root is the nested composite, placed after the barcode, and item 0 within it
    // is the text.
    const ImageObjectPtr filledText = Item(Item(root, 1), 0);
    EXPECT_NE(filledText, text);
    LONG n = 0;
    std::dynamic_pointer_cast<ITextContent>(filledText)->GetLength(&n);
    QString content;
    std::dynamic_pointer_cast<ITextContent>(filledText)->GetText(0, n - 1, &content);
    EXPECT_EQ(content, QStringLiteral("Ann"));
    // The length is asked again because n still belongs to the filled text, and "@name" is longer
    // than "Ann".
    std::dynamic_pointer_cast<ITextContent>(text)->GetLength(&n);
    std::dynamic_pointer_cast<ITextContent>(text)->GetText(0, n - 1, &content);
    EXPECT_EQ(content, QStringLiteral("@name")) << "the template stays a template";

    // A single object is filled itself.
    ImageObjectPtr lone = Make(KIND_BARCODE);
    std::dynamic_pointer_cast<IBarcodeObject>(lone)->SetText(QStringLiteral("@name"));
    FillDesignObject(lone, source, false, 0);
    // The same pointer is read after the fill, since a lone object has no container in which a
    // duplicate could take its place. Until here code holds "FIXED-1", so a leftover value can't
    // satisfy the check.
    std::dynamic_pointer_cast<IBarcodeObject>(lone)->GetText(&code);
    EXPECT_EQ(code, QStringLiteral("Ann"));
}

TEST(DesignFill, LabelsAreResolvedOnceWithoutRegardToCase)
{
    ImageObjectPtr root = Composite(4, 6);
    Place(root, Labeled(QStringLiteral("Logo")), 1, 1, 1, 1);
    Place(root, Labeled(QStringLiteral("LOGO")), 3, 1, 1, 1);
    Place(root, Labeled(QStringLiteral("Missing")), 1, 3, 1, 1);
    Place(root, Labeled(QStringLiteral("missing")), 3, 3, 1, 1);
    Source source;
    // The table key must be lower case, because Source lowers the key of an object question before
    // looking it up.
    source.pictures["logo"] = Picture(QSize(20, 10));
    FillDesignObject(root, source, false, 0);
    EXPECT_EQ(Content(Item(root, 0)), source.pictures["logo"]);
    EXPECT_EQ(Content(Item(root, 1)), source.pictures["logo"]);
    // Both spellings share one counter, so 1 means that the second holder took the answer found
    // for the first.
    EXPECT_EQ(source.objectQuestions.value("logo"), 1);
    EXPECT_EQ(Content(Item(root, 2)), nullptr);
    EXPECT_EQ(Content(Item(root, 3)), nullptr);
    // One unresolved label asks the source as often as a design holding it once does.
    ImageObjectPtr single = Composite(4, 6);
    Place(single, Labeled(QStringLiteral("Missing")), 1, 3, 1, 1);
    // A fresh source starts its counters at zero. Its count for one holder is the measure, so the
    // test doesn't fix how many questions an unresolved label takes.
    Source once;
    FillDesignObject(single, once, false, 0);
    // Without this the comparison below would also hold if neither design had asked at all, as 0
    // equals 0.
    EXPECT_GT(once.objectQuestions.value("missing"), 0);
    EXPECT_EQ(source.objectQuestions.value("missing"), once.objectQuestions.value("missing"))
        << "an unresolved label is not asked again";
}

TEST(DesignFill, HoldersTurnToTheirContentOnlyWhenAsked)
{
    struct Case {
        const char* name;
        double width, height;
        LONG flags;
        double angle;
    };
    // The picture is always 30 x 40, a portrait. Only the 3 x 2 holder lies across it, and it
    // turns by 0.25, a quarter turn, when the flag is given.
    const Case cases[] = {
        {"portrait picture turns a landscape holder", 3, 2, FillTurnHoldersToFit, 0.25},
        {"without the flag nothing turns", 3, 2, 0, 0},
        {"a square holder never turns", 2, 2, FillTurnHoldersToFit, 0},
        {"matching orientation stays", 2, 3, FillTurnHoldersToFit, 0},
    };
    for (const Case& c : cases) {
        ImageObjectPtr root = Composite(4, 6);
        Place(root, Make(KIND_IMAGE_HOLDER), 2, 3, c.width, c.height);
        Source source;
        source.pictures[""] = Picture(QSize(30, 40));
        FillDesignObject(root, source, false, c.flags);
        OvuFrame frame;
        // The angle belongs to the item's frame in the composite, so it is read from the root and
        // not from the holder.
        std::dynamic_pointer_cast<IImageComposite>(root)->GetItemFrame(VariantFromI4(0), &frame);
        EXPECT_DOUBLE_EQ(frame.angle, c.angle) << c.name;
        // The picture has to arrive in every case, whether or not the holder turned.
        EXPECT_EQ(Content(Item(root, 0)), source.pictures[""]) << c.name;
    }
}

TEST(DesignFill, FillColoursFromFieldsAndKeys)
{
    struct Case {
        const char* name;
        const char* field1;
        const char* value;
        COLORREF colour1;
        bool changed;
    };
    // A COLORREF keeps red in its lowest byte and blue in its third, so "255,0,0" gives 0x0000FF
    // and "0 0 255" gives 0xFF0000.
    const Case cases[] = {
        {"directive colour", "house", "//C 255,0,0/", 0x0000FF, true},
        {"object and field", "team:colour", "0 0 255", 0xFF0000, true},
        {"no answer keeps the colours", "nothing", nullptr, 0x00FF00, false},
    };
    for (const Case& c : cases) {
        ImageObjectPtr fill = Make(KIND_FILL);
        // The starting green differs from both answered colours, so a fill that did nothing would
        // show in those cases.
        std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(0x00FF00, 0x00FF00);
        fill->SetValue(QStringLiteral("color1field"), VariantFromQString(QString::fromLatin1(c.field1)));
        const QByteArray before = Key(fill);
        Source source;
        // With no value the table stays empty and GetValue returns false, which is the "no answer"
        // case.
        if (c.value)
            source.texts[QString::fromLatin1(c.field1)] = QString::fromLatin1(c.value);
        FillDesignObject(fill, source, false, 0);
        COLORREF colour = 0;
        std::dynamic_pointer_cast<IFillObject>(fill)->GetColor1(&colour);
        EXPECT_EQ(colour, c.colour1) << c.name;
        // The key must change exactly when a colour was taken. An unanswered field has to leave it
        // as it was.
        EXPECT_EQ(Key(fill) != before, c.changed) << c.name;
    }
}

TEST(DesignFill, DuplicateNeedsAContainer)
{
    try {
        // The object is valid, so the missing container alone must cause the error. Returning
        // normally reaches ADD_FAILURE, and an exception of another type passes the handler and
        // fails the test.
        ReplaceWithDuplicate(nullptr, Make(KIND_FILL), true);
        ADD_FAILURE() << "no container";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_UNEXPECTED);
    }
    // The other way round, a container with no object to duplicate is no error and gives null.
    EXPECT_EQ(ReplaceWithDuplicate(Composite(1, 1), nullptr, true), nullptr);
}
