// Picture files read into pictures: the words a refused file is named and refused in, the
// engine's readers of each kind (JPEG, BMP, PNG) and Qt's for the others, and the loads of a
// picture from a file or a stream.

#include "imaging/picture.h"

#include "imaging/answer.h"
#include "imaging/bmpdecoder.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/imagepages.h"
#include "imaging/jpegdecoder.h"
#include "imaging/keyedrows.h"
#include "imaging/keying.h"
#include "imaging/picturereader.h"
#include "imaging/picturerefusal.h"
#include "imaging/pixelbuffers.h"
#include "imaging/pngdecoder.h"
#include "foundation/comerror.h"
#include "platform/storage/storageapi.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <new>
#include <optional>
#include <vector>

namespace ovuImage {

namespace {

constexpr ULONG kReadChunk = 65536;

const HRESULT E_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT E_PATH_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
const HRESULT E_BAD_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// How a refused picture is named: by its file, or, read from a stream, as "The picture"
// (which TakePictureRefusal replaces where the caller knows a name).
const QString kStreamPicture = QStringLiteral("The picture");

QString FilePicture(const QString& path)
{
    return QStringLiteral("The picture file \"%1\"").arg(QDir::toNativeSeparators(path));
}

// A refusal in words: the picture named, then what is wrong.
HRESULT Refuse(HRESULT code, const QString& picture, const QString& what)
{
    return SetErrorInfoDescription(code, QStringLiteral("%1 %2.").arg(picture, what));
}

HRESULT Damaged(const QString& picture, const QString& why)
{
    return Refuse(E_BAD_DATA, picture, QStringLiteral("is damaged: %1").arg(why));
}

HRESULT NotRead(const QString& picture, const QString& why)
{
    return Refuse(E_BAD_DATA, picture, QStringLiteral("cannot be read: %1").arg(why));
}

HRESULT TooLarge(const QString& picture)
{
    return Refuse(E_BAD_DATA, picture, QStringLiteral("has more pixels than a picture can have"));
}

HRESULT TooShortForSize(const QString& picture)
{
    return Damaged(picture, QLatin1String(kTooShortForPicture));
}

HRESULT OutOfMemory(const QString& picture)
{
    return Refuse(E_OUTOFMEMORY, picture, QStringLiteral("cannot be read: there is not enough memory for its pixels"));
}

HRESULT FileReadError(const QString& path)
{
    const QFileInfo info(path);
    const QString picture = FilePicture(path);
    if (!info.exists())
        return Refuse(info.dir().exists() ? E_NOT_FOUND : E_PATH_NOT_FOUND, picture, QStringLiteral("does not exist"));
    return Refuse(E_ACCESSDENIED, picture,
                  info.isDir() ? QStringLiteral("is a folder") : QStringLiteral("cannot be opened to be read"));
}

// Decodes through Qt's readers a format the engine has no reader of its own for. A failure of
// the device is answered as `deviceError`.
HRESULT Decode(QImageReader& reader, const QString& picture, HRESULT deviceError, QImage* pixels)
{
    reader.setAutoTransform(false);
    // Drawings are vector pictures (IVectorImage), not bitmaps made at some size.
    const QByteArray format = reader.format();
    if (format == "svg" || format == "svgz")
        return NotRead(picture, QStringLiteral("it is a drawing, which is placed as a graphic"));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        return TooLarge(picture);
    *pixels = reader.read();
    if (!pixels->isNull())
        return S_OK;
    switch (reader.error()) {
    case QImageReader::DeviceError:
        return Refuse(deviceError, picture, QStringLiteral("cannot be read where it lies"));
    case QImageReader::UnsupportedFormatError:
        return NotRead(picture, QStringLiteral("it is no picture file of a kind the program reads"));
    default:
        return Damaged(picture, QStringLiteral("its pixels cannot be read to the end"));
    }
}

// The bytes of a JPEG file in a stream: the head already read from it, then the rest.
class StreamBytes final : public JpegBytes {
public:
    // `size`: the bytes of the head and the rest of the stream, -1 where not known.
    StreamBytes(IStream* stream, const QByteArray& head, qint64 size)
        : m_stream(stream), m_head(head), m_size(size)
    {
    }

