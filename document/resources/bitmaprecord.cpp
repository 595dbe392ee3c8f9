/*
 * Converts pictures to and from the record kept in a job file's stream. WriteBitmapRecord and
 * ReadBitmapRecordBody mirror each other, except that the reader starts behind the schema word.
 * The archive handles the sizes and the engine the picture bytes, both on one stream, so each step
 * relies on the position the last one left. The remaining functions supply stream names and the
 * wording for pictures that cannot be loaded.
 */
#include "document/resources/bitmaprecord.h"

#include "document/store/documentruntime.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "imaging/picturerefusal.h"
#include "platform/storage/storageapi.h"

namespace {

constexpr WORD kSchema = 0x0100;

void Check(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

} // namespace

QString ObjectStreamName(const CObjectID& id)
{
    return QLatin1Char('-') + id.toQString();
}

void WriteBitmapRecord(const std::shared_ptr<IStream>& stream, bool previewOnly, const ovuImage::ImagePtr& picture,
                       DWORD previewBudget)
{
    ArchiveStream ar(stream);
    ar.WriteSchema(kSchema);
    if (!picture) {
        ar << DWORD(0) << DWORD(0);
        return;
    }
    const ovuImage::ImagePtr preview = ShrinkBitmapRgb24(picture, previewBudget, true);
    if (!preview)
        ThrowComError(E_FAIL, ovuImage::IID_IImage);
    std::shared_ptr<ovuImage::IImageExtended> ext;
    Check(ovuImage::QueryInterface(preview, &ext));

    // The engine's output length is known only after saving, so a zero holds each size's place
    // until it is patched below. With p1 = 2 and a preview of 100 bytes, p2 is 106 and 106 - 2 - 4
    // gives 100.
    const LONG p1 = ar.Seek(0, 1);
    ar << DWORD(0);
    Check(preview->SetStreamOptions(1, 0));
    Check(ext->SaveToStream(stream.get(), 0));
    const LONG p2 = ar.Seek(0, 1);
    ar << DWORD(0);
    if (!previewOnly) {
        Check(ovuImage::QueryInterface(picture, &ext));
        Check(picture->SetStreamOptions(1, 0));
        Check(ext->SaveToStream(stream.get(), 0));
    }
    const LONG end = ar.Seek(0, 1);
    ar.Seek(p1, 0);
    ar << DWORD(p2 - p1 - 4);
    ar.Seek(p2, 0);
    // For a preview-only record end is p2 + 4, so this writes 0.
    ar << DWORD(end - p2 - 4);
    // Back to the end, so that whatever is written next follows the record instead of overwriting
    // the picture.
    ar.Seek(end, 0);
}

ovuImage::ImagePtr ReadBitmapRecordBody(Archive& ar, IStream* stream, bool full, const QString& name)
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    DWORD size = 0;
    ar >> size;
    if (full) {
        const LONG here = ar.Seek(0, 1);
        const LONG end = ar.Seek(0, 2);
        // Added in 64 bits, since a damaged size near 4 GB would overflow a LONG. Only after this
        // check can size be cast for the jump over the preview.
        if (LONGLONG(here) + size > end)
            throw Archive::EndOfFile();
        ar.Seek(here + LONG(size), 0);
        ar >> size;
    }
    std::shared_ptr<ovuImage::IImageExtended> ext;
    Check(ovuImage::QueryInterface(picture, &ext));
    const HRESULT hr = ext->LoadFromStream(stream, 0);
    // A size above 0 means picture bytes were there and did not load; with 0 the engine's own
    // failure goes on through Check.
    if (FAILED(hr) && size > 0)
        throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, ovuImage::TakeNamedPictureRefusal(hr, name).sentence);
    Check(hr);
    return picture;
}

QString StoredResourcePictureName(const char* kind, const CStringW& code)
{
    const QString file = GetPathFileName(QString::fromStdU16String(code));
    if (file.isEmpty())
        return QStringLiteral("The stored picture of a %1").arg(QLatin1String(kind));
    return QStringLiteral("The stored picture of %1 \"%2\"").arg(QLatin1String(kind), file);
}

QString LeftOutPictureWords(const QString& name)
{
    try {
        // Raises the handled exception again to sort it by type. With none being handled, a bare
        // throw ends the program.
        throw;
    } catch (const CMyException& refused) {
        if (refused.code == E_CANNOT_OPEN_IMAGE_FILE)
            return QString::fromLocal8Bit(refused.what());
    } catch (const Archive::EndOfFile&) {
        return name + QStringLiteral(" is damaged: it ends before its picture does.");
    } catch (...) {
        // any other failure is no damage the user can be told of here
    }
    return QString();
}
