#include "imaging/objects/objectstore.h"

#include "foundation/md5.h"
#include "imaging/answer.h"
#include "imaging/objects/imageobjectbase.h"
#include "imaging/objects/objectstream.h"

#include <QBuffer>
#include <QDataStream>
#include <QtEndian>

#include <cstring>

namespace ovuImage {

// The stored form of one object: one stream, named as the object, in the store's storage.
//
//   offset  size  field
//   0       8     magic 51 4D 4F 42 4A 0D 0A 1A ("QMOBJ", CR, LF, ^Z: text-mode copies show)
//   8       2     form version, little-endian: 1
//   10      2     reserved, 0
//   12      4     payload length in bytes, little-endian; the stream ends with the payload
//   16      16    content key: the MD5 digest of the payload
//   32      n     payload: the object as WriteImageObject writes it (its kind as int32, then
//                 the kind's own form, nested objects inline, pictures as PNG bytes)
//
// The same object always gives the same bytes, so the key names the content. A stream
// without the magic is another program's and is left alone; a later version is refused,
// never guessed at; a wrong length, key or payload is damage.
namespace {

constexpr char kMagic[8] = {'Q', 'M', 'O', 'B', 'J', '\r', '\n', '\x1a'};
constexpr quint16 kFormVersion = 1;
constexpr int kHeaderBytes = 32;
constexpr quint32 kMaxPayloadBytes = objectstream::kMaxBytes;
constexpr DWORD kStreamRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kStreamCreate = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

HRESULT NameOf(const VARIANT& name, QString* text)
{
    if (name.vt != VT_BSTR)
        return E_INVALIDARG;
    *text = BstrToQString(name.bstrVal);
    return text->isEmpty() ? E_INVALIDARG : S_OK;
}

// The element's name for an operation that needs nothing more than an open storage.
HRESULT ElementName(const VARIANT& name, const StoragePtr& storage, QString* text)
{
    const HRESULT hr = NameOf(name, text);
    if (FAILED(hr))
        return hr;
    return storage ? S_OK : E_UNEXPECTED;
}

// Names as the storage compares them: each UTF-16 unit upper-cased on its own.
QString SharedKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key)
        c = c.toUpper();
    return key;
}

// The whole stream, its size checked before anything is allocated.
HRESULT ReadWhole(IStream* stream, QByteArray* bytes)
{
    STATSTG stat;
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    if (stat.size > quint64(kHeaderBytes) + kMaxPayloadBytes)
        return kInvalidData;
    bytes->resize(int(stat.size));
    ULONG read = 0;
    hr = stream->Read(bytes->data(), ULONG(bytes->size()), &read);
    if (FAILED(hr))
        return hr;
    return read == ULONG(bytes->size()) ? S_OK : STG_E_READFAULT;
}

} // namespace

HRESULT EncodeStoredObject(const IImageObject* object, QByteArray* bytes)
{
    if (!object || !bytes)
        return E_POINTER;
    QByteArray payload;
    {
        QBuffer buffer(&payload);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        const HRESULT hr = WriteImageObject(stream, object);
        if (FAILED(hr))
            return hr;
    }
    if (quint32(payload.size()) > kMaxPayloadBytes)
        return STG_E_MEDIUMFULL;
    unsigned char key[16];
    MD5Digest(key, payload.constData(), std::size_t(payload.size()));
    QByteArray out;
    out.reserve(kHeaderBytes + payload.size());
    out.append(kMagic, sizeof kMagic);
    char field[4];
    qToLittleEndian<quint16>(kFormVersion, field);
    out.append(field, 2);
    qToLittleEndian<quint16>(0, field);
    out.append(field, 2);
    qToLittleEndian<quint32>(quint32(payload.size()), field);
    out.append(field, 4);
    out.append(reinterpret_cast<const char*>(key), sizeof key);
    out += payload;
    *bytes = std::move(out);
    return S_OK;
}

