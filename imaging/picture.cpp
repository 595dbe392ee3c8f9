#include "imaging/picture.h"

#include "imaging/answer.h"
#include "imaging/bmpdecoder.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/imagepages.h"
#include "imaging/jpegdecoder.h"
#include "imaging/jpegencoder.h"
#include "imaging/keyedrows.h"
#include "imaging/keying.h"
#include "imaging/picturereader.h"
#include "imaging/picturerefusal.h"
#include "imaging/pngdecoder.h"
#include "foundation/comerror.h"
#include "platform/safearray.h"
#include "platform/storage/storageapi.h"
#include "platform/variant.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <climits>

#include <cmath>
#include <new>
#include <optional>
#include <vector>

namespace ovuImage {

namespace {

constexpr ULONG kReadChunk = 65536;

const HRESULT E_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT E_PATH_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
const HRESULT E_BAD_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The alpha channel of a picture as a matte.
QImage AlphaAsMatte(const QImage& pixels)
{
    const QImage alpha = pixels.convertToFormat(QImage::Format_Alpha8);
    return QImage(alpha.constBits(), alpha.width(), alpha.height(), alpha.bytesPerLine(), QImage::Format_Grayscale8)
        .copy();
}

QImage CombineMattes(const QImage& a, const QImage& b)
{
    if (a.isNull())
        return b;
    QImage out = a;
    for (int y = 0; y < out.height(); ++y) {
        uchar* line = out.scanLine(y);
        const uchar* other = b.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            line[x] = std::min(line[x], other[x]);
    }
    return out;
}

// Turns an image about its centre by any angle, keeping its size.
QImage TurnAboutCentre(const QImage& source, double degrees, QRgb fill)
{
    const bool grey = source.format() == QImage::Format_Grayscale8;
    const bool alpha = source.hasAlphaChannel();
    QImage out(source.size(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(QColor::fromRgb(fill | 0xFF000000u));
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(source.width() / 2.0, source.height() / 2.0);
        painter.rotate(degrees);
        painter.translate(-source.width() / 2.0, -source.height() / 2.0);
        painter.drawImage(0, 0, grey ? source.convertToFormat(QImage::Format_RGB32) : source);
    }
    if (grey)
        return out.convertToFormat(QImage::Format_Grayscale8);
    return alpha ? out.convertToFormat(QImage::Format_ARGB32) : out;
}

// Calls f on every colour of every pixel (grey pictures: the grey value) in place.
template <class F>
void MapPixels(QImage& pixels, F&& f)
{
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < pixels.height(); ++y) {
        uchar* line = pixels.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            if (grey) {
                int v = line[x], g = v, b = v;
                f(v, g, b);
                line[x] = uchar(v);
            } else {
                QRgb& p = reinterpret_cast<QRgb*>(line)[x];
                int r = qRed(p), g = qGreen(p), b = qBlue(p);
                f(r, g, b);
                p = qRgba(r, g, b, qAlpha(p));
            }
        }
    }
}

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
    StreamBytes(IStream* stream, const QByteArray& head) : m_stream(stream), m_head(head) {}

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

private:
    IStream* m_stream;
    QByteArray m_head;
    int m_headUsed = 0;
    HRESULT m_error = S_OK;
};

