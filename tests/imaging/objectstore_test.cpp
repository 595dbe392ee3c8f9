// The named object store over a compound file: every kind stored, the file closed and
// opened again, read back equal; the file read by other compound-file readers; elements of
// other programs kept and refused; damaged streams refused with a clear error.

#include "foundation/md5.h"
#include "imaging/objects/effects.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/objectstore.h"
#include "imaging/objects/textkinds.h"
#include "objecthelpers.h"
#include "picturehelpers.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <ostream>

using namespace ovuImage;
using objecttest::Object;
using objecttest::As;

namespace {

// Drives the object store from building objects to reading them back. Sample fills one object of a
// given kind, StoreFile owns the compound file with its storage and hands out a store on it, and
// the tests put objects in by name, reopen the file and compare frames, pixels and encoded bytes.
// Streams can also be written and read past the store, which is how foreign and damaged content is
// planted and checked. Storages are opened for exclusive use, so a test calls close(), which
// commits the root, before it opens the file again or hands it to another program.
const QString kImages = QStringLiteral("@Images");
const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Names, labels and named values all pass through this as string variants. The store refuses
// variants of other types as names, which the rules test checks with a number.
VARIANT Name(const QString& text)
{
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = BstrFromQString(text);
    return name;
}

// Serves as a child of the composite, as the content of both holders and as the start of the
// bitmap frame sample. Crop and fit mode are set so that losing either in storage changes the
// result.
ImageObjectPtr PictureFrame()
{
    const ImageObjectPtr frame = Object(KIND_BITMAP_FRAME);
    As<IBitmapFrame>(frame)->SetImage(picturetest::Make(picturetest::Pattern(24, 16)));
    As<IBitmapCropScale>(frame)->SetCropX(0.1);
    frame->SetFitMode(FIT_FILL);
    return frame;
}

// One object of the kind with values of its own, a named value, a key and an effect.
ImageObjectPtr Sample(LONG kind)
{
    ImageObjectPtr object = Object(kind);
    switch (kind) {
    case KIND_COMPOSITE: {
        object->SetFrame(TOvuSize{UNITS_INCH, 2, 1, 0});
        // One child is placed in inches and slightly turned, the other relative to the composite,
        // covering its right half, so both ways of placing a child are stored.
        const OvuFrame left{UNITS_INCH, 0.5, 0.5, 0.8, 0.8, 0.1};
        const OvuFrame right{UNITS_RELATIVE, 0.75, 0.5, 0.5, 1, 0};
        VARIANT tag;
        tag.vt = VT_I4;
        tag.lVal = 3;
        As<IImageComposite>(object)->Insert(tag, "picture", &left, nullptr, PictureFrame());
        // The first child has a number as its tag and this one an empty variant. The nested call
        // goes one level deep, since a fill adds no children of its own.
        As<IImageComposite>(object)->Insert(VARIANT(), "fill", &right, nullptr, Sample(KIND_FILL));
        break;
    }
    case KIND_TEXT: {
        auto text = As<ITextObjectLayout>(object);
        text->SetText(QStringLiteral("Spring 2026\rAnna Lee"), -1);
        TextCharFormat red;
        red.mask = CFM_COLOR | CFM_BOLD;
        red.color = 0x000000FF;
        red.effects = CFE_BOLD;
        // "Spring 2026" and the paragraph break take positions 0 to 11, so position 12 with length
        // 4 formats "Anna" and leaves the rest of the text plain.
        text->SetCharFormat(12, 4, red);
        text->SetScale(0.85);
        break;
    }
    case KIND_CURVED_TEXT:
        As<ITextContent>(object)->InsertText(QStringLiteral("Happy Birthday"));
        As<ICurvedTextObject>(object)->SetKerning(0.1);
        break;
    case KIND_BARCODE:
        As<IBarcodeObject>(object)->SetSymbology(BARCODE_SYMBOLOGY_CODE128);
        As<IBarcodeObject>(object)->SetText(QStringLiteral("P-1042"));
        break;
    case KIND_BARCODE_2D:
        As<IBarcode2DObject>(object)->SetText(QStringLiteral("https://portal.example/o?k=42"));
        break;
    case KIND_IMAGE_HOLDER:
        As<IImageHolder>(object)->SetPlacement(HolderPlacement{FIT_FIT});
        As<IImageHolder>(object)->SetContent(PictureFrame());
        break;
    case KIND_LABELED_IMAGE: {
        As<ILabeledImageObject>(object)->SetLabel(Name(QStringLiteral("Pose 2")));
        ColorFilterPtr sepia;
        CreateColorFilter(FILTER_SEPIA, &sepia);
        std::dynamic_pointer_cast<ISepiaFilter>(sepia)->SetHue(40);
        As<IColorFilterOwner>(object)->SetFilter(sepia);
        As<IImageHolder>(object)->SetContent(PictureFrame());
        break;
    }
    case KIND_BITMAP_FRAME: {
        // The object created at the top is replaced here, so anything set on it before the switch
        // would be lost for this kind.
        object = PictureFrame();
        As<IBitmapAspectRatio>(object)->SetAspectWidth(4);
        As<IBitmapAspectRatio>(object)->SetAspectHeight(5);
        As<IBitmapAspectRatio>(object)->SetEnabled(1);
        QImage mask(8, 8, QImage::Format_Grayscale8);
        // A middle grey, neither black nor white, shows whether the mask keeps its levels and not
        // just an on or off state.
        mask.fill(180);
        As<IObjectMask>(object)->SetMask(picturetest::Make(mask));
        break;
    }
    case KIND_VECTOR_FRAME: {
        QTemporaryDir folder;
        const QString svg = folder.filePath(QStringLiteral("shape.svg"));
        QFile file(svg);
        file.open(QIODevice::WriteOnly);
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                   "<rect width='20' height='10' fill='#00ff00'/><circle cx='5' cy='5' r='4' fill='#0000ff'/></svg>");
        // Closing writes out the buffered bytes, so the load below sees the whole drawing.
        file.close();
        VectorImagePtr vector;
        CreateVectorImage(&vector);
        // The folder is deleted when this case ends, so later drawing and encoding must work from
        // what was loaded and not from the file.
        EXPECT_EQ(vector->LoadFile(svg), S_OK);
        As<IVectorFrame>(object)->SetImage(vector);
        break;
    }
    case KIND_FILL:
        As<IFillObject>(object)->SetType(FILL_FOUNTAIN);
        As<IFillObject>(object)->SetColors(0x0000FF, 0xFF0000);
        As<IFillObject>(object)->SetAngle(0.125f);
        As<IFillObject>(object)->SetOpacity(0.75f);
        break;
    case KIND_GRID:
        As<IGridObject>(object)->SetAcross(3);
        As<IGridObject>(object)->SetDown(2);
        break;
    case KIND_PAGE_AREA:
        As<IPageAreaObject>(object)->SetPageKind(3);
        As<IPageAreaObject>(object)->SetPageName("Inside");
        break;
    }
    // These common parts come after the switch so that they land on the object that is returned,
    // including the bitmap frame that replaced the first one.
    object->SetValue(QStringLiteral("field"), Name(QStringLiteral("Last name")));
    // The key is fixed, not generated, because tests build the same sample twice and expect
    // identical encoded bytes.
    const BYTE key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    As<IObjectKey>(object)->SetKey(key);
    ImageEffectPtr shadow;
    CreateImageEffect(EFFECT_DROP_SHADOW, &shadow);
    std::dynamic_pointer_cast<IDropShadowEffect>(shadow)->SetDistance(0.05f);
    As<IObjectEffects>(object)->AddEffect(shadow);
    return object;
}

