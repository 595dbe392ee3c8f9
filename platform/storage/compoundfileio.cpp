#include "platform/storage/compoundfileio.h"

#include "platform/storage/fileaccess.h"
#include "platform/storage/storageapi.h"

#include <QFile>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cfb {

namespace {

// Lock bytes, far past the data of any file.
constexpr off_t LockBase = 0x7FFFFFFF00000000LL;
enum LockByte : off_t { ByteReads = 0, ByteWrites = 1, ByteDeniesRead = 2, ByteDeniesWrite = 3 };

bool setLock(int fd, short type, LockByte byte)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = LockBase + byte;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another description holds a lock on a byte of the run.
bool heldByOthers(int fd, LockByte byte, off_t count = 1)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = LockBase + byte;
    fl.l_len = count;
    // A file system without these locks shares nothing and so conflicts with nobody.
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

std::vector<LockByte> bytesOf(const ShareMode& mode)
{
    std::vector<LockByte> bytes;
    if (mode.read)
        bytes.push_back(ByteReads);
    if (mode.write)
        bytes.push_back(ByteWrites);
    if (mode.denyRead)
        bytes.push_back(ByteDeniesRead);
    if (mode.denyWrite)
        bytes.push_back(ByteDeniesWrite);
    return bytes;
}

QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder; the rename itself is done either way.
    (void)::fsync(fd);
    ::close(fd);
}

// Temporary files of a commit: ".<name>.~<random hex>" beside the file.
constexpr int MaxTempBase = 64;

QByteArray tempPrefix(const QByteArray& path)
{
    return '.' + path.mid(path.lastIndexOf('/') + 1).left(MaxTempBase) + ".~";
}

} // namespace

