#include "foundation/myexception.h"

#include "foundation/comerror.h"
#include "foundation/explainederror.h"
#include "foundation/toldelsewhere.h"
#include "platform/ansi.h"
#include "platform/prompt.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstring>
#include <new>

namespace {

std::shared_ptr<const std::string> share(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

std::string toAnsi(const QString& text)
{
    return ansi::toStd(text);
}

// Windows paths end at the last backslash, ours at the last slash.
const char* baseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    return base;
}

QString fromAnsi(const char* text)
{
    return text ? ansi::toUnicode(text, int(std::strlen(text))) : QString();
}

// The words of a failure that has them; empty for one whose text is its message.
QString WordsOf(const std::exception& error)
{
    const auto* explained = dynamic_cast<const ExplainedError*>(&error);
    return explained ? explained->UserText() : QString();
}

// The text shown; a source file and line it held go to the log.
QString shownText(const QString& text)
{
    const QString shown = UserErrorText(text);
    if (shown != text)
        qWarning("%s", qUtf8Printable(text));
    return shown;
}

} // namespace

ExplainedError::~ExplainedError() = default;

CMyException::CMyException(HRESULT code, const CStringW& text)
    : code(code)
    , m_text(share(toAnsi(QString::fromUtf16(text.data(), int(text.size())))))
{
}

CMyException::CMyException(HRESULT code, const QString& text)
    : code(code)
    , m_text(share(toAnsi(text)))
{
}

CMyException::CMyException(HRESULT code, const WCHAR* text)
    : code(code)
    , m_text(share(toAnsi(text ? QString::fromUtf16(text) : QString())))
{
}

CMyException::CMyException(HRESULT code, const char* text)
    : code(code)
    , m_text(share(text ? std::string(text) : std::string()))
{
}

CMyException::CMyException(HRESULT code, const CStringA& text)
    : code(code)
    , m_text(share(text))
{
}

CMyException::CMyException(HRESULT code, const QByteArray& text)
    : code(code)
    , m_text(share(std::string(text.constData(), std::size_t(text.size()))))
{
}

CMyException::CMyException(HRESULT code, const char* name, const char* sourceFile, int line)
    : code(code)
    , m_text(share(ComposeExceptionText(code, name, sourceFile, line)))
{
}

const char* CMyException::what() const noexcept
{
    return m_text->c_str();
}

std::string ComposeExceptionText(HRESULT code, const char* name, const char* sourceFile, int line)
{
    std::string text = name ? name : "";
    if (!IsItfCodeFrom200(code)) {
        QString message = HResultMessage(code);
        while (message.endsWith(QLatin1Char('\n')) || message.endsWith(QLatin1Char('\r')))
            message.chop(1);
        if (!message.isEmpty())
            text = toAnsi(message);
    }
    if (text.empty())
        text = "Error";
    text += ' ';
    text += baseName(sourceFile ? sourceFile : "");
    text += '(';
    text += std::to_string(line);
    text += ')';
    return text;
}

QString UserErrorText(const QString& text)
{
    // A source file's base name and a line in parentheses, with the blank before it and a
    // colon after it, as raise sites and assertion texts write them.
    static const QRegularExpression site(
        QStringLiteral("[ \\t]*[\\w.+-]+\\.(?:cpp|cxx|cc|c|hpp|h)\\(\\d+\\):?"));
    if (!text.contains(site))
        return text;
    QString shown = text;
    shown.remove(site);
    return shown.trimmed();
}

QString GetUnexpectedErrorText()
{
    const QString text = HResultMessage(STG_E_UNKNOWN).left(512);
    return text.isEmpty() ? QStringLiteral("An unexpected error occurred") : text;
}

namespace {

QString& LastOnceKey()
{
    static QString key;
    return key;
}

} // namespace

void TellOnceElsewhere(const QString& onceKey)
{
    if (!onceKey.isEmpty())
        LastOnceKey() = onceKey;
}