// The name is used as the test suffix and as the element name in the file, so it must be unique
// and made of letters, digits or underscores.
struct KindCase {
    const char* name;
    LONG kind;
};

// GoogleTest finds this by argument type and prints the name in failure messages in place of the
// raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both the round trip and the outside readers run over this table. A new kind needs a row here,
// and a case in Sample if it has values of its own.
const KindCase kKinds[] = {
    {"Composite", KIND_COMPOSITE},      {"Text", KIND_TEXT},
    {"CurvedText", KIND_CURVED_TEXT},   {"Barcode", KIND_BARCODE},
    {"Barcode2D", KIND_BARCODE_2D},     {"ImageHolder", KIND_IMAGE_HOLDER},
    {"LabeledImage", KIND_LABELED_IMAGE}, {"BitmapFrame", KIND_BITMAP_FRAME},
    {"VectorFrame", KIND_VECTOR_FRAME}, {"Fill", KIND_FILL},
    {"Grid", KIND_GRID},                {"PageArea", KIND_PAGE_AREA},
};

// Centred at (1, 0.5) and 2 x 1 inches, the page starts at (0, 0) and matches the proportions of
// the images and rectangles used below. It must stay unturned, because SetMapping refuses turned
// frames.
const OvuFrame kPage{UNITS_INCH, 1, 0.5, 2, 1, 0};