// Names cut short could belong to another file, so those are left alone.
void removeStaleTemporaries(const QByteArray& path)
{
    if (path.size() - path.lastIndexOf('/') - 1 > MaxTempBase)
        return;
    const QByteArray folder = folderOf(path);
    const QByteArray prefix = tempPrefix(path);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() == prefix.size())
            continue;
        bool hex = true;
        for (char c : name.mid(prefix.size()))
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (!hex)
            continue;
        // One that someone holds is in use.
        const int fd = ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Another user's scratch file: nobody else can be writing the file now.
            if (errno == EACCES)
                ::unlinkat(::dirfd(dir), name.constData(), 0);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            ::unlinkat(::dirfd(dir), name.constData(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

namespace {

HRESULT missingPathCode(const QByteArray& path)
{
    struct stat st;
    const QByteArray folder = folderOf(path);
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) ? STG_E_FILENOTFOUND : STG_E_PATHNOTFOUND;
}

// Appends to a file from an offset, in large writes, copying runs of other files inside
// the kernel where it can.
class FileSink : public Sink {
public:
    FileSink(int fd, quint64 start) : m_fd(fd), m_start(start), m_offset(start) { m_buffer.reserve(BufferSize); }

    quint64 start() const override { return m_start; }

    // Small pieces are gathered; large ones go straight to the file.
    HRESULT write(const void* data, size_t count) override
    {
        const char* p = static_cast<const char*>(data);
        if (count >= DirectSize) {
            const HRESULT hr = flush();
            return FAILED(hr) ? hr : writeAll(p, count);
        }
        if (m_buffer.size() + count > BufferSize) {
            const HRESULT hr = flush();
            if (FAILED(hr))
                return hr;
        }
        m_buffer.insert(m_buffer.end(), p, p + count);
        return S_OK;
    }

    HRESULT copy(const Backing& from, quint64 offset, quint64 length) override
    {
        if (from.fd() < 0 || !m_kernelCopy)
            return Sink::copy(from, offset, length);
        HRESULT hr = flush();
        if (FAILED(hr))
            return hr;
        loff_t in = loff_t(offset);
        while (length > 0) {
            loff_t out = loff_t(m_offset);
            const ssize_t n = ::copy_file_range(from.fd(), &in, m_fd, &out, size_t(length), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP
                    && errno != EBADF)
                    return hresultFromErrno(errno, STG_E_WRITEFAULT);
                m_kernelCopy = false;
                return Sink::copy(from, quint64(in), length);
            }
            m_offset += quint64(n);
            length -= quint64(n);
        }
        return S_OK;
    }

    HRESULT writeHeader(const void* header) override
    {
        const HRESULT hr = flush();
        if (FAILED(hr))
            return hr;
        const quint64 end = m_offset;
        m_offset = 0;
        const HRESULT written = writeAll(static_cast<const char*>(header), HeaderSize);
        m_offset = end;
        return written;
    }

    HRESULT flush()
    {
        const HRESULT hr = writeAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return hr;
    }

private:
    static constexpr size_t BufferSize = 1u << 20;
    static constexpr size_t DirectSize = 64u << 10;

    HRESULT writeAll(const char* p, size_t count)
    {
        while (count > 0) {
            const ssize_t n = ::pwrite(m_fd, p, count, off_t(m_offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return hresultFromErrno(n < 0 ? errno : ENOSPC, STG_E_WRITEFAULT);
            p += n;
            m_offset += quint64(n);
            count -= size_t(n);
        }
        return S_OK;
    }

    int m_fd;
    quint64 m_start;
    quint64 m_offset;
    std::vector<char> m_buffer;
    bool m_kernelCopy = true;
};

} // namespace

ShareMode shareModeOf(DWORD stgm)
{
    ShareMode mode;
    const DWORD access = stgm & 3;
    mode.read = access != STGM_WRITE;
    mode.write = access == STGM_WRITE || access == STGM_READWRITE;
    switch (stgm & 0x70) {
    case STGM_SHARE_EXCLUSIVE:
        mode.denyRead = mode.denyWrite = true;
        break;
    case STGM_SHARE_DENY_READ:
        mode.denyRead = true;
        break;
    case STGM_SHARE_DENY_WRITE:
        mode.denyWrite = true;
        break;
    default:
        break;
    }
    return mode;
}

ShareLock::~ShareLock()
{
    for (LockByte byte : {ByteReads, ByteWrites, ByteDeniesRead, ByteDeniesWrite})
        setLock(m_fd, F_UNLCK, byte);
    ::close(m_fd);
}

std::unique_ptr<ShareLock> ShareLock::take(int fd, const ShareMode& mode)
{
    std::unique_ptr<ShareLock> lock(new ShareLock(::fcntl(fd, F_DUPFD_CLOEXEC, 0)));
    for (LockByte byte : bytesOf(mode))
        setLock(lock->m_fd, F_RDLCK, byte);
    return lock;
}

namespace {

// The gate (a whole-file flock, which a read-only descriptor can take exclusively too) is held
// only for a check and what follows it; wait a little for another opener. *gated stays false
// on a file system without flock, where the check runs without the gate.
HRESULT enterGate(int fd, bool* gated)
{
    *gated = false;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            *gated = true;
            return S_OK;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return S_OK;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return STG_E_LOCKVIOLATION;
}

// One probe for each run of adjacent bytes the mode conflicts with: a reader that denies
// writers asks about bytes 1 and 2 at once.
bool conflicts(int fd, const ShareMode& mode)
{
    bool wanted[4] = {};
    wanted[ByteDeniesRead] = mode.read;
    wanted[ByteDeniesWrite] = mode.write;
    wanted[ByteReads] = mode.denyRead;
    wanted[ByteWrites] = mode.denyWrite;
    for (int first = 0; first < 4;) {
        if (!wanted[first]) {
            ++first;
            continue;
        }
        int end = first;
        while (end < 4 && wanted[end])
            ++end;
        if (heldByOthers(fd, LockByte(first), end - first))
            return true;
        first = end;
    }
    return false;
}

} // namespace

HRESULT ShareLock::claim(int fd, const ShareMode& mode, std::unique_ptr<ShareLock>* lock)
{
    bool gated = false;
    const HRESULT hr = enterGate(fd, &gated);
    if (FAILED(hr))
        return hr;
    if (conflicts(fd, mode)) {
        if (gated)
            ::flock(fd, LOCK_UN);
        return STG_E_LOCKVIOLATION;
    }
    *lock = take(fd, mode);
    if (gated)
        ::flock(fd, LOCK_UN);
    return S_OK;
}

mode_t currentUmask()
{
    // Linux reports the mask; setting and restoring it is the fallback, and a file made by
    // another thread in that moment would get no mask.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    static std::mutex umaskMutex;
    const std::lock_guard<std::mutex> lock(umaskMutex);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

HRESULT resolvePath(const QString& path, bool mustExist, QByteArray* real)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return STG_E_INVALIDNAME;
    if (char* resolved = ::realpath(native.constData(), nullptr)) {
        *real = QByteArray(resolved);
        std::free(resolved);
        return S_OK;
    }
    if (errno != ENOENT)
        return hresultFromErrno(errno, STG_E_PATHNOTFOUND);
    if (mustExist)
        return missingPathCode(native);
    // A file to be made: resolve its folder, keep its name.
    const int slash = native.lastIndexOf('/');
    const QByteArray name = native.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return STG_E_INVALIDNAME;
    char* folder = ::realpath(folderOf(native).constData(), nullptr);
    if (!folder)
        return errno == ENOENT ? STG_E_PATHNOTFOUND : hresultFromErrno(errno, STG_E_PATHNOTFOUND);
    QByteArray result(folder);
    std::free(folder);
    if (!result.endsWith('/'))
        result += '/';
    *real = result + name;
    return S_OK;
}

HRESULT openShared(const QString& path, const ShareMode& mode, OpenedFile* file)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray real;
        HRESULT hr = resolvePath(path, true, &real);
        if (FAILED(hr))
            return hr;
        const int flags = (mode.write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        const int fd = ::open(real.constData(), flags);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;  // replaced between the two looks
            return hresultFromErrno(errno, STG_E_ACCESSDENIED);
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return STG_E_ACCESSDENIED;
        }
        if (mode.write && ::faccessat(AT_FDCWD, folderOf(real).constData(), W_OK | X_OK, AT_EACCESS) != 0) {
            ::close(fd);
            return STG_E_ACCESSDENIED;
        }
        std::unique_ptr<ShareLock> lock;
        hr = ShareLock::claim(fd, mode, &lock);
        if (FAILED(hr)) {
            ::close(fd);
            return hr;
        }
        struct stat now;
        if (::stat(real.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            lock.reset();
            ::close(fd);
            continue;
        }
        file->fd = fd;
        file->path = real;
        file->status = st;
        file->lock = std::move(lock);
        return S_OK;
    }
    return STG_E_LOCKVIOLATION;
}

HRESULT readShared(const QString& path, const ShareMode& mode, quint64 limit, QByteArray* bytes, struct stat* status)
{
    return readSharedWith(path, mode, limit, status, [bytes](int fd, const struct stat& st) {
        QByteArray data(int(st.st_size), Qt::Uninitialized);
        const HRESULT hr = readFullyAt(fd, data.data(), std::size_t(st.st_size), 0);
        if (SUCCEEDED(hr))
            *bytes = std::move(data);
        return hr;
    });
}

HRESULT readSharedWith(const QString& path, const ShareMode& mode, quint64 limit, struct stat* status,
                       const std::function<HRESULT(int, const struct stat&)>& read)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return STG_E_INVALIDNAME;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            if (errno != ENOENT)
                return hresultFromErrno(errno, STG_E_ACCESSDENIED);
            QByteArray real;
            const HRESULT hr = resolvePath(path, true, &real);
            if (FAILED(hr))
                return hr;
            continue; // made between the two looks
        }
        // No gate: the read claims nothing, so a single probe sees an opener whole or not yet,
        // and a commit that replaces the file leaves this descriptor a whole earlier file.
        struct stat st;
        HRESULT hr = S_OK;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            hr = STG_E_ACCESSDENIED;
        else if (conflicts(fd, mode))
            hr = STG_E_LOCKVIOLATION;
        else if (quint64(st.st_size) > limit)
            hr = S_FALSE;
        if (status && SUCCEEDED(hr))
            *status = st;
        if (hr == S_OK)
            hr = read(fd, st);
        ::close(fd);
        return hr;
    }
    return STG_E_LOCKVIOLATION;
}

