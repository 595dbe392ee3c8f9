#pragma once

// The contract of the graphic operations of the store interface, as one typed suite that
// both stores run:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, GraphicsContract, ::testing::Types<WkzGraphicsMaker>);
//
// Besides what resourcestoremakers.h gives (DamageStoredGraphic among it), a maker gives
// GraphicImageField(): the id of a
// new Graphic detail field of the job's images, and AddGraphicFolder(folder): the folder
// becomes one the job searches for graphic files (the job may be opened again for it).
// Removing a graphic and what a lookup answers for a graphic whose file is gone differ
// between the stores: those are store tests.

#include "document/core/document.h"
#include "document/details/detailsvalues.h"
#include "document/images/imagetypes.h"
#include "document/store/graphictypes.h"
#include "foundation/myexception.h"
#include "imaging/metafilebuilders.h"
#include "imaging/picturehelpers.h"
#include "platform/variant.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace graphictest {

constexpr GraphicKey kNoKey = {};

// A picture whose pixels depend on the seed, so two seeds give two graphics.
inline QImage Drawing(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed * 29) & 0xFF, (y * 3 + seed * 61) & 0xFF, ((x ^ y) + seed) & 0xFF));
    return image;
}

inline CGraphicValue Bitmap(const QImage& image, DWORD color = ovuImage::NO_COLOR)
{
    return CGraphicValue(picturetest::Make(image), color, kNoKey);
}

inline QSize SizeOf(const CGraphicValue& value)
{
    return value.bitmap ? picturetest::SizeOf(value.bitmap) : QSize();
}

inline DWORD MaskColorOf(const CGraphicValue& value)
{
    ovuImage::COLORREF color = 0;
    EXPECT_EQ(value.bitmap->GetMaskColor(&color), S_OK);
    return color;
}

template <class Maker>
class GraphicsContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return Document().Impl(); }
    void Reopen() { m_maker->Reopen(); }

    // The picture written as a PNG file of the test's folder; its full path.
    QString WriteFile(const QString& name, const QImage& image)
    {
        const QString path = m_files.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    std::unique_ptr<Maker> m_maker;
    QTemporaryDir m_files;
};

TYPED_TEST_SUITE_P(GraphicsContract);

TYPED_TEST_P(GraphicsContract, TheSamePictureAddedTwiceIsStoredOnce)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID first = store.AddGraphic(Bitmap(Drawing(40, 30, 1)), CStringW());
    // A picture object of its own with the same pixels is the same graphic.
    const CObjectID again = store.AddGraphic(Bitmap(Drawing(40, 30, 1)), CStringW());
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_EQ(again, first);
    EXPECT_EQ(store.GetGraphics(), QList<CObjectID>{first});

    const CObjectID other = store.AddGraphic(Bitmap(Drawing(40, 30, 2)), CStringW());
    EXPECT_NE(other, first);
    EXPECT_EQ(store.GetGraphics().size(), 2);
    // The transparency is part of what a graphic is.
    EXPECT_NE(store.AddGraphic(Bitmap(Drawing(40, 30, 1), 0x0000FF), CStringW()), first);
}

TYPED_TEST_P(GraphicsContract, AGraphicAnImageRefersToComesBackAfterReopening)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID field = this->m_maker->GraphicImageField();
    const CObjectID image = store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    const QImage drawing = Drawing(60, 40, 3);
    const CObjectID graphic = store.AddGraphic(Bitmap(drawing, 0x00FF00), CStringW());
    CDetailsValues values;
    values.SetValue(field, VariantFromQString(graphic.toQString()));
    store.SetImageDetailValues(image, values);

    this->Reopen();
    CTheDocumentImpl& reopened = this->Store();
    EXPECT_EQ(reopened.GetGraphics(), QList<CObjectID>{graphic});
    EXPECT_EQ(reopened.GetGraphicName(graphic), CStringW());
    const CGraphicNamedValue full = reopened.GetGraphic(graphic.text(), true);
    ASSERT_EQ(full.value.kind, CGraphicValue::Bitmap);
    ASSERT_TRUE(full.value.bitmap);
    EXPECT_EQ(full.Source, CStringW());
    // An embedded graphic keeps its whole picture, pixel for pixel, and its transparency.
    const QImage back = picturetest::SavedPng(full.value.bitmap, this->m_files.filePath(QStringLiteral("back.png")));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), drawing);
    EXPECT_EQ(MaskColorOf(full.value), 0x00FF00u);

    const CGraphicNamedValue preview = reopened.GetGraphic(graphic.text(), false);
    EXPECT_EQ(SizeOf(preview.value), QSize(60, 40));
    EXPECT_EQ(preview.value.transparencyColor, 0x00FF00u);
}

