#pragma once

// What the contract suites of the image operations share: the event log that describes
// every image and match event with its payload, the pictures they add, and the makers of
// the stores the suites run on. A suite is a typed suite over a maker:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ImageRecordsContract, ::testing::Types<imagetest::WkzImageStoreMaker>);
//
// A maker is default-constructible; while it lives it holds a document with a new, empty job
// open in its store, and it answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   CStringW Folder();             // a folder of its own for picture files
// WkzImageStoreMaker and SqlImageStoreMaker (below) are the two stores' makers.

#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/store/documentimpl.h"
#include "document/store/imageevents.h"
#include "document/store/matchevents.h"
#include "imaging/picturehelpers.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "platform/profile.h"
#include "platform/storage/bytestreams.h"
#include "support/documenteventlog.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace imagetest {

inline CStringW W(const QString& text)
{
    return text.toStdU16String();
}

// The image and match events a document sends, as "Class(payload,...)" texts in order.
// Numbers and flags are written as they come; ids as their texts.
class ImageEventLog : public DocumentEventLog {
protected:
    // Events of other topics are left out.
    QString Describe(Event& event) override
    {
        const auto id = [](const CObjectID& value) { return value.toQString(); };
        const auto text = [](const CStringW& value) { return QString::fromStdU16String(value); };
        const auto join = [](const char* name, const QStringList& parts) {
            return QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
        };
#define IMAGE_EVENT(Class)                                                                   \
    if (auto* e = EventCast<Class>(event))                                                   \
        return join(#Class, {id(e->image), QString::number(e->number)});
#define DEFERRED_EVENT(Class)                                                                \
    if (auto* e = EventCast<Class>(event))                                                   \
        return join(#Class, {id(e->image), QString::number(e->number), e->deferred ? "deferred" : "stored"});
#define VIEW_EVENT(Class)                                                                    \
    if (auto* e = EventCast<Class>(event))                                                   \
        return join(#Class, {id(e->image), e->deferred ? "deferred" : "stored", text(e->view)});
#define PLAIN_EVENT(Class)                                                                   \
    if (IsEvent<Class>(event))                                                               \
        return QStringLiteral(#Class);
#define KEY_EVENT(Class)                                                                     \
    if (auto* e = EventCast<Class>(event))                                                   \
        return join(#Class, {id(e->key)});
        if (auto* e = EventCast<ImageAddedEvent>(event))
            return join("ImageAddedEvent", {id(e->image), QString::number(e->number), e->follow ? "follow" : "stay"});
        IMAGE_EVENT(ImageChangedEvent)
        IMAGE_EVENT(ImageRemovingEvent)
        IMAGE_EVENT(ImageRemovedEvent)
        IMAGE_EVENT(ImageReplacedEvent)
        IMAGE_EVENT(ImageRetouchedEvent)
        IMAGE_EVENT(ImageStatusEvent)
        DEFERRED_EVENT(ImageChromaKeyChangeEvent)
        DEFERRED_EVENT(ImageColorCorrectChangeEvent)
        DEFERRED_EVENT(ImageFaceChangeEvent)
        DEFERRED_EVENT(ImageMarksChangeEvent)
        DEFERRED_EVENT(ImageRotationChangeEvent)
        VIEW_EVENT(ImageCropScaleChangeEvent)
        VIEW_EVENT(ImageViewChangeEvent)
        PLAIN_EVENT(ImageViewsChangeEvent)
        PLAIN_EVENT(ImageMultipleBeginEvent)
        PLAIN_EVENT(ImageMultipleEndEvent)
        PLAIN_EVENT(ImageImportStartEvent)
        PLAIN_EVENT(ImageDraftSizeChanged)
        if (auto* e = EventCast<ImageImportStopEvent>(event))
            return join("ImageImportStopEvent", {e->completed ? "completed" : "stopped"});
        if (auto* e = EventCast<ImageFolderEvent>(event))
            return join("ImageFolderEvent", {id(e->image), id(e->folder)});
        if (auto* e = EventCast<ImageForFolderEvent>(event))
            return join("ImageForFolderEvent", {id(e->folder), id(e->image)});
        if (auto* e = EventCast<MatchAddedEvent>(event))
            return join("MatchAddedEvent", {id(e->key), id(e->before)});
        KEY_EVENT(MatchChangedEvent)
        KEY_EVENT(MatchRemovedEvent)
        KEY_EVENT(MatchedWithEvent)
        KEY_EVENT(UnmatchingWithEvent)
        PLAIN_EVENT(MatchMovingEvent)
        PLAIN_EVENT(MatchMovedEvent)
        PLAIN_EVENT(MatchMultipleBeginEvent)
        PLAIN_EVENT(MatchMultipleEndEvent)
        PLAIN_EVENT(MatchTableLockEvent)
        if (auto* e = EventCast<MatchImageAddedEvent>(event))
            return join("MatchImageAddedEvent", {QString::number(e->number)});
#undef IMAGE_EVENT
#undef DEFERRED_EVENT
#undef VIEW_EVENT
#undef PLAIN_EVENT
#undef KEY_EVENT
        return QString();
    }
};

// The bytes of a PNG file of the size whose every pixel has the colour.
inline QByteArray PngBytes(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return picturetest::Encode(image);
}

// A picture of the size whose every pixel has the colour, as the imaging engine holds it.
// It goes through a PNG file's bytes, as the import reads pictures.
inline ovuImage::ImagePtr Picture(int width, int height, QColor colour = QColor(200, 120, 40))
{
    QByteArray bytes = PngBytes(width, height, colour);
    ovuImage::ImagePtr picture;
    if (ovuImage::CreateImage(&picture) != S_OK)
        throw std::runtime_error("no picture object");
    auto extended = std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture);
    CBytes_IStream stream(&bytes);
    if (!extended || extended->LoadFromStream(&stream, 0) != S_OK)
        throw std::runtime_error("the picture does not load");
    return picture;
}

// The job-file maker, which adds blank images as the store does.
class WkzImageStoreMaker : public WkzJobMaker {
public:
    // A blank image (no picture) at the end of the type's images.
    CObjectID AddBlankImage(int type) { return Document().Impl().AddImage(type, -1, CNewImageInfo(), 0, nullptr); }

    // The final picture of an individual image, as the job file keeps it, damaged: the job is
    // saved and closed, the width in its picture's head overwritten (so that the pixels no
    // longer fit it), and the job opened again.
    void DamageStoredFinalPicture(const CObjectID& image)
    {
        if (!Document().SaveFile() || !Document().CloseFile())
            throw std::runtime_error("the job file does not close");
        // "<ovu>\0", the schema word, then the picture's form: "OVIM", version, kind, width.
        constexpr int kWidthAt = 6 + 2 + 4 + 2 + 2;
        testsupport::patchStream(QString::fromStdU16String(Path()),
                                 {QStringLiteral("@Images-Individual"), QLatin1Char('-') + image.toQString(),
                                  QStringLiteral("@Bitmap-Final")},
                                 kWidthAt, QByteArray("\x01\x01\0\0", 4));
        if (!Document().OpenFile(Path(), 0))
            throw std::runtime_error("the job file does not open again");
    }
};

// The SQL maker: a new job in a fresh database on the private server, with a folder of its
// own for picture files.
class SqlImageStoreMaker : public SqlJobMaker {
public:
    // A blank image (no picture) at the end of the type's images.
    CObjectID AddBlankImage(int type) { return Document().Impl().AddImage(type, -1, CNewImageInfo(), 0, nullptr); }
    CStringW Folder() const { return m_files.path().toStdU16String(); }

    // The final picture of an image, as the job database keeps it, cut short to three fifths
    // of its bytes, as a write broken off leaves it; the job is opened again.
    void DamageStoredFinalPicture(const CObjectID& image)
    {
        const std::unique_ptr<sql::PreparedStmt> cut = Database().Admin().Prepare(
            "UPDATE ImageBitmaps SET Original=LEFT(Original,LENGTH(Original)*3 DIV 5) WHERE ImageID=?", 1);
        cut->Bind(0, sql::Value(image.text()));
        cut->Execute();
        Reopen();
    }

private:
    QTemporaryDir m_files;
};

// The fixture of a typed suite: the maker's document, and the log attached to it.
template <class Maker>
class ImageContractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        log.Attach(m_maker->Document());
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    Maker& MakerRef() { return *m_maker; }

    std::unique_ptr<Maker> m_maker;
    ImageEventLog log; // detached before the maker's document goes
};

} // namespace imagetest