class FileBytes final : public JpegBytes {
public:
    explicit FileBytes(QFile& file) : m_file(file) {}
    qint64 Read(char* buffer, qint64 size) override { return m_file.read(buffer, size); }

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
    if (outcome == JpegOutcome::OutOfMemory)
        return OutOfMemory(picture);
    if (outcome == JpegOutcome::CutShort)
        return Damaged(picture, QStringLiteral("it ends before its last row of pixels"));
    return Damaged(picture, QStringLiteral("its JPEG data cannot be read to the end"));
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
    QImageReader& reader = bounded.reader();
    SeekLargestPage(reader);
    return Decode(reader, picture, E_BAD_DATA, pixels);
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
    const QString picture = FilePicture(path);
    // The chooser is told the full size once, whichever decoder asks.
    std::optional<std::pair<QSize, QSize>> answered;
    const SizeChooser askedOnce = [&answered, original = chooser](const QSize& full) {
        if (!answered || answered->first != full)
            answered.emplace(full, (*original)(full));
        return answered->second;
    };
    const auto readWhole = [&] {
        const QSize size = pixels->size();
        const QSize wanted = chooser ? (*chooser)(size) : size;
        if (qtScales && wanted != size)
            *pixels =
                pixels->scaled(wanted.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return pixels->isNull() ? OutOfMemory(picture) : S_OK;
    };
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return FileReadError(path);
        if (file.size() == 0)
            return Refuse(E_BAD_DATA, picture, QStringLiteral("is empty"));
        const QByteArray head = file.peek(8);
        if (keyedWanted && !IsJpegStart(head)) {
            const QSize size = IsBmpStart(head) ? BmpSize(file.peek(kBmpHeadBytes), file.size()) : QSize();
            if (!size.isValid() || !(*keyedWanted)(size))
                return E_ABORT;
        }
        if (IsJpegStart(head) && keyer && keyer->KeysRows() && !chooser) {
            // Read whole, decoded in bands on all cores, each row keyed by the core that made
            // it while it is in its cache, into pixels written once.
            const QByteArray bytes = file.readAll();
            if (bytes.size() != file.size())
                return FileReadError(path);
            QImage keyedMatte;
            uchar* matteBits = nullptr;
            qsizetype matteStride = 0;
            int width = 0;
            bool unwanted = false;
            JpegBandRows keyedRows;
            keyedRows.sized = [&](QSize size) {
                if (keyedWanted && !(*keyedWanted)(size)) {
                    unwanted = true;
                    return false;
                }
                width = size.width();
                if (!matte)
                    return true;
                keyedMatte = NewPixels(size, QImage::Format_Grayscale8);
                matteBits = keyedMatte.isNull() ? nullptr : keyedMatte.bits();
                matteStride = keyedMatte.bytesPerLine();
                return matteBits != nullptr;
            };
            keyedRows.taken = [&](const QRgb* const* made, QRgb* const* into, int first, int count) {
                // Without a matte asked for, each row's goes to a row of this thread's own.
                thread_local std::vector<uchar> ownMatte;
                if (!matteBits && ownMatte.size() < std::size_t(width))
                    ownMatte.resize(std::size_t(width));
                for (int i = 0; i < count; ++i)
                    keyer->KeyRow(made[i], into[i],
                                  matteBits ? matteBits + qsizetype(first + i) * matteStride : ownMatte.data(), width);
            };
            if (DecodeJpegInBands(bytes, pixels, keyedRows) == JpegOutcome::Decoded) {
                if (matte)
                    *matte = CanonicalPixels(std::move(keyedMatte));
                if (keyedAsRead)
                    *keyedAsRead = true;
                return S_OK;
            }
            if (unwanted)
                return E_ABORT;
            // Any other file, or a fault in it, is read the usual way, which says what it is.
            if (!file.seek(0))
                return FileReadError(path);
        }
        std::optional<FileInMemory> inMemory;
        const JpegReading reading;
        if (IsJpegStart(head) && chooser && !(keyer && keyer->KeysRows()) && reading.Alone()) {
            // Read whole, its entropy data decoded on all cores at the scale; any file that
            // decoder does not take is read from memory by the one decoder, which says what
            // it is. Where several files are read at once, each core has one already.
            inMemory.emplace(file);
            if (!inMemory->Bytes().isEmpty() && DecodeJpegScaled(inMemory->Bytes(), askedOnce, pixels) == JpegOutcome::Decoded)
                return S_OK;
            chooser = &askedOnce;
        }
        if (IsJpegStart(head)) {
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
                if (keyedWanted && !asked) {
                    asked = true;
                    if (!(*keyedWanted)(decoding.size()))
                        throw Unwanted();
                }
                if (!keying && decoding.format() == QImage::Format_RGB32) {
                    if (matte && (keyedMatte = NewPixels(decoding.size(), QImage::Format_Grayscale8)).isNull())
                        throw std::bad_alloc();
                    keying.emplace(*keyer, decoding, matte ? &keyedMatte : nullptr);
                }
                if (keying)
                    keying->Made(end);
            };
            JpegOutcome outcome = JpegOutcome::Unsupported;
            try {
                outcome = DecodeJpeg(bytes, chooser, pixels, keyer && keyer->KeysRows() ? &keyRows : nullptr);
            } catch (const Unwanted&) {
                return E_ABORT;
            }
            if (outcome == JpegOutcome::Decoded) {
                if (keying) {
                    keying->Finish();
                    if (matte)
                        *matte = CanonicalPixels(std::move(keyedMatte));
                    if (keyedAsRead)
                        *keyedAsRead = true;
                }
                return S_OK;
            }
            if (outcome == JpegOutcome::ReadFailed)
                return FileReadError(path);
            if (outcome != JpegOutcome::Unsupported)
                return JpegFailure(outcome, picture);
        } else if (IsBmpStart(head)) {
            BmpResult result = keyer ? DecodeBmpKeyed(file, *keyer, pixels, matte) : DecodeBmp(file, pixels);
            bool keyed = keyer != nullptr;
            // Kinds the keyer does not read row by row are read whole and keyed after.
            if (result.outcome == BmpOutcome::Unsupported) {
                result = DecodeBmp(file, pixels);
                keyed = false;
            }
            if (result.outcome == BmpOutcome::Decoded) {
                if (keyedAsRead)
                    *keyedAsRead = keyed;
                return readWhole();
            }
            if (result.outcome == BmpOutcome::ReadFailed)
                return FileReadError(path);
            return BmpFailure(result, picture);
        } else if (IsPngStart(head)) {
            const QByteArray bytes = file.readAll();
            if (bytes.size() != file.size())
                return FileReadError(path);
            const PngResult result = ReadPng(bytes, pixels);
            if (result.outcome == PngOutcome::Decoded)
                return readWhole();
            return PngFailure(result, picture);
        }
    }
    BoundedImageReader bounded(path);
    QImageReader& reader = bounded.reader();
    reader.setDecideFormatFromContent(true);
    SeekLargestPage(reader);
    const QSize size = reader.size();
    bool asked = false;
    if (chooser && size.isValid()) {
        const QSize wanted = (*chooser)(size);
        asked = true;
        if (qtScales && wanted != size)
            reader.setScaledSize(wanted.expandedTo(QSize(1, 1)));
    }
    const HRESULT hr = Decode(reader, picture, E_ACCESSDENIED, pixels);
    if (FAILED(hr))
        return hr == E_ACCESSDENIED ? FileReadError(path) : hr;
    if (chooser && !asked)
        (*chooser)(pixels->size());
    return S_OK;
}