HRESULT DecodeStoredObject(const QByteArray& bytes, ImageObjectPtr* object)
{
    if (!object)
        return E_POINTER;
    object->reset();
    if (bytes.size() < int(sizeof kMagic) || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return OBJSTORE_E_FOREIGN;
    if (bytes.size() < kHeaderBytes)
        return kInvalidData;
    const char* header = bytes.constData();
    const quint16 version = qFromLittleEndian<quint16>(header + 8);
    if (version > kFormVersion)
        return OBJSTORE_E_NEWERFORM;
    const quint32 length = qFromLittleEndian<quint32>(header + 12);
    if (version != kFormVersion || qFromLittleEndian<quint16>(header + 10) != 0 ||
        quint64(length) != quint64(bytes.size() - kHeaderBytes))
        return kInvalidData;
    const QByteArray payload = bytes.mid(kHeaderBytes);
    unsigned char key[16];
    MD5Digest(key, payload.constData(), std::size_t(payload.size()));
    if (std::memcmp(key, header + 16, sizeof key) != 0)
        return kInvalidData;
    QBuffer buffer;
    buffer.setData(payload);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    ImageObjectPtr read;
    const HRESULT hr = ReadImageObject(stream, &read);
    if (FAILED(hr))
        return hr;
    // Bytes the object did not claim mean the payload is not what its writer wrote.
    if (stream.status() != QDataStream::Ok || !buffer.atEnd())
        return kInvalidData;
    *object = std::move(read);
    return S_OK;
}

HRESULT ObjectStoreClass::Open(const StoragePtr& storage)
{
    if (!storage)
        return E_POINTER;
    m_storage = storage;
    m_shared.clear();
    return S_OK;
}

HRESULT ObjectStoreClass::Contains(const VARIANT& name)
{
    QString text;
    HRESULT hr = ElementName(name, m_storage, &text);
    if (FAILED(hr))
        return hr;
    StreamPtr stream;
    hr = m_storage->OpenStream(text, kStreamRead, &stream);
    if (hr == STG_E_FILENOTFOUND) {
        // A storage of the name is another program's element, but it is there.
        StoragePtr storage;
        hr = m_storage->OpenStorage(text, kStreamRead, &storage);
    }
    if (hr == STG_E_FILENOTFOUND)
        return S_FALSE;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ObjectStoreClass::Get(const VARIANT& name, ImageObjectPtr* object)
{
    return Get(name, 0, 0, object);
}

HRESULT ObjectStoreClass::Get(const VARIANT& name, LONG flags, LONG reserved, ImageObjectPtr* object)
{
    if (!object)
        return E_POINTER;
    object->reset();
    QString text;
    HRESULT hr = NameOf(name, &text);
    if (FAILED(hr))
        return hr;
    if ((flags & ~OBJSTORE_GET_SHARED) != 0 || reserved != 0)
        return E_INVALIDARG;
    if (!m_storage)
        return E_UNEXPECTED;
    const bool shared = (flags & OBJSTORE_GET_SHARED) != 0;
    if (shared) {
        const ImageObjectPtr known = m_shared.value(SharedKey(text));
        if (known) {
            *object = known;
            return S_OK;
        }
    }
    StreamPtr stream;
    hr = m_storage->OpenStream(text, kStreamRead, &stream);
    if (hr == STG_E_FILENOTFOUND && Contains(name) == S_OK)
        return OBJSTORE_E_FOREIGN;
    if (FAILED(hr))
        return hr;
    QByteArray bytes;
    hr = ReadWhole(stream.get(), &bytes);
    if (FAILED(hr))
        return hr;
    ImageObjectPtr read;
    hr = DecodeStoredObject(bytes, &read);
    if (FAILED(hr))
        return hr;
    if (shared)
        m_shared.insert(SharedKey(text), read);
    *object = std::move(read);
    return S_OK;
}

HRESULT ObjectStoreClass::Put(const VARIANT& name, const ImageObjectPtr& object, LONG flags)
{
    QString text;
    HRESULT hr = NameOf(name, &text);
    if (FAILED(hr))
        return hr;
    if (flags != 0)
        return E_INVALIDARG;
    if (!object)
        return E_POINTER;
    if (!m_storage)
        return E_UNEXPECTED;
    QByteArray bytes;
    hr = EncodeStoredObject(object.get(), &bytes);
    if (FAILED(hr))
        return hr;
    StreamPtr stream;
    hr = m_storage->CreateStream(text, kStreamCreate, &stream);
    if (FAILED(hr))
        return hr;
    ULONG written = 0;
    hr = stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
    if (SUCCEEDED(hr) && written != ULONG(bytes.size()))
        hr = STG_E_WRITEFAULT;
    stream.reset();
    if (FAILED(hr)) {
        // A half-written object would read as damage; the name is left free instead.
        const HRESULT removed = m_storage->DestroyElement(text);
        Q_UNUSED(removed);
        return hr;
    }
    m_shared.remove(SharedKey(text));
    return S_OK;
}

HRESULT ObjectStoreClass::Remove(const VARIANT& name)
{
    QString text;
    HRESULT hr = ElementName(name, m_storage, &text);
    if (FAILED(hr))
        return hr;
    hr = m_storage->DestroyElement(text);
    if (SUCCEEDED(hr))
        m_shared.remove(SharedKey(text));
    return hr;
}

HRESULT CreateObjectStore(ObjectStorePtr* store)
{
    return Answer(store, std::make_shared<ObjectStoreClass>());
}

} // namespace ovuImage