QImage Draw(const ImageObjectPtr& object, int dpi)
{
    // The page is 2 x 1 inches, so 96 dpi gives 192 x 96 pixels and each pixel maps to 1/96 inch
    // both ways.
    QImage image(2 * dpi, dpi, QImage::Format_RGB32);
    // A new QImage has undefined pixels. Without the fill, two drawings of the same object could
    // differ where nothing was painted.
    image.fill(Qt::white);
    TOvuMapping mapping;
    SetMapping(&mapping, kPage, image.rect());
    QPainter painter(&image);
    EXPECT_EQ(object->Draw(&painter, mapping, kPage, ObjectAttributes{1, kPage}, 0), S_OK);
    return image;
}

// Flattens the parse result into frame, device frame, frame, device frame and so on. Comparing two
// such lists therefore also compares the number and order of the items.
QVector<OvuFrame> ParseFrames(const ImageObjectPtr& object)
{
    TOvuMapping mapping;
    SetMapping(&mapping, kPage, QRect(0, 0, 200, 100));
    ParseItemsPtr items;
    CreateParseItems(&items);
    EXPECT_EQ(object->Parse(items.get(), nullptr, mapping, kPage, ObjectAttributes{1, kPage}, PARSE_NESTED), S_OK);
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

// Encodes without going through a store, which gives the tests an independent value to hold
// against the bytes found in the file.
QByteArray Encoded(const ImageObjectPtr& object)
{
    QByteArray bytes;
    EXPECT_EQ(EncodeStoredObject(object.get(), &bytes), S_OK);
    return bytes;
}

// A compound file in a temporary folder with its "@Images" storage and a store on it.
class StoreFile {
public:
    StoreFile() : m_path(m_folder.filePath(QStringLiteral("design.pit"))) {}

    const QString& path() const { return m_path; }

    // Creates the file and its storage anew and leaves both open for writing. Call close() before
    // opening the same file again.
    ObjectStorePtr create()
    {
        EXPECT_EQ(StgCreateDocfile(m_path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &m_root), S_OK);
        EXPECT_EQ(m_root->CreateStorage(kImages, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &m_images), S_OK);
        return attach();
    }

    // The access applies to both the root and the inner storage, so STGM_READ gives a store that
    // can change nothing. The pointers from an earlier create() must have been released by
    // close().
    ObjectStorePtr open(DWORD access)
    {
        EXPECT_EQ(StgOpenStorage(m_path, access | STGM_SHARE_EXCLUSIVE, &m_root), S_OK);
        EXPECT_EQ(m_root->OpenStorage(kImages, access | STGM_SHARE_EXCLUSIVE, &m_images), S_OK);
        return attach();
    }

    void close()
    {
        // The inner storage is let go before its root is committed and released. Tests take a new
        // store from open() and do not go on using one obtained before this call.
        m_images.reset();
        if (m_root) {
            EXPECT_EQ(m_root->Commit(STGC_DEFAULT), S_OK);
        }
        m_root.reset();
    }

    // The pointer is borrowed, and it is null once close() has run.
    IStorage* images() const { return m_images.get(); }

    // Writes past the store, so the bytes need not be a valid object. A failed assertion leaves
    // only this helper; the calling test carries on.
    void writeStream(const QString& name, const QByteArray& bytes)
    {
        StreamPtr stream;
        ASSERT_EQ(m_images->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream), S_OK);
        ULONG written = 0;
        ASSERT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), &written), S_OK);
    }

    QByteArray readStream(const QString& name)
    {
        StreamPtr stream;
        EXPECT_EQ(m_images->OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, &stream), S_OK);
        // A fatal assertion cannot be used in a function that returns a value, so a failed open is
        // recorded above and answered with no bytes.
        if (!stream)
            return {};
        STATSTG stat;
        // Without the name in the result there is no string for the caller to free; only the size
        // is needed.
        stream->Stat(&stat, STATFLAG_NONAME);
        QByteArray bytes(int(stat.size), '\0');
        ULONG read = 0;
        stream->Read(bytes.data(), ULONG(bytes.size()), &read);
        return bytes;
    }