// A file that carries its own colour profile is read into sRGB.
HRESULT ReadFile(const QString& path, const SizeChooser* chooser, bool qtScales, QImage* pixels,
                 const ProfileRowKeyer* keyer = nullptr, QImage* matte = nullptr, bool* keyedAsRead = nullptr,
                 const std::function<bool(QSize)>* keyedWanted = nullptr)
{
    const HRESULT hr = ReadFileAsDecoded(path, chooser, qtScales, pixels, keyer, matte, keyedAsRead, keyedWanted);
    if (hr == S_OK)
        ConvertFileToSrgb(*pixels, path);
    return hr;
}

// What both encoders check after their target: a depth the encoder writes (0: the picture's
// own), a file type it writes, and a picture to write.
HRESULT CheckEncoding(const QImage& pixels, LONG fileType, LONG bitsPerPixel, std::initializer_list<LONG> fileTypes,
                      std::initializer_list<LONG> depths)
{
    if (std::find(depths.begin(), depths.end(), bitsPerPixel) == depths.end())
        return E_INVALIDARG;
    if (std::find(fileTypes.begin(), fileTypes.end(), fileType) == fileTypes.end())
        return E_INVALIDARG;
    return pixels.isNull() ? E_FAIL : S_OK;
}

// The depth written for the one asked: 0 keeps a grey picture grey and gives others 24 bits.
LONG EncodedDepth(const QImage& pixels, LONG bitsPerPixel)
{
    if (bitsPerPixel != 0)
        return bitsPerPixel;
    return pixels.format() == QImage::Format_Grayscale8 ? 8 : 24;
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

void Picture::Assign(QImage pixels, QImage matte)
{
    m_pixels = CanonicalPixels(std::move(pixels));
    m_matte = QImage();
    if (!matte.isNull() && !m_pixels.isNull()) {
        if (matte.format() != QImage::Format_Grayscale8)
            matte.convertTo(QImage::Format_Grayscale8);
        if (matte.size() != m_pixels.size())
            matte = matte.scaled(m_pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_Grayscale8);
        m_matte = CanonicalPixels(std::move(matte));
    }
}

HRESULT Picture::GetWidth(LONG* width)
{
    if (!width)
        return E_POINTER;
    *width = m_pixels.width();
    return S_OK;
}

HRESULT Picture::GetHeight(LONG* height)
{
    if (!height)
        return E_POINTER;
    *height = m_pixels.height();
    return S_OK;
}

HRESULT Picture::CopyFrom(IImage* source)
{
    if (!source)
        return E_POINTER;
    auto* other = dynamic_cast<Picture*>(source);
    if (!other)
        return E_INVALIDARG;
    if (other == this)
        return S_OK;
    ImagePtr mask;
    if (other->m_maskImage) {
        // The copy's mask is its own, as SetMaskImage makes it.
        HRESULT hr = CreateImage(&mask);
        if (FAILED(hr) || FAILED(hr = mask->CopyFrom(other->m_maskImage.get())))
            return hr;
    }
    // Implicit sharing makes this cheap; either side detaches when it changes.
    m_pixels = other->m_pixels;
    m_matte = other->m_matte;
    m_maskColor = other->m_maskColor;
    m_maskImage = std::move(mask);
    return S_OK;
}

HRESULT Picture::Resize(LONG width, LONG height, LONG bitsPerPixel, bool smooth)
{
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxPicturePixels)
        return E_INVALIDARG;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    return OutOfMemoryAsError([&] {
        const Qt::TransformationMode mode = smooth ? Qt::SmoothTransformation : Qt::FastTransformation;
        const QSize size(width, height);
        QImage pixels = m_pixels.size() == size ? m_pixels : ScaledImage(m_pixels, size, mode);
        QImage matte;
        if (!m_matte.isNull())
            matte = m_matte.size() == size ? m_matte
                                           : ScaledImage(m_matte, size, mode).convertToFormat(QImage::Format_Grayscale8);
        if (pixels.isNull())
            return E_OUTOFMEMORY;
        if (bitsPerPixel == 8) {
            if (pixels.hasAlphaChannel())
                matte = CombineMattes(matte, AlphaAsMatte(pixels));
            pixels = pixels.convertToFormat(QImage::Format_Grayscale8);
        } else if (pixels.format() == QImage::Format_Grayscale8) {
            pixels = pixels.convertToFormat(QImage::Format_RGB32);
        }
        Assign(std::move(pixels), std::move(matte));
        return S_OK;
    });
}

