// The stream form of design objects: every kind written and read back equal (same parse,
// same drawing), and damaged streams refused without harm.

#include "foundation/comerror.h"
#include "imaging/objects/effects.h"
#include "imaging/objects/kinds.h"
#include "objecthelpers.h"
#include "picturehelpers.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace ovuImage;
using objecttest::Object;
using objecttest::As;

namespace {

// Serialises one object, header included, into a fresh byte array. The result of the write is
// checked here with EXPECT rather than ASSERT, because gtest's ASSERT macros return without a
// value and so cannot stand in a function that returns one. After a failed write the caller
// therefore still gets whatever bytes had been written.
QByteArray Write(const ImageObjectPtr& object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    EXPECT_EQ(WriteImageObject(stream, object.get()), S_OK);
    return bytes;
}

// Hands the HRESULT back unchecked, since half of the tests want a refusal. Bytes left over after
// the object are not looked at, so S_OK here says nothing about the stream having been used up.
HRESULT Read(const QByteArray& bytes, ImageObjectPtr* object)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    return ReadImageObject(stream, object);
}

// Renders at a fixed scale so that two drawings can be compared pixel by pixel: a logical area of
// 2 by 1 inches on 200 by 100 pixels gives 100 pixels to the inch. ParseFrames maps the same area
// to the same rectangle, so both look at the design under the same conditions.
QImage Draw(const ImageObjectPtr& root)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    const OvuFrame logical{UNITS_INCH, 1, 0.5, 2, 1, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, image.rect());
    QPainter painter(&image);
    EXPECT_EQ(root->Draw(&painter, mapping, logical, ObjectAttributes{1, logical}, 0), S_OK);
    return image;
}

// Flattens the parse into one list that can be compared with ==. Each item adds two entries, its
// logical frame and then its device frame, so item i stands at 2i and 2i + 1, and a difference in
// number, order or position of the items makes the lists unequal. Nothing but the frames is
// compared.
QVector<OvuFrame> ParseFrames(const ImageObjectPtr& root)
{
    const OvuFrame logical{UNITS_INCH, 1, 0.5, 2, 1, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, QRect(0, 0, 200, 100));
    ParseItemsPtr items;
    CreateParseItems(&items);
    EXPECT_EQ(root->Parse(items.get(), nullptr, mapping, logical, ObjectAttributes{1, logical}, PARSE_NESTED), S_OK);
    LONG count = 0;
    items->GetCount(&count);
    QVector<OvuFrame> frames;
    for (LONG i = 0; i < count; ++i) {
        VARIANT index;
        index.vt = VT_I4;
        index.lVal = i;
        std::shared_ptr<IUnknown> unknown;
        items->GetItem(index, &unknown);
        auto item = std::dynamic_pointer_cast<IImageParseItem>(unknown);
        OvuFrame frame, device;
        item->GetFrame(&frame);
        item->GetDeviceFrame(&device);
        frames << frame << device;
    }
    return frames;
}

