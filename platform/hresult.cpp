#include "platform/hresult.h"

#include <cerrno>

namespace {

struct MessageEntry {
    std::uint32_t code;
    const char* text;
};

// Win32 error numbers, looked up for HRESULT_FROM_WIN32 codes and for bare error numbers
// alike, as the system's message table answers both. English texts as the system gives
// them; the final line break is added when a text is handed out.
constexpr MessageEntry win32Messages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {RPC_X_BAD_STUB_DATA, "The stub received bad data."},
    {ERROR_INVALID_USER_BUFFER, "The supplied user buffer is not valid for the requested operation."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    {ERROR_PROFILE_NOT_FOUND, "The specified color profile was not found."},
};

// Codes of the other facilities. Texts with "%1" keep the insert, as the system's table
// does when inserts are ignored.
constexpr MessageEntry hresultMessages[] = {
    {0x8000FFFFu, "Catastrophic failure"},
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},

    {0x80020001u, "Unknown interface."},
    {0x80020003u, "Member not found."},
    {0x80020004u, "Parameter not found."},
    {0x80020005u, "Type mismatch."},
    {0x80020006u, "Unknown name."},
    {0x80020007u, "No named arguments."},
    {0x80020008u, "Bad variable type."},
    {0x80020009u, "Exception occurred."},
    {0x8002000Au, "Out of present range."},
    {0x8002000Bu, "Invalid index."},
    {0x8002000Cu, "Unknown language."},
    {0x8002000Du, "Memory is locked."},
    {0x8002000Eu, "Invalid number of parameters."},
    {0x8002000Fu, "Parameter not optional."},
    {0x80020012u, "Division by zero."},

    {0x80030001u, "Unable to perform requested operation."},
    {0x80030002u, "%1 could not be found."},
    {0x80030003u, "The path %1 could not be found."},
    {0x80030004u, "There are insufficient resources to open another file."},
    {0x80030005u, "Access Denied."},
    {0x80030006u, "Attempted an operation on an invalid object."},
    {0x80030008u, "There is insufficient memory available to complete operation."},
    {0x80030009u, "Invalid pointer error."},
    {0x80030012u, "There are no more entries to return."},
    {0x80030013u, "Disk is write-protected."},
    {0x80030019u, "An error occurred during a seek operation."},
    {0x8003001Du, "A disk error occurred during a write operation."},
    {0x8003001Eu, "A disk error occurred during a read operation."},
    {0x80030020u, "A share violation has occurred."},
    {0x80030021u, "A lock violation has occurred."},
    {0x80030050u, "%1 already exists."},
    {0x80030057u, "Invalid parameter error."},
    {0x80030070u, "There is insufficient disk space to complete operation."},
    {0x800300FBu, "The file %1 is not a valid compound file."},
    {0x800300FCu, "The name %1 is not valid."},
    {0x800300FDu, "An unexpected error occurred."},
    {0x800300FEu, "That function is not implemented."},
    {0x800300FFu, "Invalid flag error."},
    {0x80030100u, "Attempted to use an object that is busy."},
    {0x80030101u, "The storage has been changed since the last commit."},
    {0x80030102u, "Attempted to use an object that has ceased to exist."},
    {0x80030103u, "Can't save."},
    {0x80030104u, "The compound file %1 was produced with an incompatible version of storage."},
    {0x80030105u, "The compound file %1 was produced with a newer version of storage."},
    {0x80030109u, "The docfile has been corrupted."},

    {0x80040154u, "Class not registered"},
    {0x800401F0u, "CoInitialize has not been called."},
};

template <std::size_t N>
const char* find(const MessageEntry (&table)[N], std::uint32_t code)
{
    for (const MessageEntry& entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

struct ErrnoEntry {
    int error;
    long win32;
};

constexpr ErrnoEntry errnoToWin32[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {ERANGE, ERROR_INSUFFICIENT_BUFFER},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {EFAULT, ERROR_NOACCESS},
    {EIO, ERROR_IO_DEVICE},
    {ECANCELED, ERROR_CANCELLED},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
};

} // namespace

QString HResultMessage(HRESULT hr)
{
    if (IsItfCodeFrom200(hr))
        return QString();
    const auto code = static_cast<std::uint32_t>(hr);
    const char* text = nullptr;
    if ((code & 0xFFFF0000u) == 0x80070000u)
        text = find(win32Messages, code & 0xFFFFu);
    else if (code <= 0xFFFFu)
        text = find(win32Messages, code);
    else
        text = find(hresultMessages, code);
    return text ? QString::fromLatin1(text) + QStringLiteral("\r\n") : QString();
}

HRESULT HResultFromErrno(int error)
{
    for (const ErrnoEntry& entry : errnoToWin32)
        if (entry.error == error)
            return HRESULT_FROM_WIN32(entry.win32);
    return E_FAIL;
}
