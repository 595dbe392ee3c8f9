#pragma once

// Streams and lock bytes over Qt byte arrays, through which memory is handed to code
// that works on IStream and ILockBytes (a compound file held in memory, objects saved
// to memory).

#include "platform/storage/storageapi.h"

#include <QByteArray>

// An ILockBytes over the caller's byte array, which must outlive it.
class CBytes_ILockBytes : public ILockBytes {
public:
    explicit CBytes_ILockBytes(QByteArray* bytes);

    HRESULT ReadAt(ULONGLONG offset, void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT WriteAt(ULONGLONG offset, const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Flush() override;
    HRESULT SetSize(ULONGLONG cb) override;
    HRESULT Stat(STATSTG* stat, DWORD flags) override;

private:
    QByteArray* m_bytes;
};

// An IStream over the caller's byte array or over an array of its own. Seek works in
// 32-bit arithmetic and never goes past the end; SetSize does nothing.
class CBytes_IStream : public IStream {
public:
    CBytes_IStream();
    explicit CBytes_IStream(QByteArray* bytes);

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;
    HRESULT SetSize(ULONGLONG newSize) override;
    HRESULT CopyTo(IStream* target, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT Stat(STATSTG* stat, DWORD flags) override;

protected:
    QByteArray& bytes() { return *m_target; }

private:
    QByteArray m_own;
    QByteArray* m_target;
    ULONG m_position = 0;
};

// A stream over its own array whose written bytes give an MD5 content key.
class CMD5_IStream : public CBytes_IStream {
public:
    // The 16-byte MD5 digest of the whole array.
    QByteArray GetDigest();
};