// A design holding every kind made here, each with something of its own set.
ImageObjectPtr EveryKind()
{
    // The size matches the 2 by 1 inch area that Draw and ParseFrames map, so the items below land
    // inside the picture. The fill has to stay the first item inserted, because the round trip
    // test looks it up at index 0.
    const ImageObjectPtr root = Object(KIND_COMPOSITE);
    root->SetFrame(TOvuSize{UNITS_INCH, 2, 1, 0});
    auto composite = As<IImageComposite>(root);
    // The frame goes in twice, as the item's own frame and inside its attributes, so both of these
    // parts of an item have content in the stream. The nested composite further down passes null
    // attributes instead, which covers an item without them.
    auto place = [&](const ImageObjectPtr& object, const OvuFrame& frame, const VARIANT& tag, const QString& name) {
        const ObjectAttributes attributes{1, frame};
        EXPECT_EQ(composite->Insert(tag, name, &frame, &attributes, object), S_OK);
    };

    const ImageObjectPtr fill = Object(KIND_FILL);
    auto fillKind = As<IFillObject>(fill);
    fillKind->SetType(FILL_FOUNTAIN);
    fillKind->SetColors(0x0000FF, 0xFF0000);
    fillKind->SetAngle(0.125f);
    fillKind->SetOpacity(0.75f);
    VARIANT field;
    field.vt = VT_BSTR;
    field.bstrVal = BstrFromQString("Team colour");
    fill->SetValue("color1field", field);
    // Nine values are given and the other seven bytes are zero, as C++ fills up a short
    // initialiser. The round trip test compares the first byte, 9.
    const BYTE key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    As<IObjectKey>(fill)->SetKey(key);
    ImageEffectPtr shadow;
    // The effect is created through its general interface and cast to the shadow interface to
    // reach the setters. It is filled in before it is added to the fill, so it does not matter to
    // this code how the list holds it.
    CreateImageEffect(EFFECT_DROP_SHADOW, &shadow);
    auto shadowKind = std::dynamic_pointer_cast<IDropShadowEffect>(shadow);
    shadowKind->SetOpacity(0.5f);
    shadowKind->SetUnits(UNITS_INCH);
    shadowKind->SetDistance(0.05f);
    shadowKind->SetAngle(-0.125f);
    As<IObjectEffects>(fill)->AddEffect(shadow);
    // An integer tag and a name are given to this item, while others get an empty VARIANT and an
    // empty string, so the stream carries both forms.
    VARIANT tag;
    tag.vt = VT_I4;
    tag.lVal = 12;
    place(fill, OvuFrame{UNITS_INCH, 0.3, 0.3, 0.4, 0.4, 0.1}, tag, "fill");

    const ImageObjectPtr grid = Object(KIND_GRID);
    As<IGridObject>(grid)->SetAcross(3);
    As<IGridObject>(grid)->SetDown(2);
    place(grid, OvuFrame{UNITS_RELATIVE, 0.5, 0.5, 1, 1, 0}, VARIANT(), QString());

    const ImageObjectPtr frame = Object(KIND_BITMAP_FRAME);
    As<IBitmapFrame>(frame)->SetImage(picturetest::Make(picturetest::Pattern(30, 20)));
    As<IBitmapCropScale>(frame)->SetScale(0.8);
    As<IBitmapCropScale>(frame)->SetCropX(0.1);
    As<IBitmapAspectRatio>(frame)->SetAspectWidth(4);
    As<IBitmapAspectRatio>(frame)->SetAspectHeight(5);
    As<IBitmapAspectRatio>(frame)->SetEnabled(1);
    As<IBitmapBackground>(frame)->SetBackground(picturetest::Make(picturetest::Pattern(4, 4)));
    // The mask is a uniform grey of 200, neither black nor white, so it differs from a mask that
    // hides everything or nothing.
    QImage mask(8, 8, QImage::Format_Grayscale8);
    mask.fill(200);
    As<IObjectMask>(frame)->SetMask(picturetest::Make(mask));
    frame->SetFitMode(FIT_FILL);
    // Millimetres inside a design measured in inches: 25.4 and 12.7 mm are 1 and 0.5 inches, the
    // middle of the 2 by 1 inch area. A unit lost on the way through the stream would move this
    // item.
    place(frame, OvuFrame{UNITS_MM, 25.4, 12.7, 10, 10, 0}, VARIANT(), "picture");

    const ImageObjectPtr holder = Object(KIND_IMAGE_HOLDER);
    As<IImageHolder>(holder)->SetPlacement(HolderPlacement{FIT_FIT});
    // Content set into a holder makes the stream nest an object inside an object without a
    // composite between them. The labeled image below does the same with a bitmap frame.
    As<IImageHolder>(holder)->SetContent(Object(KIND_FILL));
    place(holder, OvuFrame{UNITS_INCH, 1.5, 0.25, 0.3, 0.3, 0}, VARIANT(), QString());

    const ImageObjectPtr labeled = Object(KIND_LABELED_IMAGE);
    VARIANT label;
    label.vt = VT_BSTR;
    label.bstrVal = BstrFromQString("Pose 2");
    As<ILabeledImageObject>(labeled)->SetLabel(label);
    ColorFilterPtr sepia;
    CreateColorFilter(FILTER_SEPIA, &sepia);
    std::dynamic_pointer_cast<ISepiaFilter>(sepia)->SetHue(40);
    std::dynamic_pointer_cast<ISepiaFilterTone>(sepia)->SetGamma(1.5f);
    As<IColorFilterOwner>(labeled)->SetFilter(sepia);
    As<IImageHolder>(labeled)->SetContent(Object(KIND_BITMAP_FRAME));
    place(labeled, OvuFrame{UNITS_INCH, 1.5, 0.75, 0.3, 0.3, 0}, VARIANT(), QString());

    const ImageObjectPtr area = Object(KIND_PAGE_AREA);
    As<IPageAreaObject>(area)->SetPageKind(3);
    As<IPageAreaObject>(area)->SetPageName("Inside");
    const ImageObjectPtr nested = Object(KIND_COMPOSITE);
    nested->SetFrame(TOvuSize{UNITS_RELATIVE, 1, 1, 0});
    // A relative frame inside a composite that is itself relative and placed in inches: the page
    // area's final position depends on every level above it, so the parse comparison also covers
    // the nesting.
    const OvuFrame half{UNITS_RELATIVE, 0.25, 0.5, 0.5, 1, 0};
    As<IImageComposite>(nested)->Insert(VARIANT(), "area", &half, nullptr, area);
    place(nested, OvuFrame{UNITS_INCH, 1, 0.5, 0.5, 0.5, 0.25}, VARIANT(), QString());

    QTemporaryFile svg;
    svg.open();
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
              "<rect width='20' height='10' fill='#00ff00'/></svg>");
    // QTemporaryFile buffers what is written, and LoadFile opens the file by name, so without the
    // flush it could find an empty file. The file is deleted when this function returns, before
    // the design is drawn or written.
    svg.flush();
    VectorImagePtr vector;
    CreateVectorImage(&vector);
    EXPECT_EQ(vector->LoadFile(svg.fileName()), S_OK);
    const ImageObjectPtr vectorFrame = Object(KIND_VECTOR_FRAME);
    As<IVectorFrame>(vectorFrame)->SetImage(vector);
    place(vectorFrame, OvuFrame{UNITS_INCH, 0.6, 0.8, 0.4, 0.2, 0}, VARIANT(), QString());
    return root;
}

} // namespace