TYPED_TEST_P(GraphicsContract, APreviewIsReducedWhileTheFullPictureIsWhole)
{
    CTheDocumentImpl& store = this->Store();
    // 3.7 MB of 24-bit pixels: more than any preview keeps.
    const CObjectID graphic = store.AddGraphic(Bitmap(Drawing(1400, 880, 4)), CStringW());

    const QSize preview = SizeOf(store.GetGraphic(graphic.text(), false).value);
    const QSize full = SizeOf(store.GetGraphic(graphic.text(), true).value);
    EXPECT_EQ(full, QSize(1400, 880));
    ASSERT_TRUE(preview.isValid());
    EXPECT_LT(preview.width(), 1400);
    EXPECT_NEAR(double(preview.width()) / preview.height(), 1400.0 / 880, 0.02);
}

TYPED_TEST_P(GraphicsContract, AReferencedGraphicReadsItsFullPictureFromItsFileWithTheStoredTransparency)
{
    CTheDocumentImpl& store = this->Store();
    const QImage drawing = Drawing(900, 700, 5);
    const QString file = this->WriteFile(QStringLiteral("crest.png"), drawing);
    const CStringW source = file.toStdU16String();
    const CObjectID graphic = store.AddGraphic(Bitmap(drawing, 0x123456), source);

    this->Reopen();
    CTheDocumentImpl& reopened = this->Store();
    EXPECT_EQ(reopened.GetGraphicName(graphic), source);
    EXPECT_EQ(reopened.GetGraphicPath(graphic), source);

    const CGraphicNamedValue preview = reopened.GetGraphic(graphic.text(), false);
    EXPECT_EQ(preview.Source, source);
    EXPECT_LT(SizeOf(preview.value).width(), 900);

    // The file is what a full lookup reads: changed on disk, the change shows.
    const QImage changed = Drawing(900, 700, 6);
    this->WriteFile(QStringLiteral("crest.png"), changed);
    const CGraphicNamedValue full = reopened.GetGraphic(graphic.text(), true);
    EXPECT_EQ(full.Source, source);
    ASSERT_TRUE(full.value.bitmap);
    EXPECT_EQ(SizeOf(full.value), QSize(900, 700));
    EXPECT_EQ(MaskColorOf(full.value), 0x123456u);
    const QImage back = picturetest::SavedPng(full.value.bitmap, this->m_files.filePath(QStringLiteral("back.png")));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), changed);

    // Without its file the graphic has no full picture.
    ASSERT_TRUE(QFile::remove(file));
    this->Reopen();
    EXPECT_FALSE(this->Store().GetGraphic(graphic.text(), true).value.bitmap);
    EXPECT_TRUE(this->Store().GetGraphic(graphic.text(), false).value.bitmap);
}

TYPED_TEST_P(GraphicsContract, ANameThatIsNoStoredGraphicIsReadFromTheFileItNames)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(Drawing(30, 20, 7).save(file, "PNG"));
    this->m_maker->AddGraphicFolder(folder.path());

    // "logo" is found as logo.png through the ".PNG" tried after it.
    EXPECT_EQ(this->Document().LookupGraphic(u"logo"), file.toStdU16String());
    const CGraphicNamedValue first = this->Store().GetGraphic(u"logo", false);
    EXPECT_EQ(first.Source, u"logo");
    EXPECT_EQ(first.Path, file.toStdU16String());
    EXPECT_EQ(SizeOf(first.value), QSize(30, 20));

    // Replaced on disk, the next lookup reads the new picture.
    ASSERT_TRUE(Drawing(50, 10, 8).save(file, "PNG"));
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_EQ(SizeOf(this->Store().GetGraphic(u"logo", false).value), QSize(50, 10));
    EXPECT_EQ(SizeOf(this->Store().GetGraphic(u"logo", true).value), QSize(50, 10));

    const CGraphicNamedValue nothing = this->Store().GetGraphic(u"nothing", true);
    EXPECT_EQ(nothing.value.kind, CGraphicValue::Empty);
    EXPECT_EQ(nothing.Source, CStringW());
    EXPECT_EQ(this->Document().LookupGraphic(u"nothing"), CStringW());
}