HRESULT createScratch(const QByteArray& path, mode_t mode, std::shared_ptr<SpillFile>* file)
{
    const QByteArray base = folderOf(path) + '/' + tempPrefix(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = base + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno == ENOENT ? STG_E_PATHNOTFOUND : hresultFromErrno(errno, STG_E_WRITEFAULT);
        }
        // Held while in use, so that sweeps leave it alone; a file system without flock
        // has only the rule that sweepers deny writing.
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        *file = std::make_shared<SpillFile>(fd, name);
        return S_OK;
    }
    return STG_E_WRITEFAULT;
}

HRESULT replaceFile(const QByteArray& path, const Replacement& how, const ShareMode& mode, SpillFile& scratch,
                    const std::function<HRESULT(Sink&)>& fill, OpenedFile* file)
{
    const int fd = scratch.fd();
    // Whatever lies past the room handed out is left over from a failed commit.
    auto restore = [&](HRESULT hr) {
        (void)::ftruncate(fd, off_t(scratch.end()));
        return hr;
    };
    if (::ftruncate(fd, off_t(scratch.end())) != 0)
        return hresultFromErrno(errno, STG_E_WRITEFAULT);
    FileSink sink(fd, scratch.end());
    HRESULT hr = fill(sink);
    if (SUCCEEDED(hr))
        hr = sink.flush();
    if (FAILED(hr))
        return restore(hr);
    if (how.previous) {
        // Owner and group can only be kept where the user may give them away.
        (void)::fchown(fd, how.previous->st_uid, how.previous->st_gid);
        ::fchmod(fd, how.previous->st_mode & 07777);
    }
    if (how.synced && ::fsync(fd) != 0)
        return restore(hresultFromErrno(errno, STG_E_WRITEFAULT));

    // The image of the new file reads through a descriptor of its own.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return restore(hresultFromErrno(errno, STG_E_TOOMANYOPENFILES));
    // Once it is the file, openers take this flock as their gate.
    ::flock(fd, LOCK_UN);
    std::unique_ptr<ShareLock> lock = ShareLock::take(fd, mode);
    const QByteArray temp = scratch.path();
    int renamed = how.failIfExists
        ? ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE)
        : ::rename(temp.constData(), path.constData());
    if (renamed != 0 && how.failIfExists && (errno == EINVAL || errno == ENOSYS)) {
        // No atomic no-replace rename here: a hard link fails the same way on an existing name.
        renamed = ::link(temp.constData(), path.constData());
        if (renamed == 0)
            ::unlink(temp.constData());
    }
    if (renamed != 0) {
        const int error = errno;
        lock.reset();
        ::close(own);
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        return restore(hresultFromErrno(error, STG_E_WRITEFAULT));
    }
    scratch.becameFile();
    if (how.synced)
        syncFolder(folderOf(path));
    if (mode.write && mode.denyWrite)
        removeStaleTemporaries(path);

    struct stat st;
    ::fstat(fd, &st);
    file->fd = own;
    file->path = path;
    file->status = st;
    file->lock = std::move(lock);
    return S_OK;
}

} // namespace cfb
