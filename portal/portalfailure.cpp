/*
 * Puts a failed exchange with the portal into words: a short statement with advice for the box,
 * and the technical text handed to WithPromptDetails as details. RunPortalCommand runs a command
 * and gives a CInternetException to DescribeTransportFailure. Answers that did arrive go to
 * DescribeStatus, DescribeUnreadable or DescribeOtherAnswer, depending on whether the status, the
 * parsing or the kind of document is the trouble. DescribeStatus and DescribeOtherAnswer take the
 * portal's own text from PortalAnswerText, which decides by media type and reduces a web page to
 * its words. No state is kept between calls.
 */
#include "portal/portalfailure.h"

#include "foundation/myexception.h"
#include "platform/httpclient.h"
#include "platform/prompt.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QUrl>

#include <iterator>

namespace portal {

namespace {

const QString kOptions = QStringLiteral("Options > Portal");
// The most of an unreadable answer kept in the details.
constexpr int kShownAnswerBytes = 300;

// Scheme, host and port: the address as the user typed it in the options.
QString PortalAddress(const QString& url)
{
    // An address in which no host is found cannot be cut down, so it is shown just as it was
    // given.
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    // Dropping the user info keeps a name and password written into the address out of the box.
    return parsed.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

QString StatusLine(const CPortalResponse& answer)
{
    // Only the first line of the error text is wanted; a text without a line break comes back
    // whole.
    return answer.GetErrorText().section(QLatin1Char('\n'), 0, 0);
}

// The portal's own text stands in the box up to this size; a longer one is under Details.
constexpr int kShownTextChars = 240;
constexpr int kShownTextLines = 4;
// The most of the portal's own text kept in the details.
constexpr int kDetailsTextChars = 4000;

// "text/plain; charset=utf-8" -> "text/plain".
QByteArray MediaType(const QByteArray& contentType)
{
    const int parameters = contentType.indexOf(';');
    // Lower case lets the comparisons in IsPage, PortalAnswerText and IsXmlAnswer use plain
    // lower-case literals.
    return (parameters < 0 ? contentType : contentType.left(parameters)).trimmed().toLower();
}

bool IsPage(const QByteArray& mediaType)
{
    return mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

// The body in the character set the content type names; UTF-8 when it names none.
QString DecodedBody(const CPortalResponse& answer)
{
    // The text ends at the first zero byte, so a terminator sent with the body does not reach the
    // box.
    const int nul = answer.body.indexOf('\0');
    const QByteArray bytes = nul < 0 ? answer.body : answer.body.left(nul);
    // Quotes round the name are optional: both charset=utf-8 and charset="utf-8" capture utf-8.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch named = charset.match(QString::fromLatin1(answer.contentType));
    // A character set that Qt does not know gives a null codec and falls back to UTF-8 too.
    QTextCodec* codec = named.hasMatch() ? QTextCodec::codecForName(named.captured(1).toLatin1()) : nullptr;
    return codec ? codec->toUnicode(bytes) : QString::fromUtf8(bytes);
}

// The words of a web page: scripts, styles and tags dropped, block ends as line breaks, the
// common entities resolved, blank lines and runs of spaces closed up.
QString PageWords(QString html)
{
    using RE = QRegularExpression;
    // The back reference makes a script end at its own closing tag, and the lazy match stops at
    // the first one. This has to run before the tag pattern, which would remove only the tags and
    // leave the script's code standing as words.
    static const RE hidden(QStringLiteral("<!--.*?-->|<(script|style)\\b.*?</\\1\\s*>"),
                           RE::CaseInsensitiveOption | RE::DotMatchesEverythingOption);
    // Also ahead of the tag pattern, which would swallow these tags without leaving a line break.
    static const RE blockEnd(QStringLiteral("<(br|/p|/div|/h[1-6]|/li|/tr|/title|/pre)\\b[^>]*>"),
                             RE::CaseInsensitiveOption);
    static const RE tag(QStringLiteral("<[^>]*>"));
    static const RE numeric(QStringLiteral("&#(x[0-9a-fA-F]+|[0-9]+);"));
    html.remove(hidden);
    html.replace(blockEnd, QStringLiteral("\n"));
    html.remove(tag);
    QString text;
    // Copies the text piece by piece and resolves each numeric reference on the way.
    // "A&#65;&#x42;" gives "A", then 65 as "A", then hexadecimal 42 as "B": "AAB".
    int at = 0;
    while (at < html.size()) {
        const QRegularExpressionMatch match = numeric.match(html, at);
        const int end = match.hasMatch() ? match.capturedStart() : html.size();
        text += html.mid(at, end - at);
        if (!match.hasMatch())
            break;
        const QString number = match.captured(1);
        bool ok = false;
        const uint code = number.startsWith(QLatin1Char('x')) ? number.mid(1).toUInt(&ok, 16) : number.toUInt(&ok);
        // Zero, numbers too large for a uint and those beyond the last Unicode code point add
        // nothing; the reference just disappears.
        if (ok && code > 0 && code <= 0x10FFFF)
            text += QString::fromUcs4(&code, 1);
        at = match.capturedEnd();
    }
    // The ampersand comes last so that an escaped entity is resolved once: "&amp;lt;" becomes
    // "&lt;" and not "<". All this follows the removal of tags, or a resolved "<" could be taken
    // for the start of one.
    static const struct {
        const char* entity;
        const char* character;
    } kEntities[] = {{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& entry : kEntities)
        text.replace(QLatin1String(entry.entity), QLatin1String(entry.character));
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString words = line.simplified();
        if (!words.isEmpty())
            lines.append(words);
    }
    return lines.join(QLatin1Char('\n'));
}

QString Bounded(const QString& text)
{
    return text.size() <= kDetailsTextChars ? text : text.left(kDetailsTextChars) + QStringLiteral(" ...");
}

} // namespace

QString DescribeTransportFailure(const QString& action, const CInternetException& error)
{
    // %1 the action, %2 the portal's address, %3 where the user sets it.
    static const struct {
        CInternetException::Kind kind;
        const char* text;
    } kWords[] = {
        {CInternetException::NotReached,
         "%1 failed: nothing answers at %2, the portal address in %3.\n\n"
         "Check that address and that this computer is online, then try again."},
        {CInternetException::Untrusted,
         "%1 failed: the server at %2 presented a certificate that is not trusted, so nothing was exchanged "
         "with it.\n\nCheck that the address in %3 names your portal; if it does, ask the portal's operator "
         "about its certificate."},
        {CInternetException::Stalled,
         "%1 failed: the portal at %2 stopped answering.\n\n"
         "Try again later; if it keeps happening, check the connection to the portal and the address in %3."},
        {CInternetException::Dropped,
         "%1 failed: the portal at %2 broke off the connection before its answer was complete.\n\n"
         "Try again; if it keeps happening, check the address in %3 or ask the portal's operator."},
        {CInternetException::Cancelled, "%1 was cancelled while waiting for the portal at %2.%3"},
        {CInternetException::Other,
         "%1 failed: the portal at %2 could not be reached.\n\n"
         "Check the address in %3 and the connection, then try again."},
    };
    // A kind without a row of its own gets the last row's words, so Other must stay at the end of
    // the table.
    const char* words = kWords[std::size(kWords) - 1].text;
    for (const auto& entry : kWords) {
        if (entry.kind == error.kind())
            words = entry.text;
    }
    // The text for a cancelled request gives no advice; its %3 stands at the very end and is
    // filled with nothing, so that one arg call fits every row.
    const QString options = error.kind() == CInternetException::Cancelled ? QString() : kOptions;
    const QString text = QString::fromLatin1(words).arg(action, PortalAddress(error.url()), options);
    QString details = QString::fromStdString(error.what());
    // The details show the full address with path and query, but again without user name and
    // password.
    if (!error.url().isEmpty())
        details += QStringLiteral("\n") + QUrl(error.url()).toString(QUrl::RemoveUserInfo);
    return WithPromptDetails(text, details);
}

QString StatusAdvice(quint32 status)
{
    if (status == 401 || status == 403)
        return QStringLiteral("The portal refused the account: check the account, user name and password in %1.")
            .arg(kOptions);
    if (status == 404)
        return QStringLiteral("The portal does not know what was asked for: check the address in %1, and that "
                              "the job has been uploaded.")
            .arg(kOptions);
    if (status >= 500)
        return QStringLiteral("The portal failed on its side: try again later, or tell the portal's operator.");
    // Reached by the remaining statuses, for example 400 or 409.
    return QStringLiteral("Check the address and the account in %1.").arg(kOptions);
}

QString PortalAnswerText(const CPortalResponse& answer)
{
    // Pages are tested first because application/xhtml+xml would also pass the "+xml" test below
    // and be shown with its markup. An answer without a type is tried as text; other types, such
    // as images, give an empty string.
    const QByteArray type = MediaType(answer.contentType);
    if (IsPage(type))
        return PageWords(DecodedBody(answer));
    if (type.isEmpty() || type.startsWith("text/") || type == "application/xml" || type == "application/json" ||
        type.endsWith("+xml") || type.endsWith("+json"))
        return DecodedBody(answer).trimmed();
    return QString();
}

QString DescribeStatus(const CPortalResponse& answer)
{
    QString text = StatusLine(answer);
    const QString own = PortalAnswerText(answer);
    // Four line breaks make five lines, so a text of four lines and 240 characters still stands in
    // the box, while a fifth line or a 241st character sends it to the details.
    const bool isLong = own.size() > kShownTextChars || own.count(QLatin1Char('\n')) >= kShownTextLines;
    if (isLong)
        text += QStringLiteral("\n\nThe portal's own explanation is under Details.");
    else if (!own.isEmpty())
        text += QStringLiteral("\n\n") + own;
    text += QStringLiteral("\n\n") + StatusAdvice(answer.status);
    return WithPromptDetails(text, isLong ? Bounded(own) : QString());
}

void ShowPortalStatusError(const QString& message, const CPortalResponse& answer, unsigned icon)
{
    AfxMessageBox(message + QStringLiteral("\n\n") + DescribeStatus(answer), MB_OK | icon);
}

QString DescribeUnreadable(const CPortalResponse& answer, const std::exception& error)
{
    const QString type = answer.contentType.isEmpty() ? QStringLiteral("no type")
                                                      : QString::fromLatin1(answer.contentType);
    const QString text =
        QStringLiteral("The portal answered (%1) with something the program cannot read: %2 bytes of %3.\n\n"
                       "Check that the address in %4 names the portal and not another web server.")
            .arg(StatusLine(answer))
            .arg(answer.body.size())
            .arg(type, kOptions);
    QString details = QString::fromStdString(error.what());
    // The start of the body is shown raw, markup included, since the parser's message often makes
    // sense only beside it.
    if (!answer.body.isEmpty())
        details += QStringLiteral("\n\n") + QString::fromUtf8(answer.body.left(kShownAnswerBytes));
    return WithPromptDetails(text, details);
}

QString DescribeUnreadableAnswer(const QString& message, const CPortalResponse& answer, const std::exception& error)
{
    return message + QStringLiteral("\n\n") + DescribeUnreadable(answer, error);
}

void ShowUnreadableAnswer(const QString& message, const CPortalResponse& answer, const std::exception& error)
{
    AfxMessageBox(DescribeUnreadableAnswer(message, answer, error), MB_OK | MB_ICONERROR);
}

bool IsXmlAnswer(const CPortalResponse& answer)
{
    // An XHTML page ends in "+xml" as well, but is refused here so that a notice for people is not
    // taken for data.
    const QByteArray type = MediaType(answer.contentType);
    return type.isEmpty() || type == "text/xml" || type == "application/xml" ||
           (type.endsWith("+xml") && !IsPage(type));
}

QString DescribeOtherAnswer(const CPortalResponse& answer, const QString& document, const QString& outcome)
{
    const QString type = answer.contentType.isEmpty() ? QStringLiteral("no type")
                                                      : QString::fromLatin1(answer.contentType);
    const QString text =
        QStringLiteral("The portal answered (%1) with %2 bytes of %3, not the %4: %5.\n\n"
                       "It may be down for maintenance: try again later. If it keeps happening, check that the "
                       "address in %6 names the portal and not another web server.")
            .arg(StatusLine(answer))
            .arg(answer.body.size())
            .arg(type, document, outcome, kOptions);
    // A type without readable text, or a page without words, leaves this empty; the first 300
    // bytes then show at least what arrived.
    QString own = PortalAnswerText(answer);
    if (own.isEmpty() && !answer.body.isEmpty())
        own = QString::fromUtf8(answer.body.left(kShownAnswerBytes));
    return WithPromptDetails(text, Bounded(own));
}

// Gives every exception thrown by work a box or the standard handler and turns it into false, so
// callers such as signal handlers need no try block of their own.
bool RunPortalCommand(const QString& action, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const CInternetException& error) {
        // Cancelling is the user's own choice and gets the information icon, yet the command still
        // counts as not done.
        const UINT icon = error.kind() == CInternetException::Cancelled ? MB_ICONINFORMATION : MB_ICONERROR;
        AfxMessageBox(DescribeTransportFailure(action, error), MB_OK | icon);
    } catch (const CPortalRequestError& error) {
        AfxMessageBox(QStringLiteral("%1 failed: %2.\n\nCheck the address in %3.")
                          .arg(action, QString::fromStdString(error.what()), kOptions),
                      MB_OK | MB_ICONERROR);
    } catch (...) {
        // Must be called inside the catch block, while the exception is still the current one.
        ReportCurrentException();
    }
    return false;
}

} // namespace portal
