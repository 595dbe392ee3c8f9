#pragma once

// The structured-storage interfaces the program works through: streams, storages and
// byte arrays under a compound file. Objects are shared by std::shared_ptr in place of
// COM reference counts; every method reports an HRESULT and never throws.
//
// The storages are the project's own Compound File Binary implementation (writes
// version 3, reads versions 3 and 4), over files and over ILockBytes byte arrays.
// How it behaves where callers may care:
// - Element names compare without case (the format's upper-case rule) and hold 1 to 31
//   characters, none of them '/', '\', ':' or '!'.
// - Sub-elements are opened and created with STGM_SHARE_EXCLUSIVE (anything else gives
//   STG_E_INVALIDFLAG); an element that is already open cannot be opened again
//   (STG_E_ACCESSDENIED). Only a root storage can be transacted.
// - Changes live in memory up to a fixed budget per root; beyond it they spill to an
//   owner-only scratch file with a hidden name beside the file. A transacted root writes
//   them at Commit; a direct root at Commit and when it is released (where a failure can
//   only be logged, so commit to learn of it). Revert of a transacted root drops them.
//   A Write the scratch file cannot take fails (STG_E_MEDIUMFULL and the like).
// - A file is never rewritten in place: Commit completes the new file beside the old one
//   (the scratch file, its spilled changes already in place), syncs it and renames it
//   over the old, so a crash leaves one or the other. The scratch file goes when the root
//   is released; one left by a killed process goes when the file is next opened for
//   writing with STGM_SHARE_DENY_WRITE or STGM_SHARE_EXCLUSIVE, or committed.
// - Reading small pieces reads the file in large blocks, held while the root is open.
// - Share modes between openers (in this process or any other) follow STGM_SHARE_*:
//   a conflict gives STG_E_LOCKVIOLATION; a file or folder the user may not write gives
//   STG_E_ACCESSDENIED to an open for writing.
// - Releasing a root storage closes the file: its elements still held answer
//   STG_E_REVERTED. Releasing a sub-storage leaves the elements opened through it usable.

#include "platform/hresult.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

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
enum : DWORD { STGMOVE_MOVE = 0, STGMOVE_COPY = 1 };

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

class IStorage;
using StoragePtr = std::shared_ptr<IStorage>;

class IStorage {
public:
    virtual ~IStorage() = default;
    virtual HRESULT CreateStream(const QString& name, DWORD mode, StreamPtr* stream) = 0;
    virtual HRESULT OpenStream(const QString& name, DWORD mode, StreamPtr* stream) = 0;
    virtual HRESULT CreateStorage(const QString& name, DWORD mode, StoragePtr* storage) = 0;
    virtual HRESULT OpenStorage(const QString& name, DWORD mode, StoragePtr* storage) = 0;
    // Copies every element (and the class id) into the target; elements of the same name
    // there are replaced, storages of the same name are merged.
    virtual HRESULT CopyTo(IStorage* target) = 0;
    virtual HRESULT MoveElementTo(const QString& name, IStorage* target, const QString& newName, DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    // The elements in the format's name order.
    virtual HRESULT EnumElements(std::vector<STATSTG>* elements) = 0;
    virtual HRESULT DestroyElement(const QString& name) = 0;
    virtual HRESULT RenameElement(const QString& oldName, const QString& newName) = 0;
    // A null time leaves that time as it is; the access time is not kept by the format.
    virtual HRESULT SetElementTimes(const QString& name, const QDateTime& created, const QDateTime& accessed,
                                    const QDateTime& modified) = 0;
    virtual HRESULT SetClass(const CLSID& clsid) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

// Creates a compound file (STG_E_FILEALREADYEXISTS when it exists and STGM_CREATE is not
// given) and opens its root storage; the empty file is on disk when this returns.
HRESULT StgCreateDocfile(const QString& path, DWORD mode, StoragePtr* storage);
// A file that is no compound file gives STG_E_INVALIDHEADER (STG_E_FILEALREADYEXISTS when
// empty); broken tables give STG_E_DOCFILECORRUPT, here or, for a stream's own chain, from
// OpenStream.
HRESULT StgOpenStorage(const QString& path, DWORD mode, StoragePtr* storage);
// Reads a whole file of at most `limit` bytes under the sharing of a read-only `mode`: what
// StgOpenStorage refuses with that mode (a missing file, a conflicting opener) is refused
// alike, and no lock is held once it returns. S_FALSE, with the bytes left empty, for a larger
// file. For reading many small files in a row (StgOpenStorageOnILockBytes opens the bytes).
// `stamp`, when given, takes the modification time and size of the file that was opened.
struct StgFileStamp {
    qint64 modified = -1; // nanoseconds since the epoch
    qint64 size = -1;
};
HRESULT StgReadFileShared(const QString& path, DWORD mode, quint64 limit, QByteArray* bytes,
                          StgFileStamp* stamp = nullptr);
// The bytes of the stream `name` directly below the root of the compound file whose bytes
// are `file`, read without building its element tree. S_OK only where
// StgOpenStorageOnILockBytes would open the bytes and OpenStream and Read give these bytes:
// the header, every table, the directory's whole tree and the stream's chain are checked as
// those check them. S_FALSE, with `stream` empty, for anything it does not vouch for (a
// damaged file, no such stream): the caller opens the bytes in full to learn why.
HRESULT StgReadRootStream(const QByteArray& file, const QString& name, QByteArray* stream);
// StgReadRootStream over a file of at most `limit` bytes, opened as StgReadFileShared opens it
// (its refusals are its refusals) and read only where the header, the tables, the directory and
// the stream lie. S_FALSE, with `stream` empty, for a larger file, a short read and anything
// StgReadRootStream would not vouch for: the caller reads the file as before to learn why.
// `stamp` is set only with S_OK.
HRESULT StgReadRootStreamShared(const QString& path, DWORD mode, quint64 limit, const QString& name,
                                QByteArray* stream, StgFileStamp* stamp = nullptr);
HRESULT StgCreateDocfileOnILockBytes(const LockBytesPtr& bytes, DWORD mode, StoragePtr* storage);
HRESULT StgOpenStorageOnILockBytes(const LockBytesPtr& bytes, DWORD mode, StoragePtr* storage);
// S_OK for a compound file, S_FALSE for another file, an error when it cannot be read.
HRESULT StgIsStorageFile(const QString& path);