TYPED_TEST_P(GraphicsContract, VectorPicturesAreKeptWholeAndReadFromTheirFiles)
{
    struct Drawn {
        const char* file;
        QByteArray bytes;
        QByteArray otherBytes; // another drawing of the kind
        QSize size;
        CObjectID embedded;
        CObjectID referenced;
    };
    Drawn drawings[] = {
        {"drawing.svg", picturetest::FilledSvg(120, 80, "#ff0000"), picturetest::FilledSvg(60, 40, "#00ff00"),
         QSize(120, 80), {}, {}},
        {"drawing.wmf", picturetest::FilledWmf(150, 100, 96, 0x0000FF), picturetest::FilledWmf(60, 40, 96, 0x00FF00),
         QSize(150, 100), {}, {}},
    };
    CTheDocumentImpl& store = this->Store();
    const auto load = [](const QString& path) {
        ovuImage::VectorImagePtr vector;
        EXPECT_EQ(ovuImage::CreateVectorImage(&vector), S_OK);
        EXPECT_EQ(vector->LoadFile(path), S_OK);
        return CGraphicValue(vector, kNoKey);
    };
    for (Drawn& d : drawings) {
        SCOPED_TRACE(d.file);
        const QString path = this->m_files.filePath(QString::fromLatin1(d.file));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(d.bytes);
        out.close();
        d.embedded = store.AddGraphic(load(path), CStringW());
        EXPECT_EQ(store.AddGraphic(load(path), CStringW()), d.embedded);
        // The other drawing is kept by reference to its file.
        const QString other = this->m_files.filePath(QStringLiteral("other-") + QString::fromLatin1(d.file));
        QFile second(other);
        ASSERT_TRUE(second.open(QIODevice::WriteOnly));
        second.write(d.otherBytes);
        second.close();
        d.referenced = store.AddGraphic(load(other), other.toStdU16String());
        EXPECT_NE(d.referenced, d.embedded);
    }

    this->Reopen();
    for (const Drawn& d : drawings) {
        SCOPED_TRACE(d.file);
        for (const bool full : {false, true}) {
            const CGraphicNamedValue embedded = this->Store().GetGraphic(d.embedded.text(), full);
            ASSERT_EQ(embedded.value.kind, CGraphicValue::Vector);
            ASSERT_TRUE(embedded.value.vectorImage);
            LONG width = 0, height = 0;
            embedded.value.vectorImage->GetWidth(&width);
            embedded.value.vectorImage->GetHeight(&height);
            EXPECT_EQ(QSize(width, height), d.size);
            // A referenced drawing's preview is the one the job keeps; its full picture the
            // job file keeps too, the SQL store reads it from the file.
            const CGraphicNamedValue referenced = this->Store().GetGraphic(d.referenced.text(), full);
            EXPECT_EQ(referenced.value.kind, CGraphicValue::Vector);
            EXPECT_TRUE(referenced.value.vectorImage);
        }
        // A drawing's file read by its name: drawings are vector pictures, never bitmaps.
        const CStringW path = this->m_files.filePath(QString::fromLatin1(d.file)).toStdU16String();
        const CGraphicNamedValue read = this->Store().GetGraphic(path, true);
        EXPECT_EQ(read.value.kind, CGraphicValue::Vector);
        EXPECT_EQ(read.Path, path);
    }
}

// The words a read of the graphic's picture is refused in; empty when it reads.
inline QString RefusalOf(CTheDocumentImpl& store, const CObjectID& graphic, bool full)
{
    try {
        store.GetGraphic(graphic.text(), full);
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_CANNOT_OPEN_IMAGE_FILE);
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

// A graphic whose stored pictures no longer decode is refused in words that name it and say
// what is wrong, each time it is asked for; it stays listed under its name. A referenced
// graphic's whole picture is its file's.
TYPED_TEST_P(GraphicsContract, AStoredPictureThatNoLongerDecodesIsRefusedInWordsNamingItsGraphic)
{
    const QImage drawing = Drawing(900, 700, 9);
    const QString file = this->WriteFile(QStringLiteral("crest.png"), drawing);
    const CObjectID embedded = this->Store().AddGraphic(Bitmap(Drawing(900, 700, 10)), CStringW());
    const CObjectID referenced = this->Store().AddGraphic(Bitmap(drawing), file.toStdU16String());
    DamageStoredGraphic(*this->m_maker, embedded);
    DamageStoredGraphic(*this->m_maker, referenced);
    CTheDocumentImpl& store = this->Store();

    for (int time = 0; time < 2; ++time) {
        for (const bool full : {false, true}) {
            const QString text = RefusalOf(store, embedded, full);
            EXPECT_TRUE(text.startsWith(QStringLiteral("The stored picture of a graphic is damaged: ")) &&
                        text.endsWith(QLatin1Char('.')))
                << "full " << full << ": " << text.toStdString();
        }
        const QString text = RefusalOf(store, referenced, false);
        EXPECT_TRUE(text.startsWith(QStringLiteral("The stored picture of graphic \"crest.png\" is damaged: ")))
            << text.toStdString();
    }
    EXPECT_EQ(SizeOf(store.GetGraphic(referenced.text(), true).value), QSize(900, 700));
    QList<CObjectID> both{embedded, referenced};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(store.GetGraphics(), both);
    EXPECT_EQ(store.GetGraphicName(embedded), CStringW());
    EXPECT_EQ(store.GetGraphicName(referenced), file.toStdU16String());
}

REGISTER_TYPED_TEST_SUITE_P(GraphicsContract, VectorPicturesAreKeptWholeAndReadFromTheirFiles, TheSamePictureAddedTwiceIsStoredOnce,
                            AGraphicAnImageRefersToComesBackAfterReopening,
                            APreviewIsReducedWhileTheFullPictureIsWhole,
                            AReferencedGraphicReadsItsFullPictureFromItsFileWithTheStoredTransparency,
                            ANameThatIsNoStoredGraphicIsReadFromTheFileItNames,
                            AStoredPictureThatNoLongerDecodesIsRefusedInWordsNamingItsGraphic);

} // namespace graphictest