    qint64 Read(char* buffer, qint64 size) override
    {
        if (m_headUsed < m_head.size()) {
            const int n = int(std::min<qint64>(size, m_head.size() - m_headUsed));
            std::copy_n(m_head.constData() + m_headUsed, n, buffer);
            m_headUsed += n;
            return n;
        }
        ULONG got = 0;
        m_error = m_stream->Read(buffer, ULONG(std::min<qint64>(size, kReadChunk)), &got);
        return FAILED(m_error) ? -1 : qint64(got);
    }

    HRESULT Error() const { return m_error; }
    qint64 Size() const override { return m_size; }

private:
    IStream* m_stream;
    QByteArray m_head;
    qint64 m_size;
    int m_headUsed = 0;
    HRESULT m_error = S_OK;
};

class FileBytes final : public JpegBytes {
public:
    explicit FileBytes(QFile& file) : m_file(file) {}
    qint64 Read(char* buffer, qint64 size) override { return m_file.read(buffer, size); }
    qint64 Size() const override { return m_file.size(); }

private:
    QFile& m_file;
};

// A file's bytes read whole into memory mapped as pictures are (a huge page, or pages
// mapped at once, kept for the next file): far fewer page faults than new heap memory. Read
// rather than mapped: a file cut short by another program while it was mapped would end
// this one at the first byte past its new end. Empty where the whole file cannot be read;
// the file is then back at its start.
class FileInMemory {
public:
    explicit FileInMemory(QFile& file)
    {
        constexpr int kRowBytes = 4096;
        const qint64 size = file.size();
        if (size <= 0 || size > qint64(INT_MAX) - kRowBytes)
            return;
        m_memory = NewPixels(QSize(kRowBytes, int((size + kRowBytes - 1) / kRowBytes)), QImage::Format_Grayscale8);
        if (m_memory.isNull() || m_memory.bytesPerLine() != kRowBytes)
            return;
        char* const into = reinterpret_cast<char*>(m_memory.bits());
        qint64 read = 0;
        while (read < size) {
            const qint64 got = file.read(into + read, size - read);
            if (got <= 0)
                break;
            read += got;
        }
        // A file that changed its length while it was read is read again the usual way.
        if (read != size || !file.atEnd()) {
            m_memory = QImage();
            file.seek(0);
            return;
        }
        m_bytes = QByteArray::fromRawData(into, int(size));
    }

    const QByteArray& Bytes() const { return m_bytes; }

private:
    QImage m_memory;
    QByteArray m_bytes;
};

// Counts the files being read past their header (any kind), for as long as it lives.
class JpegReading {
public:
    JpegReading() { ++s_reading; }
    ~JpegReading() { --s_reading; }
    JpegReading(const JpegReading&) = delete;
    JpegReading& operator=(const JpegReading&) = delete;

    // Whether no other file is being read.
    bool Alone() const { return s_reading == 1; }

private:
    static inline std::atomic<int> s_reading{0};
};

HRESULT JpegFailure(JpegOutcome outcome, const QString& picture)
{
    switch (outcome) {
    case JpegOutcome::OutOfMemory:
        return OutOfMemory(picture);
    case JpegOutcome::TooLarge:
        return TooLarge(picture);
    case JpegOutcome::CutShort:
        return Damaged(picture, QStringLiteral("it ends before its last row of pixels"));
    case JpegOutcome::TooShortForSize:
        return TooShortForSize(picture);
    default:
        return Damaged(picture, QStringLiteral("its JPEG data cannot be read to the end"));
    }
}

// Appends everything from the stream's position to its end.
HRESULT ReadRest(IStream* stream, QByteArray* bytes)
{
    // Known lengths are reserved at once: growing by chunks would copy the bytes again.
    ULONGLONG here = 0, end = 0;
    if (SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &here)) && SUCCEEDED(stream->Seek(0, STREAM_SEEK_END, &end))) {
        if (FAILED(stream->Seek(LONGLONG(here), STREAM_SEEK_SET, nullptr)))
            return E_FAIL;
        // One chunk more: the read that finds the end needs room too.
        const ULONGLONG wanted = ULONGLONG(bytes->size()) + (end > here ? end - here : 0) + kReadChunk;
        if (wanted < ULONGLONG(INT_MAX))
            bytes->reserve(int(wanted));
    }
    for (;;) {
        const int old = bytes->size();
        if (old > INT_MAX - int(kReadChunk))
            return E_OUTOFMEMORY;
        bytes->resize(old + int(kReadChunk));
        ULONG got = 0;
        const HRESULT hr = stream->Read(bytes->data() + old, kReadChunk, &got);
        bytes->resize(old + int(FAILED(hr) ? 0 : got));
        if (FAILED(hr))
            return hr;
        if (got == 0)
            return S_OK;
    }
}