private:
    // Each create() or open() gets a new store object, so what is read after reopening cannot come
    // from objects an earlier store still held.
    ObjectStorePtr attach()
    {
        ObjectStorePtr store;
        EXPECT_EQ(CreateObjectStore(&store), S_OK);
        EXPECT_EQ(store->Open(m_images), S_OK);
        return store;
    }

    // Declared first because the path is built from it. Members are destroyed in reverse order, so
    // the storages release the file before the folder is deleted.
    QTemporaryDir m_folder;
    QString m_path;
    StoragePtr m_root;
    StoragePtr m_images;
};

// Arguments go to the program directly, without a shell, so the path needs no quoting. Output is
// decoded as UTF-8, which suits text listings but not raw stream bytes.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class ObjectStoreKinds : public testing::TestWithParam<KindCase> {};

TEST_P(ObjectStoreKinds, RoundTripsThroughAClosedAndReopenedFile)
{
    const ImageObjectPtr object = Sample(GetParam().kind);
    StoreFile file;
    ASSERT_EQ(file.create()->Put(Name(QStringLiteral("Default")), object, 0), S_OK);
    file.close();

    const ObjectStorePtr store = file.open(STGM_READ);
    ImageObjectPtr read;
    // The object was put as "Default" and is asked for in lower case, so this also covers lookup
    // without regard to case.
    ASSERT_EQ(store->Get(Name(QStringLiteral("default")), &read), S_OK);
    LONG kind = 0;
    read->GetKind(&kind);
    EXPECT_EQ(kind, GetParam().kind);
    EXPECT_EQ(ParseFrames(read), ParseFrames(object));
    // Two resolutions are drawn because a small difference in a stored size or position may vanish
    // at 96 dpi and still show at 300.
    for (int dpi : {96, 300})
        EXPECT_EQ(Draw(read, dpi), Draw(object, dpi)) << dpi << " dpi";
    // The stored bytes are the object's stored form, and reading gives the same form back.
    EXPECT_EQ(file.readStream(QStringLiteral("Default")), Encoded(object));
    EXPECT_EQ(Encoded(read), Encoded(object));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ObjectStoreKinds, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectStore, StoredFormHasItsHeaderLengthAndContentKey)
{
    const QByteArray bytes = Encoded(Sample(KIND_COMPOSITE));
    // The later offsets need the full 32-byte header: 8 bytes of signature, the version at 8, a
    // reserved field at 10, the payload length at 12 and the key at 16.
    ASSERT_GT(bytes.size(), 32);
    EXPECT_EQ(bytes.left(8), QByteArray("QMOBJ\r\n\x1a"));
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 8), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 12), quint32(bytes.size() - 32));
    const QByteArray payload = bytes.mid(32);
    // The key is the MD5 of the payload alone. The header is not part of it, so a changed version
    // field does not disturb the key.
    EXPECT_EQ(bytes.mid(16, 16), QCryptographicHash::hash(payload, QCryptographicHash::Md5));
    // The same content gives the same key; another content another.
    EXPECT_EQ(Encoded(Sample(KIND_COMPOSITE)), bytes);
    const ImageObjectPtr changed = Sample(KIND_COMPOSITE);
    // Only the height differs, 1.5 in place of 1, and that must be enough to change the key.
    changed->SetFrame(TOvuSize{UNITS_INCH, 2, 1.5, 0});
    EXPECT_NE(Encoded(changed).mid(16, 16), bytes.mid(16, 16));
}

