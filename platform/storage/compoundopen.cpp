// The Stg* entry points: making and opening compound files over paths and byte arrays.

#include "platform/storage/compounddocument.h"
#include "platform/storage/compoundfileio.h"
#include "platform/storage/compoundformat.h"
#include "platform/storage/fileaccess.h"
#include "platform/storage/storageapi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using cfb::Document;
using cfb::Node;

// New files are readable and writable by whom the umask lets through.
constexpr mode_t kNewFileMode = 0666;

// Checks the two fields of the mode that every root opening shares; the other flags are left to
// the callers.
HRESULT checkRootMode(DWORD mode)
{
    // Access sits in the low two bits, where 3 is no access mode. Sharing sits in the 0x70 bits,
    // where STGM_SHARE_DENY_NONE (0x40) is the highest defined value, so 0x50 to 0x70 are refused.
    // Mode 0x12, read and write with exclusive sharing, passes: 2 is not 3 and 0x10 is below 0x40.
    if ((mode & 3) == 3 || (mode & 0x70) > STGM_SHARE_DENY_NONE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// What every opening checks first; what `storage` held is dropped.
HRESULT startOpen(DWORD mode, bool sourceGiven, StoragePtr* storage)
{
    if (!storage)
        return STG_E_INVALIDPOINTER;
    // Dropped before the remaining checks, so a call they refuse leaves the caller with null and
    // not with an earlier storage.
    storage->reset();
    if (!sourceGiven)
        return STG_E_INVALIDPOINTER;
    return checkRootMode(mode);
}

// Runs the ordinary tree writer over a root without children, so `data` becomes a complete file,
// header included.
HRESULT emptyFile(QByteArray* data)
{
    Node root;
    root.storage = true;
    cfb::MemorySink sink(data);
    return cfb::writeCompoundFile(root, sink);
}

// The root storage over a file just opened or made: the document takes its locks.
HRESULT openOverFile(const std::shared_ptr<Document>& doc, cfb::OpenedFile& file, StoragePtr* storage)
{
    doc->path = file.path;
    doc->status = file.status;
    doc->lock = std::move(file.lock);
    std::shared_ptr<const cfb::Image> image;
    // The backing takes over the descriptor here, so it must not be closed by hand afterwards, not
    // even when loading fails.
    const HRESULT hr = cfb::Image::load(cfb::fileBacking(file.fd, quint64(file.status.st_size)), &image);
    if (FAILED(hr))
        return hr;
    return cfb::openDocument(doc, image, storage);
}

// The root storage over a byte array, read from `data`, its snapshot.
HRESULT openOverBytes(DWORD mode, const LockBytesPtr& bytes, const QByteArray& data, StoragePtr* storage)
{
    auto doc = std::make_shared<Document>();
    doc->mode = mode;
    // Kept for the document only; the image below reads from `data`, not from this array.
    doc->bytes = bytes;
    std::shared_ptr<const cfb::Image> image;
    const HRESULT hr = cfb::Image::load(cfb::memoryBacking(data), &image);
    if (FAILED(hr))
        return hr;
    return cfb::openDocument(doc, image, storage);
}

} // namespace

HRESULT StgCreateDocfile(const QString& path, DWORD mode, StoragePtr* storage)
{
    HRESULT hr = startOpen(mode, true, storage);
    if (FAILED(hr))
        return hr;
    if (!cfb::wantsWrite(mode))
        return STG_E_INVALIDFLAG;
    QByteArray real;
    hr = cfb::resolvePath(path, false, &real);
    if (FAILED(hr))
        return hr;

    auto doc = std::make_shared<Document>();
    doc->mode = mode;
    doc->share = cfb::shareModeOf(mode);
    struct stat previous;
    const bool exists = ::stat(real.constData(), &previous) == 0;
    // While the old file is replaced, its openers are held off by our claim on it.
    std::unique_ptr<cfb::ShareLock> oldClaim;
    int oldFd = -1;
    if (exists) {
        if (!(mode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
        // AT_EACCESS tests the effective user's rights, where a plain access check would use the
        // real user's. Directories, devices and files this user cannot write are refused before
        // anything is created.
        if (!S_ISREG(previous.st_mode) || ::faccessat(AT_FDCWD, real.constData(), W_OK, AT_EACCESS) != 0)
            return STG_E_ACCESSDENIED;
        // O_NONBLOCK keeps the open from hanging should the path have become a FIFO since the
        // stat.
        oldFd = ::open(real.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (oldFd >= 0) {
            hr = cfb::ShareLock::claim(oldFd, doc->share, &oldClaim);
            if (FAILED(hr)) {
                ::close(oldFd);
                return hr;
            }
        }
    }
    QByteArray empty;
    hr = emptyFile(&empty);
    std::shared_ptr<cfb::SpillFile> made;
    // From here on a failure does not return at once: later steps are skipped through `hr`, so
    // control still reaches the release of the scratch file, the claim and the old descriptor.
    if (SUCCEEDED(hr))
        hr = cfb::createScratch(real, kNewFileMode, &made);
    cfb::OpenedFile file;
    // Not synced: until the first commit there is nothing in it to lose.
    cfb::Replacement how;
    how.previous = exists ? &previous : nullptr;
    // A path that had no file at the stat is to be created, not replaced, so a file that turns up
    // in between counts as a failure.
    how.failIfExists = !exists;
    how.synced = false;
    if (SUCCEEDED(hr))
        hr = cfb::replaceFile(
            real, how, doc->share, *made,
            [&empty](cfb::Sink& sink) {
                // The empty file in memory holds its header's room first.
                const HRESULT written = sink.write(empty.constData() + cfb::HeaderSize,
                                                   size_t(empty.size()) - cfb::HeaderSize);
                // The header follows only a body that was written in full.
                return FAILED(written) ? written : sink.writeHeader(empty.constData());
            },
            &file);
    made.reset();
    // The claim was taken on `oldFd`, so it goes first, and only after the replacement has ended.
    oldClaim.reset();
    if (oldFd >= 0)
        ::close(oldFd);
    if (FAILED(hr))
        return hr;
    return openOverFile(doc, file, storage);
}

HRESULT StgOpenStorage(const QString& path, DWORD mode, StoragePtr* storage)
{
    HRESULT hr = startOpen(mode, true, storage);
    if (FAILED(hr))
        return hr;
    if (mode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    auto doc = std::make_shared<Document>();
    doc->mode = mode;
    doc->share = cfb::shareModeOf(mode);
    cfb::OpenedFile file;
    hr = cfb::openShared(path, doc->share, &file);
    if (FAILED(hr))
        return hr;
    // Temporaries are cleared only by a writer that shuts out other writers, as another writer
    // could still be using its own.
    if (doc->share.write && doc->share.denyWrite)
        cfb::removeStaleTemporaries(file.path);
    return openOverFile(doc, file, storage);
}

HRESULT StgReadFileShared(const QString& path, DWORD mode, quint64 limit, QByteArray* bytes, StgFileStamp* stamp)
{
    if (!bytes)
        return STG_E_INVALIDPOINTER;
    bytes->clear();
    const HRESULT valid = checkRootMode(mode);
    if (FAILED(valid))
        return valid;
    if (cfb::wantsWrite(mode) || (mode & STGM_CREATE))
        return STG_E_INVALIDFLAG;
    struct stat status;
    // A limit above MaxStreamSize is lowered to it, since the result has to fit one QByteArray.
    const HRESULT hr = cfb::readShared(path, cfb::shareModeOf(mode), std::min(limit, quint64(cfb::MaxStreamSize)),
                                       bytes, stamp ? &status : nullptr);
    // `status` was requested only if there is a stamp, and S_FALSE counts as a read too. After
    // other results the stamp keeps its old value. The time is in nanoseconds: 2 s and 5 ns give
    // 2000000005.
    if (stamp && (hr == S_OK || hr == S_FALSE))
        *stamp = {qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
    return hr;
}

HRESULT StgCreateDocfileOnILockBytes(const LockBytesPtr& bytes, DWORD mode, StoragePtr* storage)
{
    HRESULT hr = startOpen(mode, bytes != nullptr, storage);
    if (FAILED(hr))
        return hr;
    if (!cfb::wantsWrite(mode))
        return STG_E_INVALIDFLAG;
    STATSTG stat;
    hr = bytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    // An empty array may be filled without STGM_CREATE; a single byte of any content requires the
    // flag.
    if (stat.size > 0 && !(mode & STGM_CREATE))
        return STG_E_FILEALREADYEXISTS;
    QByteArray empty;
    hr = emptyFile(&empty);
    if (SUCCEEDED(hr))
        hr = cfb::writeToLockBytes(*bytes, empty);
    if (FAILED(hr))
        return hr;
    // `empty` is what was just written, so it serves as the snapshot without reading the array
    // back.
    return openOverBytes(mode, bytes, empty, storage);
}

HRESULT StgOpenStorageOnILockBytes(const LockBytesPtr& bytes, DWORD mode, StoragePtr* storage)
{
    HRESULT hr = startOpen(mode, bytes != nullptr, storage);
    if (FAILED(hr))
        return hr;
    if (mode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    STATSTG stat;
    hr = bytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    // Must come before the cast to int below: the limit, 2147418112, still fits, while a larger
    // size might not.
    if (stat.size > cfb::MaxStreamSize)
        return STG_E_INSUFFICIENTMEMORY;
    // A snapshot of the bytes: commits rewrite the array while streams still read the old file.
    QByteArray data(int(stat.size), Qt::Uninitialized);
    int have = 0;
    // ReadAt may deliver less than asked: for 1000 bytes, a first read of 600 leads to a second
    // one for 400 at offset 600.
    while (have < data.size()) {
        ULONG got = 0;
        hr = bytes->ReadAt(ULONGLONG(have), data.data() + have, ULONG(data.size() - have), &got);
        if (FAILED(hr))
            return hr;
        // Success with no bytes means the array ended before its stated size; without the break
        // the loop would not end.
        if (got == 0)
            break;
        have += int(got);
    }
    // Cuts off the tail that was never filled, which holds uninitialized memory.
    data.truncate(have);
    return openOverBytes(mode, bytes, data, storage);
}

HRESULT StgIsStorageFile(const QString& path)
{
    QByteArray real;
    HRESULT hr = cfb::resolvePath(path, true, &real);
    if (FAILED(hr))
        return hr;
    const int fd = ::open(real.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return cfb::hresultFromErrno(errno, STG_E_ACCESSDENIED);
    unsigned char head[sizeof cfb::Signature] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got < 0)
        return STG_E_READFAULT;
    // A file shorter than the signature gives S_FALSE, not an error. S_FALSE passes SUCCEEDED, so
    // callers have to compare with S_OK.
    return got == ssize_t(sizeof head) && std::memcmp(head, cfb::Signature, sizeof head) == 0 ? S_OK : S_FALSE;
}

HRESULT StgSetNewFileMode(const QString& path)
{
    QByteArray real;
    const HRESULT hr = cfb::resolvePath(path, true, &real);
    if (FAILED(hr))
        return hr;
    // chmod does not apply the umask itself, so it is masked out here: with umask 022, 0666
    // becomes 0644.
    if (::chmod(real.constData(), kNewFileMode & ~cfb::currentUmask()) != 0)
        return cfb::hresultFromErrno(errno, STG_E_ACCESSDENIED);
    return S_OK;
}