// What a BMP or PNG file that was not decoded answers; the words name the picture.
HRESULT BmpFailure(const BmpResult& result, const QString& picture)
{
    switch (result.outcome) {
    case BmpOutcome::OutOfMemory:
        return OutOfMemory(picture);
    case BmpOutcome::TooLarge:
        return TooLarge(picture);
    case BmpOutcome::NotRead:
        return NotRead(picture, result.fault);
    case BmpOutcome::Damaged:
        return Damaged(picture, result.fault);
    default:
        return NotRead(picture, QStringLiteral("its bytes cannot be read"));
    }
}

HRESULT PngFailure(const PngResult& result, const QString& picture)
{
    switch (result.outcome) {
    case PngOutcome::OutOfMemory:
        return OutOfMemory(picture);
    case PngOutcome::TooLarge:
        return TooLarge(picture);
    default:
        return Damaged(picture, result.fault);
    }
}

// A PNG file's pixels: the plain kinds by the short way, every other through libpng.
PngResult ReadPng(const QByteArray& bytes, QImage* pixels)
{
    if (DecodePlainPng(bytes, QSize(), pixels))
        return {};
    return DecodePng(bytes, pixels);
}

// The pixels of a picture file in memory: BMP, PNG and JPEG files by the engine's readers,
// the others through Qt's readers.
HRESULT DecodeBytes(QByteArray& bytes, QImage* pixels)
{
    const QString& picture = kStreamPicture;
    if (bytes.isEmpty())
        return Refuse(E_BAD_DATA, picture, QStringLiteral("is empty"));
    if (IsPngStart(bytes)) {
        const PngResult result = ReadPng(bytes, pixels);
        return result.outcome == PngOutcome::Decoded ? S_OK : PngFailure(result, picture);
    }
    if (IsBmpStart(bytes)) {
        const BmpResult result = DecodeBmp(bytes, pixels);
        return result.outcome == BmpOutcome::Decoded ? S_OK : BmpFailure(result, picture);
    }
    BoundedImageReader bounded(bytes);
    if (bounded.TooManyPixels())
        return TooLarge(picture);
    if (bounded.TooShortForPicture())
        return TooShortForSize(picture);
    QImageReader& reader = bounded.reader();
    SeekLargestPage(reader);
    return Decode(reader, picture, E_BAD_DATA, pixels);
}

// What a read of a picture file is asked for (ReadFile's arguments), and how its refusals
// name the picture.
struct FileRead {
    QString path;
    QString picture;
    const SizeChooser* chooser = nullptr;
    bool qtScales = false;
    QImage* pixels = nullptr;
    const ProfileRowKeyer* keyer = nullptr;
    QImage* matte = nullptr;
    bool* keyedAsRead = nullptr;
    const std::function<bool(QSize)>* keyedWanted = nullptr;

    bool KeysRows() const { return keyer && keyer->KeysRows(); }
    void SetKeyedAsRead(bool keyed) const
    {
        if (keyedAsRead)
            *keyedAsRead = keyed;
    }
};

