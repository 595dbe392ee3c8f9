// Reading and writing the parts of object streams.
#include "imaging/objects/objectstream.h"

#include "platform/storage/bytestreams.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>

namespace ovuImage {

namespace objectstream {

// QDataStream records none of these settings in the bytes, so the writer and the reader must both
// come through here before the first value. DoublePrecision makes a float take eight bytes just
// like a double.
void Prepare(QDataStream& stream)
{
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setVersion(QDataStream::Qt_5_15);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// Keeps an earlier error such as ReadPastEnd and marks the stream corrupt only when it still
// looked fine. The constant false lets a reader end with "return Fail(stream)".
bool Fail(QDataStream& stream)
{
    if (stream.status() == QDataStream::Ok)
        stream.setStatus(QDataStream::ReadCorruptData);
    return false;
}

qint64 BytesLeft(QDataStream& stream)
{
    QIODevice* device = stream.device();
    if (!device)
        return 0;
    // A sequential device has no total size, so size minus position would mean nothing there.
    if (device->isSequential())
        return device->bytesAvailable();
    return device->size() - device->pos();
}

void WriteCount(QDataStream& stream, qint64 count)
{
    // The cast keeps the low 32 bits, so the count must lie between 0 and 4294967295.
    stream << quint32(count);
}

bool ReadCount(QDataStream& stream, quint32* count, qint64 minItemBytes)
{
    *count = 0;
    quint32 value = 0;
    stream >> value;
    if (stream.status() != QDataStream::Ok)
        return false;
    // With a count of 1000, items of at least 8 bytes and 500 bytes left, 8000 > 500 fails here,
    // before the caller reserves room. The product is taken in 64 bits so that it cannot wrap, and
    // a minimum of 0 is treated as 1. On failure the count stays 0, so a loop over it does
    // nothing.
    if (qint64(value) * std::max<qint64>(minItemBytes, 1) > BytesLeft(stream))
        return Fail(stream);
    *count = value;
    return true;
}

void WriteString(QDataStream& stream, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    WriteBytes(stream, utf8);
}

// Malformed UTF-8 is no error: fromUtf8 puts replacement characters in its place. Only a failed
// ReadBytes gives false, and then the text is left as it was.
bool ReadString(QDataStream& stream, QString* text)
{
    QByteArray bytes;
    if (!ReadBytes(stream, &bytes))
        return false;
    *text = QString::fromUtf8(bytes);
    return true;
}

void WriteBytes(QDataStream& stream, const QByteArray& bytes)
{
    // The length is written by hand because QDataStream's own operator marks a null array with a
    // special length; here null and empty both become length 0.
    stream << quint32(bytes.size());
    stream.writeRawData(bytes.constData(), bytes.size());
}

bool ReadBytes(QDataStream& stream, QByteArray* bytes)
{
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return false;
    // A damaged length could ask for almost 4 GB, so it is checked before the array is made. The
    // kMaxBytes limit also keeps the casts to int below from losing anything.
    if (length > kMaxBytes || qint64(length) > BytesLeft(stream))
        return Fail(stream);
    QByteArray read(int(length), Qt::Uninitialized);
    if (stream.readRawData(read.data(), int(length)) != int(length))
        return Fail(stream);
    *bytes = read;
    return true;
}

void WriteFrame(QDataStream& stream, const OvuFrame& frame)
{
    stream << qint32(frame.units) << frame.cx << frame.cy << frame.width << frame.height << frame.angle;
}

bool ReadFrame(QDataStream& stream, OvuFrame* frame)
{
    qint32 units = 0;
    OvuFrame f;
    // The order of fields is the format and must match WriteFrame. They go into a local first, so
    // a short stream leaves the caller's frame untouched.
    stream >> units >> f.cx >> f.cy >> f.width >> f.height >> f.angle;
    if (stream.status() != QDataStream::Ok)
        return false;
    f.units = units;
    *frame = f;
    return true;
}

void WriteSize(QDataStream& stream, const TOvuSize& size)
{
    stream << qint32(size.units) << size.width << size.height << size.extra;
}

bool ReadSize(QDataStream& stream, TOvuSize* size)
{
    qint32 units = 0;
    TOvuSize s;
    stream >> units >> s.width >> s.height >> s.extra;
    if (stream.status() != QDataStream::Ok)
        return false;
    // The stream itself is still Ok here, so Fail has to mark it. The test relies on the valid
    // unit codes lying between these two constants.
    if (units < UNITS_DEVICE || units > UNITS_TWIPS)
        return Fail(stream);
    s.units = units;
    *size = s;
    return true;
}

void WriteAttributes(QDataStream& stream, const ObjectAttributes& attributes)
{
    stream << quint32(attributes.flags);
    WriteFrame(stream, attributes.frame);
}

bool ReadAttributes(QDataStream& stream, ObjectAttributes* attributes)
{
    quint32 flags = 0;
    ObjectAttributes a;
    stream >> flags;
    // The flags need no check of their own: the stream's error status sticks, so ReadFrame reports
    // a failure that happened while reading them.
    if (!ReadFrame(stream, &a.frame))
        return false;
    a.flags = flags;
    *attributes = a;
    return true;
}

// Value form: type u16, then int16 / int32 / float / double / bool u8 / UTF-8 text.
bool WriteVariant(QDataStream& stream, const VARIANT& value)
{
    // The type goes out before it is known to be supported, so after a false answer the stream
    // already holds two bytes of an unfinished value.
    stream << quint16(value.vt);
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_I2:
        stream << qint16(value.iVal);
        return true;
    case VT_I4:
        stream << qint32(value.lVal);
        return true;
    case VT_R4:
        // Widening a float to double is exact, so the cast back in ReadVariant gives the same
        // number.
        stream << double(value.fltVal);
        return true;
    case VT_R8:
        stream << value.dblVal;
        return true;
    case VT_BOOL:
        // VARIANT_TRUE is -1; any nonzero value is stored as 1 and comes back as VARIANT_TRUE.
        stream << quint8(value.boolVal ? 1 : 0);
        return true;
    case VT_BSTR:
        WriteString(stream, BstrToQString(value.bstrVal));
        return true;
    default:
        return false;
    }
}

bool ReadVariant(QDataStream& stream, VARIANT* value)
{
    quint16 type = 0;
    stream >> type;
    if (stream.status() != QDataStream::Ok)
        return false;
    VARIANT v;
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I2: {
        qint16 i = 0;
        stream >> i;
        v.iVal = i;
        break;
    }
    case VT_I4: {
        qint32 i = 0;
        stream >> i;
        v.lVal = i;
        break;
    }
    case VT_R4: {
        double d = 0;
        stream >> d;
        v.fltVal = float(d);
        break;
    }
    case VT_R8:
        stream >> v.dblVal;
        break;
    case VT_BOOL: {
        quint8 b = 0;
        stream >> b;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_BSTR: {
        QString text;
        if (!ReadString(stream, &text))
            return false;
        v.bstrVal = BstrFromQString(text);
        break;
    }
    default:
        // The size of an unknown type's value is unknown too, so it cannot be skipped and reading
        // has to stop.
        return Fail(stream);
    }
    if (stream.status() != QDataStream::Ok)
        return false;
    // The type is set last, after one status check that covers all the numeric cases above.
    v.vt = type;
    *value = std::move(v);
    return true;
}

HRESULT WriteImage(QDataStream& stream, const ImagePtr& image)
{
    LONG width = 0;
    // A picture without width counts as none, so it comes back from ReadImage as a null pointer.
    if (!image || FAILED(image->GetWidth(&width)) || width == 0) {
        stream << quint8(0);
        return S_OK;
    }
    auto extended = std::dynamic_pointer_cast<IImageExtended>(image);
    if (!extended)
        return E_NOINTERFACE;
    // Encoding into memory first gives the length that must precede the bytes, and a failed
    // encoding leaves nothing in the stream.
    QByteArray encoded;
    CBytes_IStream bytes(&encoded);
    const HRESULT hr = extended->SaveEncodedToStream(&bytes, FILETYPE_PNG, 0, 0);
    if (FAILED(hr))
        return hr;
    stream << quint8(1);
    WriteBytes(stream, encoded);
    return S_OK;
}

namespace {

// An optional value: a byte 0 (none: the pointer is reset) or 1 followed by the value, which
// `read` takes.
template <class Pointer, class Read>
bool ReadOptional(QDataStream& stream, Pointer* out, Read read)
{
    // ReadLedValue has already dealt with 0, so a lead byte from 2 to 255 ends here as corrupt.
    return ReadLedValue(stream, out, [&](quint8 present) { return present == 1 ? read() : Fail(stream); });
}

} // namespace

bool ReadImage(QDataStream& stream, ImagePtr* image)
{
    return ReadOptional(stream, image, [&] {
        // The decoder gets a buffer of its own and so cannot run on into the field after the
        // picture.
        QByteArray encoded;
        if (!ReadBytes(stream, &encoded))
            return false;
        ImagePtr made;
        if (FAILED(CreateImage(&made)))
            return Fail(stream);
        auto extended = std::dynamic_pointer_cast<IImageExtended>(made);
        CBytes_IStream bytes(&encoded);
        if (!extended || FAILED(extended->LoadEncodedFromStream(&bytes, 0)))
            return Fail(stream);
        *image = made;
        return true;
    });
}

HRESULT WriteObject(QDataStream& stream, const ImageObjectPtr& object)
{
    if (!object) {
        stream << quint8(0);
        return S_OK;
    }
    // The lead byte is out before the object is written, so a failure afterwards leaves a partial
    // object in the stream.
    stream << quint8(1);
    return WriteImageObject(stream, object.get());
}

bool ReadObject(QDataStream& stream, ImageObjectPtr* object)
{
    // Turns the HRESULT into the bool readers answer, and makes sure that a false answer comes
    // with a bad stream status.
    return ReadOptional(stream, object, [&] { return SUCCEEDED(ReadImageObject(stream, object)) || Fail(stream); });
}

} // namespace objectstream

} // namespace ovuImage