HRESULT Picture::Resample(LONG width, LONG height, LONG bitsPerPixel)
{
    return Resize(width, height, bitsPerPixel, true);
}

HRESULT Picture::ResampleAlt(LONG width, LONG height, LONG bitsPerPixel)
{
    return Resize(width, height, bitsPerPixel, false);
}

HRESULT Picture::Load(const QString& path, const SizeChooser* chooser)
{
    ForgetFileTransparency();
    return OutOfMemoryAsError([&] {
        QImage pixels;
        const HRESULT hr = ReadFile(path, chooser, false, &pixels);
        if (FAILED(hr))
            return hr;
        AssignLoaded(std::move(pixels));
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
        const HRESULT read =
            ReadFile(path, nullptr, false, &pixels, keys && keyer.KeysRows() ? &keyer : nullptr, &matte, &keyedAsRead);
        if (FAILED(read))
            return read;
        AssignLoaded(std::move(pixels));
        m_matte = std::move(matte);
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
    try {
        const std::function<bool(QSize)> anySize = [](QSize) { return true; };
        if (FAILED(ReadFile(path, nullptr, false, &pixels, &keyer, nullptr, &keyedAsRead, wanted ? &wanted : &anySize)) ||
            !keyedAsRead)
            return QImage();
    } catch (const std::bad_alloc&) {
        return QImage(); // the steps one by one report it
    }
    // The pixels as a picture keeps them, their alpha bytes holding the matte.
    pixels = CanonicalPixels(std::move(pixels));
    if (pixels.format() != QImage::Format_RGB32 || !pixels.reinterpretAsFormat(QImage::Format_ARGB32))
        return QImage();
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
        const HRESULT hr = ReadFile(path, &fit, true, &pixels);
        if (FAILED(hr))
            return hr;
        if (box.isValid() && pixels.size() != box)
            pixels = pixels.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (pixels.isNull())
            return E_OUTOFMEMORY;
        AssignLoaded(std::move(pixels));
        return S_OK;
    });
}