// A picture read whole, scaled to the chooser's answer as Qt's reader scales a picture it
// cannot read at another size.
HRESULT AsChosen(const FileRead& read)
{
    QImage* pixels = read.pixels;
    const QSize size = pixels->size();
    const QSize wanted = read.chooser ? (*read.chooser)(size) : size;
    if (read.qtScales && wanted != size)
        *pixels = pixels->scaled(wanted.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixels->isNull() ? OutOfMemory(read.picture) : S_OK;
}

// A colour JPEG file read whole, decoded in bands on all cores, each row keyed by the core
// that made it while it is in its cache, into pixels written once. Nothing where the file is
// to be read the usual way, which says what any fault in it is.
std::optional<HRESULT> ReadJpegKeyedInBands(const FileRead& read, QFile& file)
{
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return FileReadError(read.path);
    QImage keyedMatte;
    uchar* matteBits = nullptr;
    qsizetype matteStride = 0;
    int width = 0;
    bool unwanted = false;
    JpegBandRows keyedRows;
    keyedRows.sized = [&](QSize size) {
        if (read.keyedWanted && !(*read.keyedWanted)(size)) {
            unwanted = true;
            return false;
        }
        width = size.width();
        if (!read.matte)
            return true;
        keyedMatte = NewPixels(size, QImage::Format_Grayscale8);
        matteBits = keyedMatte.isNull() ? nullptr : keyedMatte.bits();
        matteStride = keyedMatte.bytesPerLine();
        return matteBits != nullptr;
    };
    const ProfileRowKeyer& keyer = *read.keyer;
    keyedRows.taken = [&](const QRgb* const* made, QRgb* const* into, int first, int count) {
        // Without a matte asked for, each row's goes to a row of this thread's own.
        thread_local std::vector<uchar> ownMatte;
        if (!matteBits && ownMatte.size() < std::size_t(width))
            ownMatte.resize(std::size_t(width));
        for (int i = 0; i < count; ++i)
            keyer.KeyRow(made[i], into[i], matteBits ? matteBits + qsizetype(first + i) * matteStride : ownMatte.data(),
                         width);
    };
    if (DecodeJpegInBands(bytes, read.pixels, keyedRows) == JpegOutcome::Decoded) {
        if (read.matte)
            *read.matte = CanonicalPixels(std::move(keyedMatte));
        read.SetKeyedAsRead(true);
        return S_OK;
    }
    if (unwanted)
        return E_ABORT;
    if (!file.seek(0))
        return FileReadError(read.path);
    return std::nullopt;
}

// A JPEG file by the engine's decoders: reduced as the chooser asks (on all cores where this
// is the one file being read, `alone`), keyed as it is decoded where a keyer keys rows.
// Nothing for a kind of file the decoder leaves to Qt's readers; the chooser is then
// `askedOnce`, which has been told the full size.
std::optional<HRESULT> ReadJpeg(FileRead& read, QFile& file, bool alone, const SizeChooser& askedOnce)
{
    std::optional<FileInMemory> inMemory;
    if (read.chooser && !read.KeysRows() && alone) {
        // Read whole, its entropy data decoded on all cores at the scale; any file that
        // decoder does not take is read from memory by the one decoder, which says what
        // it is. Where several files are read at once, each core has one already.
        inMemory.emplace(file);
        if (!inMemory->Bytes().isEmpty() &&
            DecodeJpegScaled(inMemory->Bytes(), askedOnce, read.pixels) == JpegOutcome::Decoded)
            return S_OK;
        read.chooser = &askedOnce;
    }
    FileBytes fromFile(file);
    std::optional<JpegMemoryBytes> fromMemory;
    if (inMemory && !inMemory->Bytes().isEmpty())
        fromMemory.emplace(inMemory->Bytes());
    JpegBytes& bytes = fromMemory ? static_cast<JpegBytes&>(*fromMemory) : fromFile;
    std::optional<RowsKeyedAsMade> keying;
    QImage keyedMatte;
    // Thrown out of the decoder when the picture is not wanted at its size.
    struct Unwanted {};
    bool asked = false;
    const JpegRowsMade keyRows = [&](QImage& decoding, int end) {
        if (read.keyedWanted && !asked) {
            asked = true;
            if (!(*read.keyedWanted)(decoding.size()))
                throw Unwanted();
        }
        if (!keying && decoding.format() == QImage::Format_RGB32) {
            if (read.matte && (keyedMatte = NewPixels(decoding.size(), QImage::Format_Grayscale8)).isNull())
                throw std::bad_alloc();
            keying.emplace(*read.keyer, decoding, read.matte ? &keyedMatte : nullptr);
        }
        if (keying)
            keying->Made(end);
    };
    JpegOutcome outcome = JpegOutcome::Unsupported;
    try {
        outcome = DecodeJpeg(bytes, read.chooser, read.pixels, read.KeysRows() ? &keyRows : nullptr);
    } catch (const Unwanted&) {
        return E_ABORT;
    }
    if (outcome == JpegOutcome::Decoded) {
        if (keying) {
            keying->Finish();
            if (read.matte)
                *read.matte = CanonicalPixels(std::move(keyedMatte));
            read.SetKeyedAsRead(true);
        }
        return S_OK;
    }
    if (outcome == JpegOutcome::ReadFailed)
        return FileReadError(read.path);
    if (outcome != JpegOutcome::Unsupported)
        return JpegFailure(outcome, read.picture);
    return std::nullopt;
}

// A BMP file by the engine's reader, keyed as it is read where the keyer reads its kind row
// by row.
HRESULT ReadBmpFile(const FileRead& read, QFile& file)
{
    BmpResult result = read.keyer ? DecodeBmpKeyed(file, *read.keyer, read.pixels, read.matte)
                                  : DecodeBmp(file, read.pixels);
    bool keyed = read.keyer != nullptr;
    // Kinds the keyer does not read row by row are read whole and keyed after.
    if (result.outcome == BmpOutcome::Unsupported) {
        result = DecodeBmp(file, read.pixels);
        keyed = false;
    }
    if (result.outcome == BmpOutcome::Decoded) {
        read.SetKeyedAsRead(keyed);
        return AsChosen(read);
    }
    if (result.outcome == BmpOutcome::ReadFailed)
        return FileReadError(read.path);
    return BmpFailure(result, read.picture);
}

HRESULT ReadPngFile(const FileRead& read, QFile& file)
{
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return FileReadError(read.path);
    const PngResult result = ReadPng(bytes, read.pixels);
    if (result.outcome == PngOutcome::Decoded)
        return AsChosen(read);
    return PngFailure(result, read.picture);
}

// Any other file by Qt's readers, which load it whole or, with `qtScales`, scale it to the
// chooser's answer themselves.
HRESULT ReadByQt(const FileRead& read)
{
    BoundedImageReader bounded(read.path);
    if (bounded.TooManyPixels())
        return TooLarge(read.picture);
    if (bounded.TooShortForPicture())
        return TooShortForSize(read.picture);
    QImageReader& reader = bounded.reader();
    reader.setDecideFormatFromContent(true);
    SeekLargestPage(reader);
    const QSize size = reader.size();
    bool asked = false;
    if (read.chooser && size.isValid()) {
        const QSize wanted = (*read.chooser)(size);
        asked = true;
        if (read.qtScales && wanted != size)
            reader.setScaledSize(wanted.expandedTo(QSize(1, 1)));
    }
    const HRESULT hr = Decode(reader, read.picture, E_ACCESSDENIED, read.pixels);
    if (FAILED(hr))
        return hr == E_ACCESSDENIED ? FileReadError(read.path) : hr;
    if (read.chooser && !asked)
        (*read.chooser)(read.pixels->size());
    return S_OK;
}

// The pixels of a picture file. JPEG files go to the engine's decoder, reduced as the
// chooser asks; BMP and PNG files to the engine's readers, whole; other files to Qt's
// readers, which load them whole or, with `qtScales`, scale them to the chooser's answer
// themselves. A picture read whole is scaled to that answer as Qt's reader scales a picture
// it cannot read at another size.
// With a keyer, a colour JPEG file and an uncompressed BMP file are keyed as they are read,
// the JPEG file's rows on the other cores while the decoder makes the next ones; their matte
// goes into `matte` where it is given, and `keyedAsRead` says whether the file was keyed so.
// Where `keyedWanted` is given, it is asked the size of a JPEG or BMP file from its header
// before the pixels are read, and refusing it leaves them unread; other files are not read
// at all. Both answer E_ABORT.
HRESULT ReadFileAsDecoded(const QString& path, const SizeChooser* chooser, bool qtScales, QImage* pixels,
                          const ProfileRowKeyer* keyer, QImage* matte, bool* keyedAsRead,
                          const std::function<bool(QSize)>* keyedWanted)
{
    if (keyedAsRead)
        *keyedAsRead = false;
    if (path.isEmpty())
        return E_INVALIDARG;
    // What the thread's error information holds after a failure is this read's.
    SetErrorInfo(nullptr);
    if (!QFileInfo(path).isFile())
        return FileReadError(path);
    FileRead read{path, FilePicture(path), chooser, qtScales, pixels, keyer, matte, keyedAsRead, keyedWanted};
    // The chooser is told the full size once, whichever decoder asks.
    std::optional<std::pair<QSize, QSize>> answered;
    const SizeChooser askedOnce = [&answered, original = chooser](const QSize& full) {
        if (!answered || answered->first != full)
            answered.emplace(full, (*original)(full));
        return answered->second;
    };
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return FileReadError(path);
        if (file.size() == 0)
            return Refuse(E_BAD_DATA, read.picture, QStringLiteral("is empty"));
        const QByteArray head = file.peek(8);
        if (keyedWanted && !IsJpegStart(head)) {
            const QSize size = IsBmpStart(head) ? BmpSize(file.peek(kBmpHeadBytes), file.size()) : QSize();
            if (!size.isValid() || !(*keyedWanted)(size))
                return E_ABORT;
        }
        if (IsJpegStart(head) && read.KeysRows() && !chooser) {
            if (const std::optional<HRESULT> answer = ReadJpegKeyedInBands(read, file))
                return *answer;
        }
        const JpegReading reading;
        if (IsJpegStart(head)) {
            if (const std::optional<HRESULT> answer = ReadJpeg(read, file, reading.Alone(), askedOnce))
                return *answer;
        } else if (IsBmpStart(head)) {
            return ReadBmpFile(read, file);
        } else if (IsPngStart(head)) {
            return ReadPngFile(read, file);
        }
    }
    return ReadByQt(read);
}