TEST(ObjectStream, EveryKindRoundTripsWithEqualParseAndDrawing)
{
    const ImageObjectPtr root = EveryKind();
    const QByteArray bytes = Write(root);
    ImageObjectPtr read;
    // ASSERT, not EXPECT, because the lines below use the pointer.
    ASSERT_EQ(Read(bytes, &read), S_OK);
    LONG kind = 0;
    read->GetKind(&kind);
    EXPECT_EQ(kind, KIND_COMPOSITE);
    EXPECT_EQ(ParseFrames(read), ParseFrames(root));
    EXPECT_EQ(Draw(read), Draw(root));
    // The same object gives the same bytes, and so does the object read back.
    EXPECT_EQ(Write(root), bytes);
    // Equal bytes cannot show a value that the writer leaves out, since both writings would lack
    // it in the same way. The checks on the key, field, tag and effect below look at the object
    // read back instead.
    EXPECT_EQ(Write(read), bytes);

    // Spot checks of what the drawing cannot show.
    auto composite = As<IImageComposite>(read);
    VARIANT first;
    first.vt = VT_I4;
    first.lVal = 0;
    ImageObjectPtr fill;
    composite->GetItem(first, &fill);
    BYTE key[16];
    EXPECT_EQ(fill->GetKey(key), S_OK);
    EXPECT_EQ(key[0], 9);
    VARIANT value;
    EXPECT_EQ(fill->GetValue("color1field", &value), S_OK);
    EXPECT_EQ(BstrToQString(value.bstrVal), "Team colour");
    VARIANT tag;
    As<IImageCompositeItems>(read)->GetItemTag(first, &tag);
    EXPECT_EQ(tag.lVal, 12);
    LONG effects = 0;
    As<IObjectEffects>(fill)->GetEffectCount(&effects);
    EXPECT_EQ(effects, 1);
}

