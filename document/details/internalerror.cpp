/*
 * Composes an internal-error report, appends it as a dated entry to a text file and then passes it
 * to the installed show hook or to the log. ReportInternalError drives the steps in that order,
 * since the message can say whether the details were saved only once the write has been tried. The
 * hooks are the shared state: a mutex guards them, and readers work on a copy, so no hook runs
 * while the lock is held.
 */
#include "document/details/internalerror.h"

#include "platform/ansi.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>

namespace {

const char kReportFileSuffix[] = " Internal Error.txt";
const char kSupportAddress[] = "support@orvalline.com";

std::mutex g_hooksMutex;
InternalErrorReportHooks g_hooks;

InternalErrorReportHooks CurrentHooks()
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    return g_hooks;
}

QString SourceFileName(const char* sourceFile)
{
    const QString path = QString::fromLocal8Bit(sourceFile ? sourceFile : "");
    // A search that finds nothing gives -1, so a bare file name is cut at 0 and stays whole, while
    // src/details/a.cpp becomes a.cpp. Both separators are searched because the path comes from
    // the compiler in the form of its platform.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// "--- yyyy/mm/dd hh:mm:ss --- Internal Error ---", then the details line; lines end in
// CR LF, as the report is read on Windows too.
bool AppendEntry(const QString& path, const QDateTime& when, const QString& details)
{
    QFile file(path);
    // Append keeps the earlier entries. Text mode is left out on purpose of the line ends: with
    // it, Windows would turn the LF of each CR LF into another CR LF.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QString entry = QStringLiteral("--- %1 --- Internal Error ---\r\n%2\r\n")
                              .arg(when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), details);
    const QByteArray bytes = ansi::fromUnicode(entry);
    if (file.write(bytes) != bytes.size())
        return false;
    // QFile buffers its writes, so a full disk may show only here; the result decides what the
    // user is told.
    return file.flush();
}

} // namespace

InternalErrorReportHooks SetInternalErrorReportHooks(const InternalErrorReportHooks& hooks)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    InternalErrorReportHooks previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

QString InternalErrorReportFileName()
{
    return ApplicationTitle() + QLatin1String(kReportFileSuffix);
}

QString InternalErrorMessage(const QString& reportFileName, bool saved)
{
    const QString where = QStringLiteral("`") + reportFileName + QStringLiteral("' on your Desktop.");
    QString text = QStringLiteral("Sorry! An internal error occurred saving this file.\n\n");
    if (saved) {
        text += QStringLiteral("The information below has been saved to ") + where
              + QStringLiteral(" Please email this to ") + QLatin1String(kSupportAddress)
              + QStringLiteral(" asap.");
    } else {
        text += QStringLiteral("The information below could not be saved to ") + where
              + QStringLiteral(" Please copy it and email it to ") + QLatin1String(kSupportAddress)
              + QStringLiteral(" asap.");
    }
    text += QStringLiteral("\n\nYou should do File - Save to try again as soon as possible.");
    return text;
}

QString InternalErrorReportFolder()
{
    const InternalErrorReportHooks hooks = CurrentHooks();
    if (!hooks.desktopFolder.isEmpty())
        return hooks.desktopFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void ShowInternalErrorReport(const QString& caption, const QString& message,
                             const QString& details, const QString& reportFileName)
{
    Q_UNUSED(reportFileName)
    const InternalErrorReportHooks hooks = CurrentHooks();
    if (hooks.show)
        hooks.show(caption, message, details);
    else
        LogInternalErrorReport(message, details);
}

void LogInternalErrorReport(const QString& message, const QString& details)
{
    qWarning("%s: %s", qUtf8Printable(message), qUtf8Printable(details));
}

void ReportInternalError(const char* sourceFile, unsigned line, const QString& text)
{
    const QString caption = ApplicationTitle();
    const QString fileName = InternalErrorReportFileName();
    const QString details = SourceFileName(sourceFile) + QLatin1Char('(') + QString::number(line)
                          + QStringLiteral("): ") + text;

    bool saved = false;
    const QString folder = InternalErrorReportFolder();
    // With an empty folder the path would be relative and the entry would land in the current
    // directory; here it counts as not saved.
    if (!folder.isEmpty()) {
        const InternalErrorReportHooks hooks = CurrentHooks();
        const QDateTime when = hooks.now ? hooks.now() : QDateTime::currentDateTime();
        saved = AppendEntry(QDir(folder).filePath(fileName), when, details);
    }
    ShowInternalErrorReport(caption, InternalErrorMessage(fileName, saved), details, fileName);
}
