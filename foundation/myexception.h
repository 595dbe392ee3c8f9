#pragma once

// The program's general exception, the error boxes and the standard handler chain with
// which every user-level operation turns a failure into one error box.

#include "platform/hresult.h"

#include <QString>

#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <utility>

class QByteArray;
class _com_error;
struct ComErrorInfo;

// An HRESULT and an 8-bit text (in the ANSI code page) shared between copies.
class CMyException : public std::exception {
public:
    CMyException(HRESULT code, const CStringW& text);
    CMyException(HRESULT code, const QString& text);
    CMyException(HRESULT code, const WCHAR* text);
    CMyException(HRESULT code, const char* text);
    CMyException(HRESULT code, const CStringA& text);
    CMyException(HRESULT code, const QByteArray& text);
    // The raise-site form: the system's message for the code (else the name, else "Error"),
    // a blank, the base name of the source file and the line in parentheses.
    CMyException(HRESULT code, const char* name, const char* sourceFile, int line);

    const char* what() const noexcept override;

    HRESULT code;

private:
    std::shared_ptr<const std::string> m_text;
};

// The composed text of the raise-site form, as 8-bit text.
std::string ComposeExceptionText(HRESULT code, const char* name, const char* sourceFile, int line);

// Raise sites. The name is the expression's text: THROW_HR(E_INVALIDARG) names the code,
// THROW_HR(hr) names "hr".
#define THROW_HR(hr) throw CMyException((hr), #hr, __FILE__, __LINE__)
#define THROW_MY(code, name) throw CMyException((code), (name), __FILE__, __LINE__)
#define CHECK_HR(expr)                                                                       \
    do {                                                                                     \
        const HRESULT checkedHr_ = (expr);                                                   \
        if (FAILED(checkedHr_))                                                              \
            throw CMyException(checkedHr_, "hr", __FILE__, __LINE__);                        \
    } while (false)
// A failed POSIX call, reported as the Win32 failure it stands for.
#define THROW_LAST_ERROR()                                                                   \
    throw CMyException(HResultFromErrno(errno), "HRESULT_FROM_WIN32(GetLastError())",        \
                       __FILE__, __LINE__)

// The error boxes: no owner, the application's title as caption, MB_ICONERROR |
// MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST, through the prompt service.
constexpr UINT ERROR_BOX_STYLE = 0x00052010;
// A failure with words of its own (ExplainedError) shows them, with its technical text in
// the box's "Details" part.
void ShowExceptionError(const std::exception& error);
void ShowComError(const _com_error& error);
void ShowUnexpectedError();
QString GetUnexpectedErrorText();

QString WideToQString(const WCHAR* units, int count);

// The standard handler chain; call it inside a catch (...) clause. CMyException and other
// standard exceptions go to ShowExceptionError, `_com_error` to ShowComError, anything
// else to ShowUnexpectedError.
void ReportCurrentException();

// Runs a user-level operation under the standard handler chain; false when it failed and
// was reported. Use it (or TRY_COMMAND { ... } CATCH_COMMAND) in slots and handlers.
template <class F>
bool RunCommand(F&& work)
{
    try {
        std::forward<F>(work)();
        return true;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

#define TRY_COMMAND try
#define CATCH_COMMAND                                                                        \
    catch (...)                                                                              \
    {                                                                                        \
        ReportCurrentException();                                                            \
    }

// Built inside a catch clause, it turns the exception being handled into a message and a
// code, or into the thread's error information for a caller that expects an HRESULT.
class CCaughtException {
public:
    CCaughtException();

    HRESULT GetMessage(CStringW& message) const;
    HRESULT GetQMessage(QString& message) const;
    HRESULT SetComErrorInfo() const;

private:
    enum class Kind { My, Standard, OutOfMemory, Com, Other };

    Kind m_kind = Kind::Other;
    HRESULT m_code = E_FAIL;
    QString m_message;
    std::shared_ptr<const ComErrorInfo> m_info;
};