TEST(ObjectStore, FileOpensInOlefileAndGsfWithTheStoredStreams)
{
    StoreFile file;
    const ObjectStorePtr store = file.create();
    QStringList expected;
    for (const KindCase& c : kKinds) {
        const ImageObjectPtr object = Sample(c.kind);
        ASSERT_EQ(store->Put(Name(QString::fromLatin1(c.name)), object, 0), S_OK);
        const QByteArray bytes = Encoded(object);
        // Path, size and digest are joined by tabs exactly as the Python script prints them, so
        // whole lines can be compared.
        expected << QStringLiteral("@Images/%1\t%2\t%3")
                        .arg(QString::fromLatin1(c.name))
                        .arg(bytes.size())
                        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    }
    // The other programs read the file from disk, so it has to be committed and released first.
    file.close();

    // Debian's Python, which has python3-olefile, may not be the first python3 on the PATH.
    const QString olefile = RunTool(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"), QStringLiteral(R"(
import hashlib, sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
for path in ole.listdir(streams=True, storages=False):
    data = ole.openstream(path).read()
    print("%s\t%d\t%s" % ("/".join(path), len(data), hashlib.md5(data).hexdigest()))
)"),
                                 file.path()});
    QStringList lines = olefile.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The reader lists streams in directory order, which need not be the order of the puts, so
    // both lists are sorted. Equal lists also mean that no extra stream was left in the file.
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected);

    const QString listing = RunTool(QStringLiteral("gsf"), {QStringLiteral("list"), file.path()});
    EXPECT_TRUE(listing.contains(kImages));
    for (const KindCase& c : kKinds)
        EXPECT_TRUE(listing.contains(QString::fromLatin1(c.name))) << c.name;
    // gsf reads the same bytes as the store wrote.
    QProcess cat;
    // Run directly and not through RunTool, since decoding the stream as UTF-8 would alter its
    // bytes.
    cat.start(QStringLiteral("gsf"), {QStringLiteral("cat"), file.path(), QStringLiteral("@Images/Fill")});
    ASSERT_TRUE(cat.waitForFinished(60000));
    EXPECT_EQ(cat.readAllStandardOutput(), Encoded(Sample(KIND_FILL)));
}

