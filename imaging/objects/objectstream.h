#pragma once

// The parts object streams are made of: counts, strings, frames, values, pictures and nested objects.

#include "imaging/objects/imageobject.h"

#include <QDataStream>

namespace ovuImage {

// Reading and writing the parts of object streams. Readers answer false for a short or
// malformed stream (and set its status to ReadCorruptData); counts and byte lengths are
// checked against the bytes left in the stream before anything is allocated.
namespace objectstream {
inline constexpr quint32 kMaxBytes = 256u * 1024u * 1024u;

// Prepares a stream for the object form (little-endian, Qt 5.15, 64-bit doubles).
void Prepare(QDataStream& stream);
bool Fail(QDataStream& stream);
// Bytes left to read (the device's size minus its position; sequential devices: what is
// available).
qint64 BytesLeft(QDataStream& stream);

// A count of items that each take at least `minItemBytes` in the stream.
void WriteCount(QDataStream& stream, qint64 count);
bool ReadCount(QDataStream& stream, quint32* count, qint64 minItemBytes);
void WriteString(QDataStream& stream, const QString& text);
bool ReadString(QDataStream& stream, QString* text);
void WriteBytes(QDataStream& stream, const QByteArray& bytes);
bool ReadBytes(QDataStream& stream, QByteArray* bytes);
void WriteFrame(QDataStream& stream, const OvuFrame& frame);
bool ReadFrame(QDataStream& stream, OvuFrame* frame);
void WriteSize(QDataStream& stream, const TOvuSize& size);
bool ReadSize(QDataStream& stream, TOvuSize* size);
void WriteAttributes(QDataStream& stream, const ObjectAttributes& attributes);
bool ReadAttributes(QDataStream& stream, ObjectAttributes* attributes);
// A VARIANT of the types SetValue takes.
bool WriteVariant(QDataStream& stream, const VARIANT& value);
bool ReadVariant(QDataStream& stream, VARIANT* value);
// A picture or none, as PNG bytes (lossless, the same picture the same bytes).
HRESULT WriteImage(QDataStream& stream, const ImagePtr& image);
bool ReadImage(QDataStream& stream, ImagePtr* image);
// A nested object (WriteImageObject / ReadImageObject) or none.
HRESULT WriteObject(QDataStream& stream, const ImageObjectPtr& object);
bool ReadObject(QDataStream& stream, ImageObjectPtr* object);

// A value or none, led by a byte: 0 is none (the pointer is reset); any other lead byte is
// handed to `read`, which reads the rest.
template <class Pointer, class Read>
bool ReadLedValue(QDataStream& stream, Pointer* out, Read read)
{
    quint8 lead = 0;
    stream >> lead;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (lead == 0) {
        out->reset();
        return true;
    }
    return read(lead);
}
} // namespace objectstream

} // namespace ovuImage