void ShowExceptionError(const std::exception& error)
{
    const QString words = WordsOf(error);
    QString& lastOnceKey = LastOnceKey();
    const auto* explained = dynamic_cast<const ExplainedError*>(&error);
    const QString onceKey = explained ? explained->OnceKey() : QString();
    if (!onceKey.isEmpty()) {
        if (onceKey == lastOnceKey) {
            qWarning("%s", qUtf8Printable(QString::fromUtf8(error.what())));
            return;
        }
        lastOnceKey = onceKey;
    }
    if (!words.isEmpty()) {
        // Servers speak UTF-8, as the texts of their failures do.
        PromptMessageBoxWithDetails(words, QString::fromUtf8(error.what()), ApplicationTitle(), ERROR_BOX_STYLE);
        return;
    }
    QString text = shownText(fromAnsi(error.what()));
    if (text.isEmpty())
        text = GetUnexpectedErrorText();
    PromptMessageBox(text, ApplicationTitle(), ERROR_BOX_STYLE);
}

void ShowComError(const _com_error& error)
{
    auto texts = GetComErrorTexts(error);
    texts.second = shownText(texts.second);
    if (texts.second.isEmpty())
        texts.second = GetUnexpectedErrorText();
    if (texts.first.isEmpty())
        texts.first = ApplicationTitle();
    PromptMessageBox(texts.second, texts.first, ERROR_BOX_STYLE);
}

void ShowUnexpectedError()
{
    PromptMessageBox(GetUnexpectedErrorText(), ApplicationTitle(), ERROR_BOX_STYLE);
}

QString WideToQString(const WCHAR* units, int count)
{
    return QString::fromUtf16(units, count);
}

void ReportCurrentException()
{
    if (!std::current_exception()) {
        ShowUnexpectedError();
        return;
    }
    try {
        throw;
    } catch (const CMyException& e) {
        ShowExceptionError(e);
    } catch (const std::exception& e) {
        ShowExceptionError(e);
    } catch (const _com_error& e) {
        ShowComError(e);
    } catch (...) {
        ShowUnexpectedError();
    }
}

CCaughtException::CCaughtException()
{
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        m_message = GetUnexpectedErrorText();
        return;
    }
    try {
        std::rethrow_exception(current);
    } catch (const CMyException& e) {
        m_kind = Kind::My;
        m_code = e.code;
        m_message = fromAnsi(e.what());
    } catch (const std::bad_alloc& e) {
        m_kind = Kind::OutOfMemory;
        m_message = fromAnsi(e.what());
    } catch (const std::exception& e) {
        m_kind = Kind::Standard;
        m_message = fromAnsi(e.what());
    } catch (const _com_error& e) {
        m_kind = Kind::Com;
        m_code = e.Error();
        m_info = e.ErrorInfo();
        m_message = GetComErrorTexts(e).second;
    } catch (...) {
        m_kind = Kind::Other;
    }
    // The message reaches the user, also through a caller's error information.
    m_message = shownText(m_message);
    if (m_message.isEmpty())
        m_message = GetUnexpectedErrorText();
}

HRESULT CCaughtException::GetMessage(CStringW& message) const
{
    message.assign(reinterpret_cast<const char16_t*>(m_message.utf16()), std::size_t(m_message.size()));
    return m_code;
}

HRESULT CCaughtException::GetQMessage(QString& message) const
{
    message = m_message;
    return m_code;
}

HRESULT CCaughtException::SetComErrorInfo() const
{
    switch (m_kind) {
    case Kind::My:
        return SetErrorInfoDescription(m_code, m_message);
    case Kind::OutOfMemory:
        SetErrorInfo(nullptr);
        return E_OUTOFMEMORY;
    case Kind::Standard:
        SetErrorInfo(nullptr);
        return SetErrorInfoDescription(E_FAIL, m_message);
    case Kind::Com:
        SetErrorInfo(m_info);
        return m_code;
    case Kind::Other:
        break;
    }
    SetErrorInfo(nullptr);
    return E_FAIL;
}