// The picture as the file type would hold it: PNG keeps transparency at any depth, JPEG
// takes colour or grey pixels.
QImage Picture::EncodablePixels(LONG fileType, LONG bitsPerPixel) const
{
    QImage out = m_pixels;
    if (fileType == FILETYPE_PNG) {
        QImage matte = m_matte;
        if (bitsPerPixel == 8 && out.hasAlphaChannel())
            matte = CombineMattes(matte, AlphaAsMatte(out));
        if (bitsPerPixel == 8 && matte.isNull()) {
            out = out.convertToFormat(QImage::Format_Grayscale8);
        } else if (!matte.isNull()) {
            out = out.convertToFormat(QImage::Format_ARGB32);
            if (bitsPerPixel == 8)
                MapPixels(out, [](int& r, int& g, int& b) { r = g = b = qGray(r, g, b); });
            for (int y = 0; y < out.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
                const uchar* m = matte.constScanLine(y);
                for (int x = 0; x < out.width(); ++x)
                    line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) * m[x] / 255);
            }
        }
    } else {
        out = out.convertToFormat(bitsPerPixel == 8 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    }
    return out;
}

HRESULT Picture::SaveFile(const QString& path, LONG fileType, LONG bitsPerPixel, LONG quality)
{
    if (path.isEmpty())
        return E_INVALIDARG;
    const HRESULT checked =
        CheckEncoding(m_pixels, fileType, bitsPerPixel, {FILETYPE_PNG, FILETYPE_JPEG, FILETYPE_TIFF}, {0, 8, 24, 32});
    if (checked != S_OK)
        return checked;
    return OutOfMemoryAsError([&] {
        // TIFF holds what PNG holds.
        const QImage out = EncodablePixels(fileType == FILETYPE_JPEG ? FILETYPE_JPEG : FILETYPE_PNG,
                                           EncodedDepth(m_pixels, bitsPerPixel));
        const char* format = fileType == FILETYPE_PNG ? "png" : fileType == FILETYPE_TIFF ? "tiff" : "jpg";
        const int jpegQuality = std::clamp(quality - 1, 0, 100);
        QByteArray jpeg;
        if (fileType == FILETYPE_JPEG && EncodeJpeg(out, jpegQuality, &jpeg)) {
            // Refused as Qt's writer refuses: a file that cannot be opened is a device error,
            // a failed write a failure.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return QFileInfo(path).dir().exists() ? E_ACCESSDENIED : E_PATH_NOT_FOUND;
            return file.write(jpeg) == jpeg.size() && file.flush() ? S_OK : E_FAIL;
        }
        QImageWriter writer(path, format);
        if (fileType == FILETYPE_JPEG)
            writer.setQuality(jpegQuality);
        if (writer.write(out))
            return S_OK;
        if (writer.error() == QImageWriter::DeviceError)
            return QFileInfo(path).dir().exists() ? E_ACCESSDENIED : E_PATH_NOT_FOUND;
        return E_FAIL;
    });
}

HRESULT Picture::LoadEncodedFromStream(IStream* stream, LONG reserved)
{
    if (stream && reserved != 0)
        return E_INVALIDARG;
    return LoadStream(stream, nullptr);
}