TEST(ObjectStore, ForeignElementsAreKeptByteForByteAndRefusedAsForeign)
{
    // What another program may have left: its own stream form, a stream too short for any
    // header, an empty stream and a storage.
    const QByteArray other = QByteArray::fromHex("0100000002000000ffffffff") + QByteArray(300, '\x5a');
    StoreFile file;
    ObjectStorePtr store = file.create();
    file.writeStream(QStringLiteral("Default"), other);
    // These three bytes are the beginning of the real signature, so a match on the part that is
    // there must not be enough.
    file.writeStream(QStringLiteral("Short"), QByteArray("QMO"));
    file.writeStream(QStringLiteral("Empty"), QByteArray());
    StoragePtr folder;
    ASSERT_EQ(file.images()->CreateStorage(QStringLiteral("Preview"), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &folder),
              S_OK);
    // The storage was opened for exclusive use, so it is released before the store looks at that
    // element.
    folder.reset();
    ASSERT_EQ(store->Put(Name(QStringLiteral("Horizontal")), Sample(KIND_FILL), 0), S_OK);
    // A put under a foreign element's name leaves it; taking the name is a removal first.
    EXPECT_EQ(store->Put(Name(QStringLiteral("Default")), Sample(KIND_FILL), 0), STG_E_FILEALREADYEXISTS);
    file.close();

    store = file.open(STGM_READ);
    EXPECT_EQ(file.readStream(QStringLiteral("Default")), other);
    for (const char* name : {"Default", "Short", "Empty", "Preview"}) {
        SCOPED_TRACE(name);
        // A foreign element counts as present, and Get answers with its own code, so a caller can
        // tell an occupied name from a missing one.
        EXPECT_EQ(store->Contains(Name(QString::fromLatin1(name))), S_OK);
        ImageObjectPtr read;
        EXPECT_EQ(store->Get(Name(QString::fromLatin1(name)), &read), OBJSTORE_E_FOREIGN);
        EXPECT_FALSE(read);
    }
    ImageObjectPtr read;
    // Foreign neighbours do not keep the store from reading its own object in the same storage.
    EXPECT_EQ(store->Get(Name(QStringLiteral("Horizontal")), &read), S_OK);
}

