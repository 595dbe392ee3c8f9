#include "platform/hresult.h"

#include "support/printers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>


namespace {

struct MessageCase {
    std::uint32_t code;
    const char* text; // nullptr: no text
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << "0x" << std::hex << std::uppercase << c.code; }

class HResultMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(HResultMessageTest, GivesTheSystemsTextWithItsLineBreak)
{
    const MessageCase& c = GetParam();
    const QString message = HResultMessage(MakeHResult(c.code));
    if (c.text)
        EXPECT_EQ(message, QString::fromLatin1(c.text) + QStringLiteral("\r\n"));
    else
        EXPECT_TRUE(message.isEmpty()) << qPrintable(message);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, HResultMessageTest,
    ::testing::Values(
        MessageCase{0x80004005u, "Unspecified error"},
        MessageCase{0x80070057u, "The parameter is incorrect."},
        MessageCase{0x8007000Eu, "Not enough memory resources are available to complete this operation."},
        MessageCase{0x80004003u, "Invalid pointer"},
        MessageCase{0x8000FFFFu, "Catastrophic failure"},
        MessageCase{0x80004001u, "Not implemented"},
        MessageCase{0x80004002u, "No such interface supported"},
        MessageCase{0x80004004u, "Operation aborted"},
        MessageCase{0x80070006u, "The handle is invalid."},
        MessageCase{0x80070005u, "Access is denied."},
        MessageCase{0x800706F8u, "The supplied user buffer is not valid for the requested operation."},
        MessageCase{0x800706F7u, "The stub received bad data."},
        MessageCase{0x8007007Au, "The data area passed to a system call is too small."},
        MessageCase{0x800300FDu, "An unexpected error occurred."},
        MessageCase{0x80030002u, "%1 could not be found."},
        MessageCase{0x800300FBu, "The file %1 is not a valid compound file."},
        MessageCase{0x80030109u, "The docfile has been corrupted."},
        MessageCase{0x80020005u, "Type mismatch."},
        MessageCase{0x8002000Au, "Out of present range."},
        MessageCase{0x80070002u, "The system cannot find the file specified."},
        MessageCase{0x80070020u, "The process cannot access the file because it is being used by another process."},
        MessageCase{0x80070070u, "There is not enough space on the disk."},
        MessageCase{0x80070050u, "The file exists."},
        MessageCase{0x8007007Bu, "The filename, directory name, or volume label syntax is incorrect."},
        MessageCase{0x8007000Du, "The data is invalid."},
        MessageCase{0x80070026u, "Reached the end of the file."},
        MessageCase{0x800707E0u, "The specified color profile was not found."},
        // A bare Win32 error number reads from the same table.
        MessageCase{2u, "The system cannot find the file specified."},
        MessageCase{0u, "The operation completed successfully."},
        // Interface-specific codes from 0x200 up never have a text, known or not.
        MessageCase{0x80040200u, nullptr},
        MessageCase{0x80040201u, nullptr},
        MessageCase{0x80040212u, nullptr},
        MessageCase{0x80040154u, "Class not registered"},
        MessageCase{0x80040150u, nullptr},
        MessageCase{0x8123ABCDu, nullptr},
        MessageCase{0x8007FFFFu, nullptr}),
    testsupport::PrintedName());

struct ErrnoCase {
    int error;
    long win32;
};

void PrintTo(const ErrnoCase& c, std::ostream* out) { *out << strerrorname_np(c.error); }

class HResultFromErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(HResultFromErrnoTest, MapsToTheMatchingWin32Failure)
{
    EXPECT_EQ(HResultFromErrno(GetParam().error), HRESULT_FROM_WIN32(GetParam().win32));
    EXPECT_FALSE(HResultMessage(HResultFromErrno(GetParam().error)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Errors, HResultFromErrnoTest,
                         ::testing::Values(ErrnoCase{ENOENT, 2}, ErrnoCase{ENOTDIR, 3},
                                           ErrnoCase{EACCES, 5}, ErrnoCase{EPERM, 5},
                                           ErrnoCase{ENOMEM, 8}, ErrnoCase{EEXIST, 80},
                                           ErrnoCase{EINVAL, 87}, ErrnoCase{ENOSPC, 112},
                                           ErrnoCase{ENAMETOOLONG, 206}, ErrnoCase{EROFS, 19},
                                           ErrnoCase{ENOTEMPTY, 145}, ErrnoCase{EIO, 1117}),
                         testsupport::PrintedName());

TEST(HResultFromErrno, AnErrorWithoutWin32CounterpartIsStillAFailure)
{
    EXPECT_EQ(HResultFromErrno(0), E_FAIL);
    EXPECT_EQ(HResultFromErrno(EPROTO), E_FAIL);
    EXPECT_TRUE(FAILED(HResultFromErrno(0)));
}

} // namespace
