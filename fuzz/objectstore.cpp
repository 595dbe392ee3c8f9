// Design objects read from arbitrary bytes. The first byte picks the reader: the bare
// object stream (ReadImageObject), the object store's stored form with its header as
// given, or the rest sealed with a right header (so the bytes reach the object reader) as a
// stream of an "@Images" storage in a compound file held in memory, read through the store.
// A read may only fail with an HRESULT; an object that reads must store and read back to
// the same bytes, and must parse and draw.

#include "guiapp.h"
#include "fuzzsupport.h"
#include "imaging/objects/objectstore.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using fuzz::Require;

QByteArray Stored(const ovuImage::ImageObjectPtr& object)
{
    QByteArray bytes;
    Require(ovuImage::EncodeStoredObject(object.get(), &bytes) == S_OK, "an object that read does not store");
    return bytes;
}

void CheckObject(const ovuImage::ImageObjectPtr& object)
{
    const QByteArray first = Stored(object);
    ovuImage::ImageObjectPtr again;
    Require(ovuImage::DecodeStoredObject(first, &again) == S_OK, "a stored object does not read back");
    Require(Stored(again) == first, "a stored object reads back to other bytes");

    const ovuImage::OvuFrame page{ovuImage::UNITS_INCH, 0.5, 0.5, 1, 1, 0};
    ovuImage::TOvuMapping mapping;
    QImage canvas(32, 32, QImage::Format_ARGB32);
    canvas.fill(0);
    ovuImage::SetMapping(&mapping, page, canvas.rect());
    ovuImage::ParseItemsPtr items;
    ovuImage::CreateParseItems(&items);
    object->Parse(items.get(), nullptr, mapping, page, ovuImage::ObjectAttributes{1, page}, ovuImage::PARSE_NESTED);
    QPainter painter(&canvas);
    object->Draw(&painter, mapping, page, ovuImage::ObjectAttributes{1, page}, 0);
}

void ReadBare(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    ovuImage::ImageObjectPtr object;
    if (SUCCEEDED(ovuImage::ReadImageObject(stream, &object)))
        CheckObject(object);
}

void ReadStored(const QByteArray& bytes)
{
    ovuImage::ImageObjectPtr object;
    if (SUCCEEDED(ovuImage::DecodeStoredObject(bytes, &object)))
        CheckObject(object);
}

// The payload behind the header a writer of the form would give it.
QByteArray Sealed(const QByteArray& payload)
{
    char header[32] = {'Q', 'M', 'O', 'B', 'J', '\r', '\n', '\x1a', 1, 0, 0, 0};
    qToLittleEndian<quint32>(quint32(payload.size()), header + 12);
    const QByteArray key = QCryptographicHash::hash(payload, QCryptographicHash::Md5);
    std::memcpy(header + 16, key.constData(), 16);
    return QByteArray(header, sizeof header) + payload;
}

void ReadThroughStore(const QByteArray& payload)
{
    QByteArray file;
    auto bytes = std::make_shared<CBytes_ILockBytes>(&file);
    StoragePtr root, images;
    const DWORD create = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    Require(StgCreateDocfileOnILockBytes(bytes, create, &root) == S_OK, "no compound file in memory");
    Require(root->CreateStorage(QStringLiteral("@Images"), create, &images) == S_OK, "no storage");
    {
        StreamPtr stream;
        Require(images->CreateStream(QStringLiteral("Default"), create, &stream) == S_OK, "no stream");
        const QByteArray sealed = Sealed(payload);
        ULONG written = 0;
        Require(stream->Write(sealed.constData(), ULONG(sealed.size()), &written) == S_OK, "a stream write failed");
    }
    ovuImage::ObjectStorePtr store;
    ovuImage::CreateObjectStore(&store);
    store->Open(images);
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = BstrFromQString(QStringLiteral("Default"));
    ovuImage::ImageObjectPtr object;
    if (FAILED(store->Get(name, &object)))
        return;
    CheckObject(object);
    // What reads puts again under a new name, and reads back the same.
    VARIANT copy;
    copy.vt = VT_BSTR;
    copy.bstrVal = BstrFromQString(QStringLiteral("Copy"));
    Require(store->Put(copy, object, 0) == S_OK, "an object that read does not put");
    ovuImage::ImageObjectPtr again;
    Require(store->Get(copy, &again) == S_OK, "a put object does not get");
    Require(Stored(again) == Stored(object), "a put object gets back other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] % 3) {
    case 0: ReadBare(rest); break;
    case 1: ReadStored(rest); break;
    case 2: ReadThroughStore(rest); break;
    }
    return 0;
}