// The function edits a valid encoded composite in place, and the result is the code that Get must
// then return.
struct DamageCase {
    const char* name;
    std::function<void(QByteArray*)> damage;
    HRESULT expected;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObjectStoreDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(ObjectStoreDamage, IsRefusedWithAClearError)
{
    StoreFile file;
    ObjectStorePtr store = file.create();
    QByteArray bytes = Encoded(Sample(KIND_COMPOSITE));
    GetParam().damage(&bytes);
    // Planted past the store, because Put would encode an object itself and could not write these
    // bytes.
    file.writeStream(QStringLiteral("Default"), bytes);
    file.close();
    store = file.open(STGM_READ);
    ImageObjectPtr read;
    EXPECT_EQ(store->Get(Name(QStringLiteral("Default")), &read), GetParam().expected);
    // On failure the caller gets no object at all, not a partly read one.
    EXPECT_FALSE(read);
    // Refusing a stream must not repair, rewrite or drop it.
    EXPECT_EQ(file.readStream(QStringLiteral("Default")), bytes);
}

// Puts a little-endian number into the bytes (replace keeps the compiler's bounds checks quiet).
template <class T>
void PutNumber(QByteArray* bytes, int at, T value)
{
    // The type sets the width of the field, so callers name it explicitly; a plain int would write
    // four bytes over the two-byte version field.
    char field[sizeof(T)];
    qToLittleEndian<T>(value, field);
    bytes->replace(at, int(sizeof(T)), QByteArray(field, int(sizeof(T))));
}

// The payload with its length and key made right again, so the object reader meets the fault.
void Reseal(QByteArray* bytes)
{
    // The length leaves out the 32 header bytes. The key covers only the payload, so writing the
    // length does not affect it.
    PutNumber<quint32>(bytes, 12, quint32(bytes->size() - 32));
    const QByteArray key = QCryptographicHash::hash(bytes->mid(32), QCryptographicHash::Md5);
    bytes->replace(16, 16, key);
}

// The cases without resealing are caught by the header, length or key. Those that reseal pass
// these checks and reach the object reader. A later version has a code of its own, so that it is
// not reported as damage.
INSTANTIATE_TEST_SUITE_P(
    Streams, ObjectStoreDamage,
    testing::Values(
        DamageCase{"HeaderCutShort", [](QByteArray* b) { b->truncate(20); }, kInvalidData},
        DamageCase{"PayloadCutShort", [](QByteArray* b) { b->chop(10); }, kInvalidData},
        DamageCase{"BytesAppended", [](QByteArray* b) { b->append("tail"); }, kInvalidData},
        DamageCase{"PayloadByteChanged", [](QByteArray* b) { (*b)[b->size() / 2] = char(~(*b)[b->size() / 2]); },
                   kInvalidData},
        DamageCase{"ReservedFieldSet", [](QByteArray* b) { (*b)[10] = 1; }, kInvalidData},
        DamageCase{"LaterFormVersion", [](QByteArray* b) { PutNumber<quint16>(b, 8, 2); },
                   OBJSTORE_E_NEWERFORM},
        DamageCase{"UnknownKindResealed",
                   [](QByteArray* b) {
                       // The payload begins with the object's kind as a 32-bit number, so offset
                       // 32 is the first field the object reader meets.
                       PutNumber<qint32>(b, 32, 99);
                       Reseal(b);
                   },
                   kInvalidData},
        // The composite's item count (after its common fields) claims more than is there.
        DamageCase{"PayloadCutAndResealed",
                   [](QByteArray* b) {
                       b->chop(b->size() / 3);
                       Reseal(b);
                   },
                   kInvalidData},
        DamageCase{"PayloadWithTrailingBytesResealed",
                   [](QByteArray* b) {
                       // The object before these seven bytes is complete, so the reader has to
                       // check that it has used up the whole payload.
                       b->append(QByteArray(7, '\0'));
                       Reseal(b);
                   },
                   kInvalidData}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectStore, NamesPutsAndRemovesFollowTheStoreRules)
{
    ObjectStorePtr unopened;
    ASSERT_EQ(CreateObjectStore(&unopened), S_OK);
    // Before Open there is no storage to look in, and the answer is an error, not S_FALSE, which
    // would claim that the name is free.
    EXPECT_EQ(unopened->Contains(Name(QStringLiteral("Default"))), E_UNEXPECTED);
    EXPECT_EQ(unopened->Open(nullptr), E_POINTER);

    StoreFile file;
    const ObjectStorePtr store = file.create();
    const ImageObjectPtr fill = Sample(KIND_FILL);
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 1;
    EXPECT_EQ(store->Put(number, fill, 0), E_INVALIDARG);
    EXPECT_EQ(store->Put(Name(QString()), fill, 0), E_INVALIDARG);
    EXPECT_EQ(store->Put(Name(QStringLiteral("Default")), fill, 1), E_INVALIDARG);
    EXPECT_EQ(store->Put(Name(QStringLiteral("Default")), nullptr, 0), E_POINTER);
    // Compound files do not allow a slash in element names, so the store returns the storage code
    // and not E_INVALIDARG.
    EXPECT_EQ(store->Put(Name(QStringLiteral("a/b")), fill, 0), STG_E_INVALIDNAME);
    // S_FALSE is a success code, so callers must compare the result with S_OK; SUCCEEDED would be
    // true for a missing name too.
    EXPECT_EQ(store->Contains(Name(QStringLiteral("Default"))), S_FALSE);

    ASSERT_EQ(store->Put(Name(QStringLiteral("Default")), fill, 0), S_OK);
    EXPECT_EQ(store->Contains(Name(QStringLiteral("DEFAULT"))), S_OK);
    // Put never overwrites: a name that differs only in case is taken, and replacing an object
    // means removing it first.
    EXPECT_EQ(store->Put(Name(QStringLiteral("default")), Sample(KIND_GRID), 0), STG_E_FILEALREADYEXISTS);

    // Each Get is a fresh object: changing one does not reach the store or the next.
    ImageObjectPtr first, second;
    ASSERT_EQ(store->Get(Name(QStringLiteral("Default")), &first), S_OK);
    As<IFillObject>(first)->SetOpacity(0.1f);
    ASSERT_EQ(store->Get(Name(QStringLiteral("Default")), &second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(Encoded(second), Encoded(fill));

    EXPECT_EQ(store->Remove(Name(QStringLiteral("Default"))), S_OK);
    EXPECT_EQ(store->Contains(Name(QStringLiteral("Default"))), S_FALSE);
    // A second removal reports the missing name and does not pass silently.
    EXPECT_EQ(store->Remove(Name(QStringLiteral("Default"))), STG_E_FILENOTFOUND);
    ImageObjectPtr none;
    EXPECT_EQ(store->Get(Name(QStringLiteral("Default")), &none), STG_E_FILENOTFOUND);
}

TEST(ObjectStore, SharedGetsAnswerOneObjectUntilTheNameIsWrittenAgain)
{
    StoreFile file;
    const ObjectStorePtr store = file.create();
    ASSERT_EQ(store->Put(Name(QStringLiteral("Default")), Sample(KIND_FILL), 0), S_OK);
    // Flags for Get are offered on a second interface of the same object, so sharing applies to
    // this one store.
    auto ex = std::dynamic_pointer_cast<IObjectStoreEx>(store);
    ASSERT_TRUE(ex);
    ImageObjectPtr first, again, fresh;
    ASSERT_EQ(ex->Get(Name(QStringLiteral("Default")), OBJSTORE_GET_SHARED, 0, &first), S_OK);
    ASSERT_EQ(ex->Get(Name(QStringLiteral("DEFAULT")), OBJSTORE_GET_SHARED, 0, &again), S_OK);
    EXPECT_EQ(first, again);
    ASSERT_EQ(ex->Get(Name(QStringLiteral("Default")), 0, 0, &fresh), S_OK);
    // Without the flag a new object is made even while a shared one exists, so a caller can change
    // its copy without touching the shared one.
    EXPECT_NE(fresh, first);
    // Unknown flag bits are refused, and so is a third argument other than zero in the next call.
    EXPECT_EQ(ex->Get(Name(QStringLiteral("Default")), 2, 0, &fresh), E_INVALIDARG);
    EXPECT_EQ(ex->Get(Name(QStringLiteral("Default")), OBJSTORE_GET_SHARED, 1, &fresh), E_INVALIDARG);

    ASSERT_EQ(store->Remove(Name(QStringLiteral("Default"))), S_OK);
    // The old fill is still held by two pointers here, so a shared entry that outlived the removal
    // would be returned below in place of the grid.
    ASSERT_EQ(store->Put(Name(QStringLiteral("Default")), Sample(KIND_GRID), 0), S_OK);
    ImageObjectPtr after;
    ASSERT_EQ(ex->Get(Name(QStringLiteral("Default")), OBJSTORE_GET_SHARED, 0, &after), S_OK);
    LONG kind = 0;
    after->GetKind(&kind);
    EXPECT_EQ(kind, KIND_GRID);
}

TEST(ObjectStore, AReadOnlyFileRefusesPutsAndRemovesAndKeepsItsObjects)
{
    StoreFile file;
    ASSERT_EQ(file.create()->Put(Name(QStringLiteral("Default")), Sample(KIND_TEXT), 0), S_OK);
    file.close();
    const ObjectStorePtr store = file.open(STGM_READ);
    // The name is free and the object valid, so the refusal comes from the access the storage was
    // opened with.
    EXPECT_EQ(store->Put(Name(QStringLiteral("Other")), Sample(KIND_FILL), 0), STG_E_ACCESSDENIED);
    EXPECT_EQ(store->Remove(Name(QStringLiteral("Default"))), STG_E_ACCESSDENIED);
    // The refused put must not leave an empty element behind, and the refused removal must not
    // have taken the stored one.
    EXPECT_EQ(store->Contains(Name(QStringLiteral("Other"))), S_FALSE);
    EXPECT_EQ(store->Contains(Name(QStringLiteral("Default"))), S_OK);
}