// A file that carries its own colour profile is read into sRGB; `converted` tells whether
// it was.
HRESULT ReadFile(const QString& path, const SizeChooser* chooser, bool qtScales, QImage* pixels, bool* converted,
                 const ProfileRowKeyer* keyer = nullptr, QImage* matte = nullptr, bool* keyedAsRead = nullptr,
                 const std::function<bool(QSize)>* keyedWanted = nullptr)
{
    *converted = false;
    const HRESULT hr = ReadFileAsDecoded(path, chooser, qtScales, pixels, keyer, matte, keyedAsRead, keyedWanted);
    if (hr == S_OK)
        *converted = ConvertFileToSrgb(*pixels, path);
    return hr;
}

} // namespace

PictureRefusal TakePictureRefusal(HRESULT hr, const QString& path)
{
    return TakeNamedPictureRefusal(hr, path.isEmpty() ? kStreamPicture : FilePicture(path));
}

PictureRefusal TakeNamedPictureRefusal(HRESULT hr, const QString& named)
{
    const ComErrorInfoPtr info = GetErrorInfo();
    QString sentence;
    if (info && !info->description.isEmpty())
        sentence = info->description;
    else if (hr == E_OUTOFMEMORY)
        sentence = QStringLiteral("%1 cannot be read: there is not enough memory for its pixels.").arg(named);
    else
        sentence = QStringLiteral("%1 cannot be read.").arg(named);
    // A picture read from a stream was not named by the engine: the caller names it.
    if (named != kStreamPicture && !sentence.startsWith(named) && sentence.startsWith(kStreamPicture + QLatin1Char(' ')))
        sentence.replace(0, kStreamPicture.size(), named);
    QString reason = sentence;
    if (reason.startsWith(named + QLatin1Char(' ')))
        reason.replace(0, named.size(), QStringLiteral("it"));
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return {sentence, reason};
}

