#pragma once

// Files under compound files: share modes between openers, and the safe replacement of
// a file by a new one. Internal to platform/storage.
//
// Share modes are open-file-description locks (F_OFD_SETLK) on single bytes far past any
// data, one byte each for "reads", "writes", "denies reading" and "denies writing": an
// opener holds read locks on the bytes of what it does and denies, and first checks,
// under a short exclusive flock of the whole file, that nobody holds a byte it conflicts
// with. They work between processes and between two opens in one process alike.
//
// A commit never writes into the open file. It completes a new file in the same folder
// (the document's scratch file, which may already hold spilled pages), syncs it, takes
// the same locks on it, renames it over the old path and syncs the folder, then drops the
// locks on the old file. Someone opening the path meanwhile finds the locks on whichever
// file they got; an opener who locked the old file just as it was replaced notices that
// the path no longer leads to it and opens again.
//
// Scratch files and commits' new files are ".<name>.~<random hex>" beside the file, held
// under an exclusive flock while in use. A writer that denies writing to others removes
// the ones nobody holds (left by killed processes) when it opens the file and when it
// commits: nobody else can be writing the file meanwhile.

#include "platform/storage/compoundformat.h"

#include <QByteArray>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace cfb {

struct ShareMode {
    bool read = false;
    bool write = false;
    bool denyRead = false;
    bool denyWrite = false;
};

// Access and sharing of an STGM mode; compatibility mode (no share flag) denies nothing.
ShareMode shareModeOf(DWORD stgm);

// Holds the share-mode locks of one open file until destroyed.
class ShareLock {
public:
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;

    // STG_E_LOCKVIOLATION when another opener's access or sharing conflicts.
    static HRESULT claim(int fd, const ShareMode& mode, std::unique_ptr<ShareLock>* lock);
    // On a file nobody else can have open yet.
    static std::unique_ptr<ShareLock> take(int fd, const ShareMode& mode);

private:
    explicit ShareLock(int fd) : m_fd(fd) {}
    int m_fd;  // a duplicate of the opener's descriptor: the locks belong to its description
};

struct OpenedFile {
    int fd = -1;
    QByteArray path;  // the file's real path (links resolved)
    struct stat status = {};
    std::unique_ptr<ShareLock> lock;
};

// Opens an existing file with the access and sharing of `mode`. Opening for writing
// also needs the right to make files in its folder, since commits replace the file.
HRESULT openShared(const QString& path, const ShareMode& mode, OpenedFile* file);

// Reads a whole file of at most `limit` bytes (S_FALSE for a larger one), refused as an open
// with `mode`, which must not write, would be. Commits replace a file rather than write into
// it, so the read needs no locks of its own, nor the openers' gate.
// `status`, when given, takes the opened file's fstat.
HRESULT readShared(const QString& path, const ShareMode& mode, quint64 limit, QByteArray* bytes,
                   struct stat* status = nullptr);

// As readShared, but hands the open descriptor and its fstat to `read` in place of reading the
// whole file; `read` must not keep the descriptor. What `read` returns is returned.
HRESULT readSharedWith(const QString& path, const ShareMode& mode, quint64 limit, struct stat* status,
                       const std::function<HRESULT(int, const struct stat&)>& read);

struct Replacement {
    const struct stat* previous = nullptr;  // permissions to keep
    bool failIfExists = false;              // rename only when nothing is at the path
    bool synced = true;                     // the new file and the folder reach the disk first
};

// Makes a new scratch file beside `path` with the permission bits `mode` (the umask
// applies).
HRESULT createScratch(const QByteArray& path, mode_t mode, std::shared_ptr<SpillFile>* file);

// Appends to `scratch` from its end with `fill`, claims `mode` on it and renames it over
// `path`. On failure the scratch file is as it was.
HRESULT replaceFile(const QByteArray& path, const Replacement& how, const ShareMode& mode, SpillFile& scratch,
                    const std::function<HRESULT(Sink&)>& fill, OpenedFile* file);

// Removes the scratch and new files of `path` that nobody holds.
void removeStaleTemporaries(const QByteArray& path);

// The process's file-creation mask (umask), read without changing it.
mode_t currentUmask();

// The path with links resolved; for a file still to be made, its folder's.
HRESULT resolvePath(const QString& path, bool mustExist, QByteArray* real);

} // namespace cfb
