// Positioned reads of open files, and the storage codes of the system's errors.

#include "platform/storage/fileaccess.h"

#include <cerrno>

#include <unistd.h>

namespace cfb {

// Folds errno values into a few storage codes, the caller supplying the one for the rest, and
// separately loops over pread, which leaves the descriptor's file position alone; a failed read
// gets one fixed code, not a translated errno.
HRESULT hresultFromErrno(int error, HRESULT otherwise)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case ENAMETOOLONG:
    case ELOOP:
        return STG_E_INVALIDNAME;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    case EEXIST:
        return STG_E_FILEALREADYEXISTS;
    default:
        return otherwise;
    }
}

HRESULT readFullyAt(int fd, char* out, size_t count, quint64 offset)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, count, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file: count would never shrink, so looping on would not end.
        if (got <= 0)
            return STG_E_READFAULT;
        // After 1000 of 4096 bytes at offset 512, the next pass asks for 3096 at 1512.
        out += got;
        offset += quint64(got);
        count -= size_t(got);
    }
    return S_OK;
}

} // namespace cfb
