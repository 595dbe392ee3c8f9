#pragma once

// The structured-storage interfaces the program works through: streams, storages and
// byte arrays under a compound file. Objects are shared by std::shared_ptr in place of
// COM reference counts; every method reports an HRESULT and never throws.

#include "platform/hresult.h"

#include <QDateTime>
#include <QString>

#include <memory>

// Stream and storage access modes (the STGM values).
enum : DWORD {
    STGM_READ = 0x00000000,
    STGM_WRITE = 0x00000001,
    STGM_READWRITE = 0x00000002,
    STGM_SHARE_DENY_NONE = 0x00000040,
    STGM_SHARE_DENY_READ = 0x00000030,
    STGM_SHARE_DENY_WRITE = 0x00000020,
    STGM_SHARE_EXCLUSIVE = 0x00000010,
    STGM_CREATE = 0x00001000,
    STGM_FAILIFTHERE = 0x00000000,
    STGM_DIRECT = 0x00000000,
    STGM_TRANSACTED = 0x00010000,
};

enum : DWORD { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
enum : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum : DWORD { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };
enum : DWORD { STGC_DEFAULT = 0, STGC_OVERWRITE = 1, STGC_ONLYIFCURRENT = 2 };

struct STATSTG {
    QString name;           // empty when asked with STATFLAG_NONAME
    DWORD type = 0;         // STGTY_*
    ULONGLONG size = 0;     // streams and byte arrays
    QDateTime modified;
    QDateTime created;
    DWORD mode = 0;
    GUID clsid;
    DWORD stateBits = 0;
};

class IStream {
public:
    virtual ~IStream() = default;
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT SetSize(ULONGLONG newSize) = 0;
    virtual HRESULT CopyTo(IStream* target, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

class ILockBytes {
public:
    virtual ~ILockBytes() = default;
    virtual HRESULT ReadAt(ULONGLONG offset, void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT WriteAt(ULONGLONG offset, const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSize(ULONGLONG cb) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

using StreamPtr = std::shared_ptr<IStream>;
using LockBytesPtr = std::shared_ptr<ILockBytes>;