HRESULT Picture::Load(const QString& path, const SizeChooser* chooser)
{
    ForgetFileTransparency();
    return OutOfMemoryAsError([&] {
        QImage pixels;
        bool converted = false;
        const HRESULT hr = ReadFile(path, chooser, false, &pixels, &converted);
        if (FAILED(hr))
            return hr;
        AssignLoaded(std::move(pixels));
        m_srgbFromOwnProfile = converted;
        return S_OK;
    });
}

HRESULT Picture::LoadFile(const QString& path, LONG /*flags*/)
{
    return Load(path, nullptr);
}

HRESULT Picture::LoadFileKeyed(const QString& path, const QByteArray& profile)
{
    KeyProfile parsed;
    const bool keys = !profile.trimmed().isEmpty();
    if (keys && !ParseKeyProfile(profile, &parsed))
        return E_INVALIDARG;
    const ProfileRowKeyer keyer(parsed);
    ForgetFileTransparency();
    bool keyedAsRead = false;
    const HRESULT hr = OutOfMemoryAsError([&] {
        QImage pixels, matte;
        bool converted = false;
        const HRESULT read = ReadFile(path, nullptr, false, &pixels, &converted,
                                      keys && keyer.KeysRows() ? &keyer : nullptr, &matte, &keyedAsRead);
        if (FAILED(read))
            return read;
        AssignLoaded(std::move(pixels));
        m_matte = std::move(matte);
        m_srgbFromOwnProfile = converted;
        return S_OK;
    });
    // A file that was not keyed as it was read is keyed now.
    return FAILED(hr) || keyedAsRead ? hr : SetProfile(profile);
}

