#pragma once

// A picture file read on every way the program reads one: a linked file, a stored stream, and
// the bounded reader behind sizes, thumbnails and the mask pairing. A file reads on all of them
// or on none; when it reads, it reads to the same pixels each time and on each way, at the
// size its header gives; when it does not, the refusal says in words what is wrong and names
// the file. `maxPixelsPerByte` bounds the picture a file of its kind can describe.

#include "fuzzsupport.h"
#include "foundation/comerror.h"
#include "imaging/ovuimage.h"
#include "imaging/picture.h"
#include "imaging/picturereader.h"
#include "imaging/pixelbuffers.h"
#include "platform/storage/bytestreams.h"

#include <QFile>

namespace fuzz {

inline QImage PixelsOf(const ovuImage::ImagePtr& picture)
{
    const auto* kept = dynamic_cast<const ovuImage::Picture*>(picture.get());
    Require(kept, "a picture of another kind");
    return kept->Pixels();
}

inline HRESULT LoadStream(QByteArray bytes, ovuImage::ImagePtr* picture)
{
    Require(ovuImage::CreateImage(picture) == S_OK, "no picture object");
    std::shared_ptr<ovuImage::IImageExtended> ext;
    ovuImage::QueryInterface(*picture, &ext);
    CBytes_IStream stream(&bytes);
    return ext->LoadEncodedFromStream(&stream, 0);
}

inline void CheckPictureFile(const QByteArray& bytes, const QString& fileName, qint64 maxPixelsPerByte)
{
    const QString path = Folder().filePath(fileName);
    {
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                "the input cannot be written");
    }
    ovuImage::ImagePtr fromFile;
    Require(ovuImage::CreateImage(&fromFile) == S_OK, "no picture object");
    const HRESULT fileRead = fromFile->LoadFile(path, 0);
    const ComErrorInfoPtr fileWords = GetErrorInfo();
    ovuImage::ImagePtr fromStream;
    const HRESULT streamRead = LoadStream(bytes, &fromStream);
    const ComErrorInfoPtr streamWords = GetErrorInfo();
    ovuImage::BoundedImageReader bounded(bytes);
    const QSize headerSize = bounded->size();
    const QImage read = bounded->read();

    if (FAILED(fileRead)) {
        Require(FAILED(streamRead), "a file that does not read from a path reads from a stream");
        Require(read.isNull(), "a file the engine refuses reads through the bounded reader");
        Require(fileWords && fileWords->description.contains(QStringLiteral("\"%1\"").arg(path)),
                "a refusal of a file does not name it");
        Require(streamWords && streamWords->description.startsWith(QStringLiteral("The picture ")),
                "a refusal of a stream is not in words");
        return;
    }
    Require(SUCCEEDED(streamRead), "a file that reads from a path does not read from a stream");
    Require(!read.isNull(), "a file the engine reads does not read through the bounded reader");
    const QImage pixels = PixelsOf(fromFile);
    Require(qint64(pixels.width()) * pixels.height() <= maxPixelsPerByte * bytes.size(),
            "a picture larger than its file can describe");
    Require(!headerSize.isValid() || headerSize == pixels.size(), "a picture of another size than its header");
    Require(PixelsOf(fromStream) == pixels, "a stream reads to other pixels than a path");
    Require(ovuImage::CanonicalPixels(read) == pixels, "the bounded reader reads to other pixels");
    ovuImage::ImagePtr again;
    Require(SUCCEEDED(LoadStream(bytes, &again)) && PixelsOf(again) == pixels, "a second read gives other pixels");
}

} // namespace fuzz
