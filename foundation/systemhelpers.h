#pragma once

// The random functions the program draws keys and choices from, the user and computer
// names that stamp new records, and the system's message texts.

#include "platform/wintypes.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string>

class QByteArray;

// Once per process: seeds the C runtime's generator with the time. Start-up calls it.
void InitRandom();
// Bytes from the current random source (platform/random.h).
void FillRandom(void* buffer, std::size_t length);
// 0 to n (both included), or 1 to n when fromOne is set.
int RandomInt(int n, bool fromOne = false);
// RandomInt's answer when the random source gives these four bytes: for callers that draw
// many at once.
int RandomIntOf(std::int32_t drawn, int n, bool fromOne = false);

// The host name; empty when it cannot be had.
QString GetComputerName();
// The login name ($USER, else $LOGNAME, else the account of the process); empty when none.
QString GetUserName();
// User name, "@", computer name: the creator stamp of new records.
QString GetUserAtComputer();

// The system's message text for a Win32 error number or an HRESULT, without its final line
// break. "%1" to "%99" take the arguments, and "%%" is one "%", only when arguments are
// given. Raises CMyException when there is no text for the number.
QString FormatSystemMessage(DWORD number, const QStringList& args = QStringList());
// The same as 8-bit text in the ANSI code page; false and an empty text instead of raising.
bool FormatSystemMessageA(QByteArray& text, DWORD number, const QStringList& args = QStringList());

// The raise-site text of CMyException (myexception.h) for a failed call about a named file
// or storage element: the system's message takes the name for its insert.
std::string ComposeNamedExceptionText(HRESULT code, const QString& name, const char* sourceFile, int line);
// CHECK_HR for a call about a named file or storage element ("%1 could not be found.").
#define CHECK_HR_NAMED(expr, name)                                                                     \
    do {                                                                                               \
        const HRESULT checkedHr_ = (expr);                                                             \
        if (FAILED(checkedHr_))                                                                        \
            throw CMyException(checkedHr_, ComposeNamedExceptionText(checkedHr_, (name), __FILE__, __LINE__)); \
    } while (false)