HRESULT Picture::SaveEncodedToStream(IStream* stream, LONG fileType, LONG bitsPerPixel, LONG quality)
{
    if (!stream)
        return E_POINTER;
    const HRESULT checked =
        CheckEncoding(m_pixels, fileType, bitsPerPixel, {FILETYPE_PNG, FILETYPE_JPEG, FILETYPE_MASK}, {0, 8, 24});
    if (checked != S_OK)
        return checked;
    return OutOfMemoryAsError([&] {
        bool transparent = false;
        HasTransparency(&transparent);
        // Lossless where the JPEG quality asks for it or the picture has transparency.
        const bool png = fileType != FILETYPE_JPEG || quality == 0 || transparent;
        const LONG depth = fileType == FILETYPE_MASK ? 8 : EncodedDepth(m_pixels, bitsPerPixel);
        const QImage out = EncodablePixels(png ? FILETYPE_PNG : FILETYPE_JPEG, depth);
        // Qt's writer's default quality for a JPEG without one.
        const int jpegQuality = quality > 0 ? std::max(1, 100 - 5 * int(std::min<LONG>(quality, 19))) : -1;
        QByteArray bytes;
        if (png || !EncodeJpeg(out, jpegQuality, &bytes)) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, png ? "png" : "jpg");
            if (!png)
                writer.setQuality(jpegQuality);
            if (!writer.write(out))
                return E_FAIL;
        }
        return WriteWhole(stream, bytes);
    });
}

HRESULT Picture::HasExtraBuffer(bool* answer)
{
    return Answer(answer, !m_matte.isNull());
}

HRESULT Picture::HasTransparency(bool* answer)
{
    if (!answer)
        return E_POINTER;
    // A transparency colour or mask image counts too: an encoding that keeps transparency
    // is lossless, so the colour's pixels keep their exact value.
    *answer = !m_matte.isNull() || m_pixels.hasAlphaChannel() || m_maskColor != NO_COLOR || m_maskImage;
    return S_OK;
}

HRESULT Picture::Turn(float turns, QRgb fill)
{
    if (!std::isfinite(turns))
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    return OutOfMemoryAsError([&] {
        const double t = turns - std::floor(double(turns));
        const double quarters = t * 4;
        if (std::fabs(quarters - std::round(quarters)) < 1e-6) {
            const int quarter = int(std::lround(quarters)) % 4;
            if (quarter == 0)
                return S_OK;
            QTransform transform;
            transform.rotate(90.0 * quarter);
            ImagePtr mask;
            HRESULT hr = TurnedMask(turns, &mask);
            if (FAILED(hr))
                return hr;
            Assign(m_pixels.transformed(transform), m_matte.isNull() ? QImage() : m_matte.transformed(transform));
            m_maskImage = std::move(mask);
            return S_OK;
        }
        const double degrees = t * 360;
        ImagePtr mask;
        HRESULT hr = TurnedMask(turns, &mask);
        if (FAILED(hr))
            return hr;
        Assign(TurnAboutCentre(m_pixels, degrees, fill),
               m_matte.isNull() ? QImage() : TurnAboutCentre(m_matte, degrees, 0xFFFFFF));
        m_maskImage = std::move(mask);
        return S_OK;
    });
}

// The mask image turned like the picture, as a new picture: a caller holding the old mask
// keeps it unchanged. Uncovered corners become opaque, like the corners of the matte.
HRESULT Picture::TurnedMask(float turns, ImagePtr* turned) const
{
    turned->reset();
    if (!m_maskImage)
        return S_OK;
    ImagePtr copy;
    HRESULT hr = CreateImage(&copy);
    if (FAILED(hr) || FAILED(hr = copy->CopyFrom(m_maskImage.get())))
        return hr;
    auto* mask = static_cast<Picture*>(copy.get());
    if (!mask->m_pixels.isNull() && FAILED(hr = mask->Turn(turns, 0xFFFFFF)))
        return hr;
    *turned = std::move(copy);
    return S_OK;
}

HRESULT Picture::Rotate(float turns)
{
    return Turn(turns, 0xFFFFFF);
}