// The counterpart of EveryKind: here nothing but the size is set, so the composite has no items,
// the holders have no content and the frames have no picture. These empty states must read and
// write back to the same bytes too.
TEST(ObjectStream, EachKindAloneRoundTrips)
{
    for (LONG kind : {KIND_COMPOSITE, KIND_IMAGE_HOLDER, KIND_LABELED_IMAGE, KIND_BITMAP_FRAME, KIND_VECTOR_FRAME,
                      KIND_FILL, KIND_GRID, KIND_PAGE_AREA}) {
        const ImageObjectPtr object = Object(kind);
        object->SetFrame(TOvuSize{UNITS_MM, 30, 20, 0});
        const QByteArray bytes = Write(object);
        ImageObjectPtr read;
        ASSERT_EQ(Read(bytes, &read), S_OK) << kind;
        LONG readKind = 0;
        read->GetKind(&readKind);
        EXPECT_EQ(readKind, kind);
        TOvuSize size;
        read->GetFrame(&size);
        EXPECT_EQ(size, (TOvuSize{UNITS_MM, 30, 20, 0}));
        EXPECT_EQ(Write(read), bytes) << kind;
    }
}

TEST(ObjectStream, DamagedStreamsAreRefusedAndLeaveTheObjectAsItWas)
{
    const QByteArray bytes = Write(EveryKind());
    // Every cut-short stream fails cleanly.
    for (int length = 0; length < bytes.size(); length += std::max(1, bytes.size() / 200)) {
        ImageObjectPtr read;
        EXPECT_EQ(Read(bytes.left(length), &read), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << length;
        EXPECT_FALSE(read);
    }
    // Flipped bytes never crash; what reads is a whole object.
    for (int i = 0; i < bytes.size(); i += 7) {
        QByteArray damaged = bytes;
        damaged[i] = char(damaged[i] ^ 0x5A);
        ImageObjectPtr read;
        const HRESULT hr = Read(damaged, &read);
        // Both results are right, since a flipped byte in a colour, say, is just another colour.
        // What must hold is that the pointer is set exactly when the read succeeds.
        EXPECT_TRUE(hr == S_OK || hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << i;
        EXPECT_EQ(bool(read), hr == S_OK);
    }

    // A count far beyond the stream is refused before anything is made of it.
    const ImageObjectPtr grid = Object(KIND_COMPOSITE);
    QByteArray huge = Write(grid);
    // An empty composite ends with its four-byte item count. The count is replaced by FF FF FF 7F,
    // which is 2147483647 in little-endian order, the largest positive 32-bit value, with no item
    // behind it. The length is passed to append explicitly so that the bytes are taken as they
    // are.
    huge.chop(4);
    huge.append("\xFF\xFF\xFF\x7F", 4);
    ImageObjectPtr read;
    EXPECT_EQ(Read(huge, &read), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));

    // An unknown kind, and Load on an object, which stays as it was on failure.
    QByteArray unknown = bytes;
    unknown[0] = char(99); // the kind, little-endian
    EXPECT_EQ(Read(unknown, &read), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    const ImageObjectPtr fill = Object(KIND_FILL);
    As<IFillObject>(fill)->SetColors(0x123456, 0x654321);
    const QByteArray before = Write(fill);
    // Load works on an object that already exists, so the four bytes of the kind are removed
    // first. Three bytes are then cut from the end, which lets the loader get through everything
    // before them. If it stored values as it went, the colours set above would be overwritten by
    // then and the comparison below would fail.
    QByteArray other = Write(Object(KIND_FILL)).mid(4);
    other.chop(3);
    QBuffer buffer(&other);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    EXPECT_EQ(fill->Load(stream), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(Write(fill), before);
}

namespace {

// Composites nested `depth` deep, written by hand as the form gives them.
QByteArray Nested(int depth)
{
    const QByteArray empty = Write(Object(KIND_COMPOSITE));
    const QByteArray head = empty.left(empty.size() - 4); // up to the item count
    QByteArray nested;
    for (int i = 0; i < depth; ++i) {
        nested += head;
        // One item: no tag, empty name, frame, attributes, then the object.
        QByteArray item;
        QDataStream s(&item, QIODevice::WriteOnly);
        // QDataStream writes big-endian unless told otherwise, while the stream form is
        // little-endian. Each level adds the header plus 103 bytes: 10 for count, tag and name, 44
        // for the frame, 48 for the attributes and 1 before the object.
        s.setByteOrder(QDataStream::LittleEndian);
        s << quint32(1) << quint16(VT_EMPTY) << quint32(0);
        s << qint32(2) << 0.5 << 0.5 << 1.0 << 1.0 << 0.0;
        s << quint32(0) << qint32(2) << 0.5 << 0.5 << 1.0 << 1.0 << 0.0;
        s << quint8(1);
        nested += item;
    }
    return nested + empty;
}

} // namespace

TEST(ObjectStream, DeepNestingIsRefusedBeforeTheStackSuffers)
{
    ImageObjectPtr read;
    EXPECT_EQ(Read(Nested(10), &read), S_OK);
    // The pointer still holds the ten-level design when this call starts, so the check after it
    // also shows that a refused read clears what the caller passed in.
    EXPECT_EQ(Read(Nested(5000), &read), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_FALSE(read);
}

namespace {

// Makes a fill whose shadow is valid except for what the callback changes. The callback runs after
// the defaults, so it can override the units and opacity, and a refusal can be put down to the one
// value under test.
ImageObjectPtr FillWithShadow(const std::function<void(IDropShadowEffect*)>& set)
{
    const ImageObjectPtr fill = Object(KIND_FILL);
    ImageEffectPtr effect;
    CreateImageEffect(EFFECT_DROP_SHADOW, &effect);
    auto shadow = std::dynamic_pointer_cast<IDropShadowEffect>(effect);
    shadow->SetOpacity(1);
    shadow->SetUnits(UNITS_RELATIVE);
    set(shadow.get());
    As<IObjectEffects>(fill)->AddEffect(effect);
    return fill;
}

} // namespace

TEST(ObjectStream, EffectValuesBeyondTheirRangesAreRefused)
{
    // A NaN fails every comparison, so a range check that asks whether a value is below 0 or above
    // 1 would let it pass; the reader must still refuse it.
    const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(IDropShadowEffect*)> set;
    } cases[] = {
        {"relative distance beyond the object", [](IDropShadowEffect* e) { e->SetDistance(1.5f); }},
        {"huge relative size", [&](IDropShadowEffect* e) { e->SetSize(huge); }},
        {"negative spread", [](IDropShadowEffect* e) { e->SetSpread(-0.01f); }},
        {"infinite inch size",
         [](IDropShadowEffect* e) {
             // The unit is changed first so that the limit on relative lengths is not what refuses
             // the value.
             e->SetUnits(UNITS_INCH);
             e->SetSize(std::numeric_limits<float>::infinity());
         }},
        {"opacity above one", [](IDropShadowEffect* e) { e->SetOpacity(1.5f); }},
        {"opacity not a number", [&](IDropShadowEffect* e) { e->SetOpacity(nan); }},
        {"angle beyond a turn", [](IDropShadowEffect* e) { e->SetAngle(3); }},
        {"unknown unit code", [](IDropShadowEffect* e) { e->SetUnits(9); }},
    };
    for (const auto& c : cases) {
        ImageObjectPtr read;
        // Write expects S_OK for each of these, so the values get into the stream unhindered and
        // it is the reader that must turn them down.
        EXPECT_EQ(Read(Write(FillWithShadow(c.set)), &read), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << c.name;
        EXPECT_FALSE(read) << c.name;
    }
    // The edges of the ranges read.
    ImageObjectPtr read;
    // Relative lengths of exactly 1 and an angle of exactly -0.5 are accepted, so these limits are
    // inclusive.
    EXPECT_EQ(Read(Write(FillWithShadow([](IDropShadowEffect* e) {
                  e->SetDistance(1);
                  e->SetSize(1);
                  e->SetAngle(-0.5f);
              })),
                   &read),
              S_OK);
}

TEST(ObjectStream, EffectLengthsBeyondIntAreRefusedWithAClearError)
{
    const struct {
        const char* name;
        LONG units;
        std::function<void(IDropShadowEffect*, float)> set;
        float length;
        bool reads;
    } cases[] = {
        {"device size of three billion", UNITS_DEVICE, [](IDropShadowEffect* e, float l) { e->SetSize(l); }, 3e9f, false},
        {"inch distance of two to the 31st", UNITS_INCH, [](IDropShadowEffect* e, float l) { e->SetDistance(l); },
         2147483648.0f, false},
        {"twips spread of ten billion", UNITS_TWIPS, [](IDropShadowEffect* e, float l) { e->SetSpread(l); }, 1e10f,
         false},
        {"the largest device size below", UNITS_DEVICE, [](IDropShadowEffect* e, float l) { e->SetSize(l); },
         2147483520.0f, true},
    };
    for (const auto& c : cases) {
        // COM keeps one pending error per thread, and fetching it also clears it. Emptying it here
        // keeps a message left by an earlier case from passing for this one's; for the same reason
        // the message is fetched right after the read.
        GetErrorInfo();
        ImageObjectPtr read;
        // The unit has to replace the relative one that FillWithShadow set, otherwise these
        // lengths would be refused by the relative limit and not for their size.
        const HRESULT hr = Read(Write(FillWithShadow([&](IDropShadowEffect* e) {
                                    e->SetUnits(c.units);
                                    c.set(e, c.length);
                                })),
                                &read);
        const ComErrorInfoPtr info = GetErrorInfo();
        if (c.reads) {
            EXPECT_EQ(hr, S_OK) << c.name;
            continue;
        }
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << c.name;
        EXPECT_FALSE(read) << c.name;
        ASSERT_TRUE(info) << c.name;
        EXPECT_TRUE(info->description.contains("too large to be drawn")) << c.name;
    }
}

// Replaces the one little-endian double `from` in a written stream by `to`.
QByteArray WithDouble(QByteArray bytes, double from, double to)
{
    // Encodes as the stream form does, so the eight bytes can be searched for. The search runs
    // over every byte offset and knows nothing of fields, which is why a second match is reported:
    // it would be unclear which value had been changed. Old and new value are equally long, so the
    // rest of the stream stays in place.
    const auto encode = [](double value) {
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream.setByteOrder(QDataStream::LittleEndian);
        stream << value;
        return out;
    };
    const QByteArray needle = encode(from);
    const int at = bytes.indexOf(needle);
    EXPECT_GE(at, 0);
    EXPECT_EQ(bytes.indexOf(needle, at + 1), -1) << "the value must stand once";
    return bytes.replace(at, needle.size(), encode(to));
}

TEST(ObjectStream, ValuesKeptAsFloatsReadOnlyWhatTheyCanHold)
{
    // Values are stored as doubles but kept as floats: a double that is finite and positive
    // can still become infinite or zero as a float, which the writer would then write and
    // the reader refuse. Such a stream is refused at once; what is read writes and reads again.
    const ImageObjectPtr fill = Object(KIND_FILL);
    // 0.375, like 1.75 below, is exact in binary, so the float widened to a double has the same
    // bytes as the double literal searched for. A value such as 0.1f would not be found as 0.1.
    As<IFillObject>(fill)->SetAngle(0.375f);
    const ImageObjectPtr labeled = Object(KIND_LABELED_IMAGE);
    ColorFilterPtr sepia;
    CreateColorFilter(FILTER_SEPIA, &sepia);
    std::dynamic_pointer_cast<ISepiaFilterTone>(sepia)->SetGamma(1.75f);
    As<IColorFilterOwner>(labeled)->SetFilter(sepia);
    // A float reaches to about 3.4e38 and down to about 1.4e-45. So 1e300 becomes infinite and
    // 1e-300 becomes zero, while 1e30 and 1e-30 are kept, rounded to float precision.
    const struct {
        const char* name;
        ImageObjectPtr object;
        double stored, replacement;
        bool reads;
    } cases[] = {
        {"fill angle beyond a float", fill, 0.375, 1e300, false},
        {"fill angle a float holds", fill, 0.375, 1e30, true},
        {"gamma below the smallest float", labeled, 1.75, 1e-300, false},
        {"gamma beyond a float", labeled, 1.75, 1e300, false},
        {"small gamma a float holds", labeled, 1.75, 1e-30, true},
    };
    for (const auto& c : cases) {
        ImageObjectPtr read;
        const HRESULT hr = Read(WithDouble(Write(c.object), c.stored, c.replacement), &read);
        if (!c.reads) {
            EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << c.name;
            continue;
        }
        ASSERT_EQ(hr, S_OK) << c.name;
        // The patched stream cannot serve as the reference, because 1e30 rounded to a float and
        // widened again is a slightly different double. From the first rewriting on the value no
        // longer changes, so those bytes must come back exactly.
        const QByteArray written = Write(read);
        ImageObjectPtr again;
        ASSERT_EQ(Read(written, &again), S_OK) << c.name;
        EXPECT_EQ(Write(again), written) << c.name;
    }
}

TEST(ObjectStream, LargestEffectsDrawQuicklyAtPrinterResolution)
{
    // A page-sized object at 300 dpi with every effect at the farthest reach it can hold,
    // and one set by the program beyond it, which drawing keeps to the same reach.
    for (const float size : {1.0f, 1e30f}) {
        const ImageObjectPtr fill = Object(KIND_FILL);
        As<IFillObject>(fill)->SetColors(0x336699, 0x336699);
        for (LONG kind : {EFFECT_DROP_SHADOW, EFFECT_OUTER_GLOW, EFFECT_INNER_GLOW, EFFECT_OUTLINE,
                          EFFECT_BEVEL_EMBOSS}) {
            ImageEffectPtr effect;
            CreateImageEffect(kind, &effect);
            // The cast that succeeds tells which setters the effect has. Every branch sets
            // relative units and full opacity, so that no effect is skipped for being invisible.
            if (auto e = std::dynamic_pointer_cast<IDropShadowEffect>(effect)) {
                e->SetUnits(UNITS_RELATIVE), e->SetOpacity(1), e->SetDistance(size), e->SetSize(size),
                    e->SetSpread(size);
            } else if (auto e = std::dynamic_pointer_cast<IOuterGlowEffect>(effect)) {
                e->SetUnits(UNITS_RELATIVE), e->SetOpacity(1), e->SetSize(size), e->SetSpread(size);
            } else if (auto e = std::dynamic_pointer_cast<IInnerGlowEffect>(effect)) {
                e->SetUnits(UNITS_RELATIVE), e->SetOpacity(1), e->SetSize(size), e->SetChoke(size);
            } else if (auto e = std::dynamic_pointer_cast<IOutlineEffect>(effect)) {
                e->SetUnits(UNITS_RELATIVE), e->SetOpacity(1), e->SetSize(size);
            } else if (auto e = std::dynamic_pointer_cast<IBevelEmbossEffect>(effect)) {
                e->SetUnits(UNITS_RELATIVE), e->SetOpacity(1), e->SetDepth(size), e->SetSize(size),
                    e->SetSoften(size);
            }
            As<IObjectEffects>(fill)->AddEffect(effect);
        }
        QImage page(2400, 3000, QImage::Format_RGB32);
        page.fill(Qt::white);
        // 8 by 10 inches on 2400 by 3000 pixels is 300 pixels to the inch, and the fill covers the
        // whole page.
        const OvuFrame logical{UNITS_INCH, 4, 5, 8, 10, 0};
        TOvuMapping mapping;
        SetMapping(&mapping, logical, page.rect());
        QPainter painter(&page);
        // Unbounded, such values took tens of seconds; the quicker of two draws and a bound of
        // seconds leave room for a slow or busy machine.
        qint64 quickest = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 2; ++run) {
            QElapsedTimer timer;
            timer.start();
            EXPECT_EQ(fill->Draw(&painter, mapping, logical, ObjectAttributes{1, logical}, 0), S_OK);
            quickest = std::min(quickest, timer.elapsed());
        }
        EXPECT_LT(quickest, 4000) << size;
        // Painting is ended before the page is read. The middle pixel must no longer be white,
        // which rules out a draw that was quick because it did nothing.
        painter.end();
        EXPECT_NE(page.pixel(1200, 1500), qRgb(255, 255, 255)) << size;
    }
}
