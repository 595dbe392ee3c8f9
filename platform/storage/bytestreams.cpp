#include "platform/storage/bytestreams.h"

#include "platform/storage/buffersize.h"

#include <QCryptographicHash>

#include <cstring>
#include <limits>
#include <new>

namespace {

// The largest array a QByteArray can hold.
constexpr ULONGLONG MaxArraySize = std::numeric_limits<int>::max() - 64;

// Makes the array at least `end` bytes long (new bytes zero) and detached; false when the
// memory cannot be had.
bool growTo(QByteArray& bytes, ULONGLONG end)
{
    if (end > MaxArraySize)
        return false;
    try {
        const int oldSize = bytes.size();
        if (end > ULONGLONG(oldSize)) {
            bytes.resize(int(end));
            std::memset(bytes.data() + oldSize, 0, size_t(end) - size_t(oldSize));
        } else {
            bytes.detach();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

CBytes_ILockBytes::CBytes_ILockBytes(QByteArray* bytes) : m_bytes(bytes) {}

HRESULT CBytes_ILockBytes::ReadAt(ULONGLONG offset, void* pv, ULONG cb, ULONG* pcbRead)
{
    // The whole offset counts: an offset past 4 GB must not wrap onto the array's start.
    ULONG count = 0;
    const ULONGLONG size = ULONGLONG(m_bytes->size());
    if (offset < size) {
        count = ULONG(std::min<ULONGLONG>(cb, size - offset));
        std::memcpy(pv, m_bytes->constData() + offset, count);
    }
    if (pcbRead)
        *pcbRead = count;
    return S_OK;
}

HRESULT CBytes_ILockBytes::WriteAt(ULONGLONG offset, const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (!growTo(*m_bytes, offset + cb))
        return E_OUTOFMEMORY;
    if (cb)
        std::memcpy(m_bytes->data() + offset, pv, cb);
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT CBytes_ILockBytes::Flush()
{
    return S_OK;
}

HRESULT CBytes_ILockBytes::SetSize(ULONGLONG cb)
{
    // A size the array cannot hold is refused rather than cut to its low 32 bits.
    if (cb > MaxArraySize)
        return E_OUTOFMEMORY;
    return cfb::ResizeBuffer(*m_bytes, size_t(cb), E_OUTOFMEMORY);
}

HRESULT CBytes_ILockBytes::Stat(STATSTG* stat, DWORD)
{
    *stat = STATSTG();
    stat->type = STGTY_LOCKBYTES;
    stat->size = ULONGLONG(m_bytes->size());
    return S_OK;
}

CBytes_IStream::CBytes_IStream() : m_target(&m_own) {}

CBytes_IStream::CBytes_IStream(QByteArray* bytes) : m_target(bytes) {}

HRESULT CBytes_IStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    ULONG count = 0;
    const ULONG size = ULONG(m_target->size());
    if (m_position < size) {
        count = std::min<ULONG>(cb, size - m_position);
        std::memcpy(pv, m_target->constData() + m_position, count);
        m_position += count;
    }
    if (pcbRead)
        *pcbRead = count;
    return S_OK;
}

HRESULT CBytes_IStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (!growTo(*m_target, ULONGLONG(m_position) + cb))
        return E_OUTOFMEMORY;
    if (cb)
        std::memcpy(m_target->data() + m_position, pv, cb);
    m_position += cb;
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT CBytes_IStream::Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition)
{
    const ULONG low = ULONG(ULONGLONG(move));
    ULONG target = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        target = low;
        break;
    case STREAM_SEEK_CUR:
        target = m_position + low;
        break;
    case STREAM_SEEK_END:
        target = ULONG(m_target->size()) + low;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    if (target > ULONG(m_target->size()))
        return STG_E_INVALIDPOINTER;
    m_position = target;
    if (newPosition)
        *newPosition = target;
    return S_OK;
}

HRESULT CBytes_IStream::SetSize(ULONGLONG)
{
    return S_OK;
}

HRESULT CBytes_IStream::CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Revert()
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Stat(STATSTG*, DWORD)
{
    return E_NOTIMPL;
}

QByteArray CMD5_IStream::GetDigest()
{
    return QCryptographicHash::hash(bytes(), QCryptographicHash::Md5);
}