HRESULT Picture::RotateFill(float turns, LONG /*reserved*/, COLORREF fill)
{
    // COLORREF is 0x00BBGGRR.
    return Turn(turns, qRgb(int(fill & 0xFF), int((fill >> 8) & 0xFF), int((fill >> 16) & 0xFF)));
}

HRESULT Picture::SetHueKey(float keyHue, float hueWidth, float hueSoftness, float saturationLow,
                           float saturationHigh)
{
    for (float v : {keyHue, hueWidth, hueSoftness, saturationLow, saturationHigh})
        if (!std::isfinite(v))
            return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    m_matte = HueKeyMatte(m_pixels, keyHue, hueWidth, hueSoftness, saturationLow, saturationHigh);
    return S_OK;
}

HRESULT Picture::SetProfile(const QByteArray& profile)
{
    if (m_pixels.isNull())
        return E_FAIL;
    if (profile.trimmed().isEmpty()) {
        m_matte = QImage(m_pixels.size(), QImage::Format_Grayscale8);
        m_matte.fill(255);
        return S_OK;
    }
    KeyProfile parsed;
    if (!ParseKeyProfile(profile, &parsed))
        return E_INVALIDARG;
    m_matte = ApplyProfileKey(m_pixels, parsed);
    return S_OK;
}

HRESULT Picture::SetMattes(const QByteArray& opaque, const QByteArray& garbage, float turns)
{
    if (!std::isfinite(turns))
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    if (m_matte.isNull()) {
        m_matte = QImage(m_pixels.size(), QImage::Format_Grayscale8);
        m_matte.fill(255);
    }
    const std::vector<KeyRegion> opaqueRegions = ParseKeyRegions(opaque), garbageRegions = ParseKeyRegions(garbage);
    if (opaqueRegions.size() > std::size_t(kMaxKeyRegions) || garbageRegions.size() > std::size_t(kMaxKeyRegions))
        return SetErrorInfoDescription(
            E_INVALIDARG, QStringLiteral("The picture's chroma key has more than %1 drawn regions of one kind.")
                              .arg(kMaxKeyRegions));
    ApplyKeyRegions(m_matte, opaqueRegions, garbageRegions, turns);
    return S_OK;
}

HRESULT Picture::GetRegionSample(LONG left, LONG top, LONG right, LONG bottom, VARIANT* sample)
{
    if (!sample)
        return E_POINTER;
    const QRect region = QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1)).intersected(m_pixels.rect());
    if (region.isEmpty())
        return E_INVALIDARG;
    return MakeArrayVariant(VT_UI4, ULONG(region.width()), ULONG(region.height()), [&](void* data) {
        auto* out = static_cast<DWORD*>(data);
        for (int y = region.top(); y <= region.bottom(); ++y) {
            for (int x = region.left(); x <= region.right(); ++x) {
                const QRgb p = m_pixels.pixel(x, y);
                *out++ = DWORD(qRed(p)) | DWORD(qGreen(p)) << 8 | DWORD(qBlue(p)) << 16;
            }
        }
    }, sample);
}

HRESULT Picture::GetMatte(ImagePtr* matte)
{
    if (!matte)
        return E_POINTER;
    if (m_pixels.isNull())
        return E_FAIL;
    QImage grey = m_matte;
    if (grey.isNull()) {
        grey = QImage(m_pixels.size(), QImage::Format_Grayscale8);
        grey.fill(255);
    }
    auto picture = std::make_shared<Picture>();
    picture->Assign(grey, QImage());
    *matte = picture;
    return S_OK;
}

HRESULT Picture::SetSaturation(float factor)
{
    if (!std::isfinite(factor))
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    const double k = 1 + std::max(-1.0, double(factor));
    MapPixels(m_pixels, [k](int& r, int& g, int& b) {
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        auto move = [&](int c) { return int(std::clamp(std::lround(luma + (c - luma) * k), 0L, 255L)); };
        r = move(r);
        g = move(g);
        b = move(b);
    });
    return S_OK;
}