QImage ReadKeyedWithMatteAsAlpha(const QString& path, const QByteArray& profile, const std::function<bool(QSize)>& wanted)
{
    KeyProfile parsed;
    if (profile.trimmed().isEmpty() || !ParseKeyProfile(profile, &parsed))
        return QImage();
    const ProfileRowKeyer keyer(parsed, KeyKernels::Widest, true);
    if (!keyer.KeysRows())
        return QImage();
    QImage pixels;
    bool keyedAsRead = false;
    bool converted = false;
    try {
        const std::function<bool(QSize)> anySize = [](QSize) { return true; };
        if (FAILED(ReadFile(path, nullptr, false, &pixels, &converted, &keyer, nullptr, &keyedAsRead,
                            wanted ? &wanted : &anySize)) ||
            !keyedAsRead)
            return QImage();
    } catch (const std::bad_alloc&) {
        return QImage(); // the steps one by one report it
    }
    // The pixels as a picture keeps them, their alpha bytes holding the matte.
    pixels = CanonicalPixels(std::move(pixels));
    if (pixels.format() != QImage::Format_RGB32 || !pixels.reinterpretAsFormat(QImage::Format_ARGB32))
        return QImage();
    if (converted)
        pixels.setColorSpace(QColorSpace::SRgb);
    return pixels;
}

HRESULT Picture::LoadFileReduced(const QString& path, const SizeChooser& chooser)
{
    return Load(path, &chooser);
}

HRESULT Picture::LoadFileScaled(const QString& path, LONG maxWidth, LONG maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0)
        return E_INVALIDARG;
    ForgetFileTransparency();
    return OutOfMemoryAsError([&] {
        QSize box;
        const SizeChooser fit = [&](const QSize& full) {
            box = full.width() > maxWidth || full.height() > maxHeight
                      ? full.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                      : full;
            return box;
        };
        QImage pixels;
        bool converted = false;
        const HRESULT hr = ReadFile(path, &fit, true, &pixels, &converted);
        if (FAILED(hr))
            return hr;
        if (box.isValid() && pixels.size() != box)
            pixels = pixels.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (pixels.isNull())
            return E_OUTOFMEMORY;
        AssignLoaded(std::move(pixels));
        m_srgbFromOwnProfile = converted;
        return S_OK;
    });
}

HRESULT Picture::LoadEncodedFromStream(IStream* stream, LONG reserved)
{
    if (stream && reserved != 0)
        return E_INVALIDARG;
    return LoadStream(stream, nullptr);
}

