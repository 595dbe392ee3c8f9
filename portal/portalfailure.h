#pragma once

// What the user is told when talking to the portal fails: which action failed, what came
// back from the portal's address (no answer, an untrusted certificate, a status, an answer
// that is not the document asked for) and what to check. The HTTP library's and the XML
// parser's own texts go to the box's details.

#include <QString>

#include <exception>
#include <functional>

class CInternetException;
struct CPortalResponse;

namespace portal {

// The words for a request that brought no answer; action names what was being done
// ("Downloading the online orders").
QString DescribeTransportFailure(const QString& action, const CInternetException& error);

// What to check after an answer of the status.
QString StatusAdvice(quint32 status);
// The text the portal wrote into its answer as the user reads it: a page's words without its
// markup; empty for an answer that holds no text.
QString PortalAnswerText(const CPortalResponse& answer);
// The answer's status line, the portal's own text (in the details when it is long) and
// what to check.
QString DescribeStatus(const CPortalResponse& answer);
// The message, the portal's error text (status line and its own explanation) and what to
// check, in a box of the icon.
void ShowPortalStatusError(const QString& message, const CPortalResponse& answer, unsigned icon);

// The words for an answer that is not the document the program asked for: what came and
// what to check, with the parser's text as details; the second with the message before them.
QString DescribeUnreadable(const CPortalResponse& answer, const std::exception& error);
QString DescribeUnreadableAnswer(const QString& message, const CPortalResponse& answer, const std::exception& error);
void ShowUnreadableAnswer(const QString& message, const CPortalResponse& answer, const std::exception& error);

// Whether the answer says it is XML; an answer that names no type may still be.
bool IsXmlAnswer(const CPortalResponse& answer);
// The words for a successful answer that is not the document asked for (a web page such as
// a maintenance notice, or a document of another kind): what came instead of `document`,
// `outcome` ("no orders were downloaded") and what to do, with the answer's text as details.
QString DescribeOtherAnswer(const CPortalResponse& answer, const QString& document, const QString& outcome);

// Runs a portal command: a request that brought no answer, or one that was never made, is
// said in words with the action; any other failure goes to the standard handler chain.
// False when the command failed.
bool RunPortalCommand(const QString& action, const std::function<void()>& work);

} // namespace portal
