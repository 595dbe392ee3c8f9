/*
 * Keeps one SVG, WMF or EMF picture and draws it through QtSvg. Bytes from a file or a saved
 * stream go through Prepare, which works out SVG text and a size in a separate Drawing; Take then
 * replaces the current one, so bytes that are refused leave the old picture in place. Take also
 * drops the renderer, which the next Draw builds from the new SVG. Saving writes the source bytes
 * rather than the SVG, so loading converts them again.
 */
#include "imaging/answer.h"
#include "imaging/metafiles.h"
#include "imaging/picture.h"

#include "platform/storage/storageapi.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <new>

namespace ovuImage {

namespace {

const HRESULT E_BAD_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The saved form, little-endian:
//   0  4  magic "OVVI"
//   4  2  version 1
//   6  2  format: 0 empty, 1 SVG, 2 WMF, 3 EMF
//   8  4  byte count N (0 for an empty picture, else 1 to kMaxVectorBytes)
//  12  N  the picture file's bytes as they were read
// The file's own bytes are kept, so the picture draws as its file does and the same
// picture always saves the same bytes.
constexpr char kMagic[4] = {'O', 'V', 'V', 'I'};
constexpr quint16 kVersion = 1;
constexpr int kHeaderBytes = 12;
constexpr quint32 kMaxVectorBytes = quint32(64) << 20;
constexpr ULONG kReadChunk = 65536;

// These numbers are written to the saved form and must stay as they are. Load takes Emf as the
// highest one, so a format added after it needs that check widened.
enum class Format : quint16 { Empty = 0, Svg = 1, Wmf = 2, Emf = 3 };

// A vector picture ready to draw: the file's bytes and what QtSvg draws of them.
struct Drawing {
    Format format = Format::Empty;
    QByteArray bytes;
    QByteArray svg;
    // A default QSize is -1 by -1, which GetWidth and GetHeight report as 0.
    QSize size;
};

// Succeeds only for an SVG that QtSvg can parse and whose default size is 1 to 65536 on each side;
// otherwise size stays untouched.
bool ReadSvgSize(const QByteArray& svg, QSize* size)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return false;
    const QSize found = renderer.defaultSize();
    if (found.width() < 1 || found.height() < 1 || found.width() > 65536 || found.height() > 65536)
        return false;
    *size = found;
    return true;
}

// Reads the file's bytes as the format says (Empty: tell it by content).
bool Prepare(Format format, const QByteArray& bytes, Drawing* drawing)
{
    if (bytes.isEmpty() || quint32(bytes.size()) > kMaxVectorBytes)
        return false;
    // Whatever does not start like an EMF or WMF is tried as SVG, and the parse decides. Load
    // passes the stored format, so nothing is guessed there.
    if (format == Format::Empty)
        format = IsEmfStart(bytes) ? Format::Emf : IsWmfStart(bytes) ? Format::Wmf : Format::Svg;
    Drawing out;
    out.format = format;
    out.bytes = bytes;
    bool read = false;
    switch (format) {
    case Format::Wmf:
        read = WmfToSvg(bytes, &out.svg, &out.size);
        break;
    case Format::Emf:
        read = EmfToSvg(bytes, &out.svg, &out.size);
        break;
    case Format::Svg:
        out.svg = bytes;
        read = ReadSvgSize(bytes, &out.size);
        break;
    case Format::Empty:
        break;
    }
    // What QtSvg cannot draw is not a picture, whatever read it.
    if (!read || !QSvgRenderer(out.svg).isValid())
        return false;
    // Widened before multiplying: 65536 by 65536 is 4294967296, more than an int holds.
    if (qint64(out.size.width()) * out.size.height() > kMaxPicturePixels)
        return false;
    *drawing = std::move(out);
    return true;
}

class VectorPicture final : public IVectorImage, public IVectorPersist {
public:
    HRESULT GetWidth(LONG* width) override
    {
        if (!width)
            return E_POINTER;
        *width = m_drawing.size.width() > 0 ? m_drawing.size.width() : 0;
        return S_OK;
    }

    HRESULT GetHeight(LONG* height) override
    {
        if (!height)
            return E_POINTER;
        *height = m_drawing.size.height() > 0 ? m_drawing.size.height() : 0;
        return S_OK;
    }

    HRESULT CopyFrom(IVectorImage* source) override
    {
        if (!source)
            return E_POINTER;
        auto* other = dynamic_cast<VectorPicture*>(source);
        if (!other)
            return E_INVALIDARG;
        // Copying from itself would only throw away the renderer. Otherwise the Drawing is copied,
        // and an empty source empties this picture.
        if (other != this)
            Take(other->m_drawing);
        return S_OK;
    }