HRESULT Picture::LoadFromStream(IStream* stream, LONG reserved)
{
    if (stream && reserved != 0)
        return E_INVALIDARG;
    return LoadStream(stream, nullptr);
}

HRESULT Picture::LoadFromStreamReduced(IStream* stream, const SizeChooser& chooser)
{
    return LoadStream(stream, &chooser);
}

HRESULT Picture::LoadStream(IStream* stream, const SizeChooser* chooser)
{
    if (!stream)
        return E_POINTER;
    // What the thread's error information holds after a failure is this read's.
    SetErrorInfo(nullptr);
    ForgetFileTransparency();
    return OutOfMemoryAsError([&] {
        ULONGLONG start = 0;
        const bool seekable = SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &start));
        QByteArray head(4, '\0');
        ULONG got = 0;
        HRESULT hr = stream->Read(head.data(), 4, &got);
        if (FAILED(hr))
            return hr;
        head.truncate(int(got));
        QImage pixels, matte;
        if (IsPictureFormMagic(head)) {
            PictureFormMask mask;
            bool srgb = false;
            if (FAILED(hr = ReadPictureFormAfterMagic(stream, &pixels, &matte, &mask, &srgb)))
                return hr == E_BAD_DATA ? Damaged(kStreamPicture, QStringLiteral("its stored pixels are cut short or "
                                                                                 "damaged"))
                                        : hr;
            ImagePtr maskImage;
            if (!mask.pixels.isNull()) {
                auto maskPicture = std::make_shared<Picture>();
                maskPicture->Assign(std::move(mask.pixels), QImage());
                maskImage = std::move(maskPicture);
            }
            if (chooser)
                (*chooser)(pixels.size());
            Assign(std::move(pixels), std::move(matte));
            m_maskColor = maskImage ? NO_COLOR : mask.color;
            m_maskImage = std::move(maskImage);
            m_srgbFromOwnProfile = srgb;
            return S_OK;
        }
        if (IsJpegStart(head)) {
            // Decoded from the stream as it is read: the file's bytes are never held whole.
            // Its length, where the stream has one, bounds the picture before it is made.
            qint64 size = -1;
            ULONGLONG end = 0;
            if (seekable && SUCCEEDED(stream->Seek(0, STREAM_SEEK_END, &end))) {
                if (FAILED(hr = stream->Seek(LONGLONG(start) + head.size(), STREAM_SEEK_SET, nullptr)))
                    return hr;
                size = end >= start ? qint64(end - start) : -1;
            }
            StreamBytes bytes(stream, head, size);
            const JpegOutcome outcome = DecodeJpeg(bytes, chooser, &pixels);
            if (outcome == JpegOutcome::Decoded) {
                const bool converted = seekable && ConvertStreamToSrgb(pixels, *stream, start);
                // The picture file is the rest of the stream, as for the other formats.
                stream->Seek(0, STREAM_SEEK_END, nullptr);
                AssignLoaded(std::move(pixels));
                m_srgbFromOwnProfile = converted;
                return S_OK;
            }
            if (outcome == JpegOutcome::ReadFailed)
                return bytes.Error();
            if (outcome != JpegOutcome::Unsupported)
                return JpegFailure(outcome, kStreamPicture);
            if (!seekable || FAILED(stream->Seek(LONGLONG(start), STREAM_SEEK_SET, nullptr)))
                return NotRead(kStreamPicture, QStringLiteral("its JPEG data are of a kind read only from a file"));
            head.clear();
        }
        // The bytes of any other picture file: everything that is left.
        QByteArray bytes = head;
        if (FAILED(hr = ReadRest(stream, &bytes)))
            return hr;
        if (FAILED(hr = DecodeBytes(bytes, &pixels)))
            return hr;
        const bool converted = ConvertBytesToSrgb(pixels, bytes);
        bytes = QByteArray();
        if (chooser)
            (*chooser)(pixels.size());
        AssignLoaded(std::move(pixels));
        m_srgbFromOwnProfile = converted;
        return S_OK;
    });
}

} // namespace ovuImage