HRESULT Picture::Adjust(const VARIANT& adjustment)
{
    if (adjustment.vt != (VT_ARRAY | VT_UI1) || !adjustment.parray)
        return E_INVALIDARG;
    SAFEARRAY* array = adjustment.parray;
    LONG low1 = 0, high1 = 0, low2 = 0, high2 = 0;
    if (SafeArrayGetDim(array) != 2 || FAILED(SafeArrayGetLBound(array, 1, &low1)) ||
        FAILED(SafeArrayGetUBound(array, 1, &high1)) || FAILED(SafeArrayGetLBound(array, 2, &low2)) ||
        FAILED(SafeArrayGetUBound(array, 2, &high2)) || low1 != 0 || high1 != 255 || low2 != 0 || high2 != 3)
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    void* data = nullptr;
    HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr))
        return hr;
    BYTE tables[4][256];
    std::copy_n(static_cast<const BYTE*>(data), sizeof tables, &tables[0][0]);
    SafeArrayUnaccessData(array);
    const bool grey = m_pixels.format() == QImage::Format_Grayscale8;
    MapPixels(m_pixels, [&](int& r, int& g, int& b) {
        if (grey) {
            r = tables[0][r];
            return;
        }
        r = tables[0][tables[1][r]];
        g = tables[0][tables[2][g]];
        b = tables[0][tables[3][b]];
    });
    return S_OK;
}

HRESULT Picture::Initialize(LONG reserved)
{
    if (reserved != 0)
        return E_INVALIDARG;
    m_pixels = QImage();
    m_matte = QImage();
    ClearMask();
    ForgetFileTransparency();
    return S_OK;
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
            if (FAILED(hr = ReadPictureFormAfterMagic(stream, &pixels, &matte, &mask)))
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
            return S_OK;
        }
        if (IsJpegStart(head)) {
            // Decoded from the stream as it is read: the file's bytes are never held whole.
            StreamBytes bytes(stream, head);
            const JpegOutcome outcome = DecodeJpeg(bytes, chooser, &pixels);
            if (outcome == JpegOutcome::Decoded) {
                if (seekable)
                    ConvertStreamToSrgb(pixels, *stream, start);
                // The picture file is the rest of the stream, as for the other formats.
                stream->Seek(0, STREAM_SEEK_END, nullptr);
                AssignLoaded(std::move(pixels));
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
        ConvertBytesToSrgb(pixels, bytes);
        bytes = QByteArray();
        if (chooser)
            (*chooser)(pixels.size());
        AssignLoaded(std::move(pixels));
        return S_OK;
    });
}

HRESULT Picture::SaveToStream(IStream* stream, LONG reserved)
{
    return TransferWithStream(stream, reserved, [&] {
        PictureFormMask mask;
        mask.color = m_maskColor;
        if (const auto* maskPicture = dynamic_cast<const Picture*>(m_maskImage.get()))
            mask.pixels = maskPicture->m_pixels;
        const QByteArray bytes = WritePictureForm(m_pixels, m_matte, mask);
        if (bytes.isEmpty())
            return E_FAIL;
        return WriteWhole(stream, bytes);
    });
}

HRESULT ReadExactly(IStream* stream, char* data, quint32 count)
{
    quint32 done = 0;
    while (done < count) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(data + done, count - done, &got);
        if (FAILED(hr))
            return hr;
        if (got == 0)
            return E_BAD_DATA;
        done += got;
    }
    return S_OK;
}

HRESULT WriteWhole(IStream* stream, const QByteArray& bytes)
{
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
    if (FAILED(hr))
        return hr;
    return written == ULONG(bytes.size()) ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT CreateImage(ImagePtr* image)
{
    return AnswerNew<Picture>(image);
}

HRESULT CreateImageFromPixels(const QImage& pixels, ImagePtr* image)
{
    if (!image)
        return E_POINTER;
    image->reset();
    if (pixels.isNull() || qint64(pixels.width()) * pixels.height() > kMaxPicturePixels)
        return E_INVALIDARG;
    return OutOfMemoryAsError([&] {
        auto picture = std::make_shared<Picture>();
        picture->Assign(pixels, QImage());
        *image = std::move(picture);
        return S_OK;
    });
}

} // namespace ovuImage