    HRESULT LoadFile(const QString& path) override
    {
        if (path.isEmpty())
            return E_INVALIDARG;
        const QFileInfo info(path);
        if (!info.exists())
            return HRESULT_FROM_WIN32(info.dir().exists() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        if (!info.isFile())
            return E_ACCESSDENIED;
        if (info.size() > qint64(kMaxVectorBytes))
            return E_BAD_DATA;
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return E_ACCESSDENIED;
            // One byte past the limit is asked for, so a file that grew after the size check still
            // comes out too long and Prepare refuses it; a read that gives no bytes is refused
            // too.
            const QByteArray bytes = file.read(qint64(kMaxVectorBytes) + 1);
            Drawing drawing;
            if (!Prepare(Format::Empty, bytes, &drawing))
                return E_BAD_DATA;
            Take(std::move(drawing));
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT Draw(QPainter* painter, const QRectF& target) override
    {
        if (!painter)
            return E_POINTER;
        if (m_drawing.format == Format::Empty)
            return E_FAIL;
        if (!target.isValid())
            return S_FALSE;
        if (!m_renderer)
            m_renderer = std::make_unique<QSvgRenderer>(m_drawing.svg);
        painter->save();
        m_renderer->render(painter, target);
        painter->restore();
        return S_OK;
    }

    HRESULT Save(IStream* stream, LONG reserved) override
    {
        return TransferWithStream(stream, reserved, [&] {
            QByteArray out;
            out.reserve(kHeaderBytes + m_drawing.bytes.size());
            out.append(kMagic, 4);
            char word[4];
            qToLittleEndian(kVersion, word);
            out.append(word, 2);
            qToLittleEndian(quint16(m_drawing.format), word);
            out.append(word, 2);
            qToLittleEndian(quint32(m_drawing.bytes.size()), word);
            out.append(word, 4);
            // Adds nothing for an empty picture, which saves as the 12-byte header alone; a
            // 1000-byte SVG gives 1012 bytes.
            out.append(m_drawing.bytes);
            return WriteWhole(stream, out);
        });
    }

    HRESULT Load(IStream* stream, LONG reserved) override
    {
        return TransferWithStream(stream, reserved, [&] {
            char head[kHeaderBytes];
            HRESULT hr = ReadExactly(stream, head, kHeaderBytes);
            if (FAILED(hr))
                return hr;
            const quint16 version = qFromLittleEndian<quint16>(head + 4);
            const quint16 format = qFromLittleEndian<quint16>(head + 6);
            const quint32 count = qFromLittleEndian<quint32>(head + 8);
            // Format 0 and count 0 must come together: a format without bytes is refused, and so
            // are bytes without a format, which Prepare would otherwise identify by content.
            if (!std::equal(kMagic, kMagic + 4, head) || version != kVersion || format > quint16(Format::Emf) ||
                count > kMaxVectorBytes || (format == quint16(Format::Empty)) != (count == 0))
                return E_BAD_DATA;
            // Grown as the bytes arrive: a forged count over a short stream costs nothing.
            QByteArray bytes;
            while (quint32(bytes.size()) < count) {
                // A count of 150000 is read as 65536, 65536 and 18928 bytes.
                const quint32 part = std::min<quint32>(kReadChunk, count - quint32(bytes.size()));
                const int old = bytes.size();
                bytes.resize(old + int(part));
                if (FAILED(hr = ReadExactly(stream, bytes.data() + old, part)))
                    return hr;
            }
            Drawing drawing;
            // A count of 0 skips Prepare, which refuses empty bytes, and the default Drawing then
            // makes this picture empty.
            if (count != 0 && !Prepare(Format(format), bytes, &drawing))
                return E_BAD_DATA;
            Take(std::move(drawing));
            return S_OK;
        });
    }

private:
    // The one place where the picture changes, so the renderer parsed from the old SVG cannot
    // outlive it. Taking by value lets CopyFrom hand in a copy and the loaders move theirs.
    void Take(Drawing drawing)
    {
        m_drawing = std::move(drawing);
        m_renderer.reset();
    }

    Drawing m_drawing;
    std::unique_ptr<QSvgRenderer> m_renderer; // made on the first Draw
};

} // namespace

HRESULT CreateVectorImage(VectorImagePtr* image)
{
    return AnswerNew<VectorPicture>(image);
}

} // namespace ovuImage
