#pragma once

// The internal-error report: when saving finds the program's own data inconsistent, a
// dated entry goes to a text file on the user's desktop and a dialog tells the user.
// Nothing here raises; saving goes on.

#include <QDateTime>
#include <QString>

#include <functional>

// Appends the entry and shows the dialog; returns when the user closes it.
void ReportInternalError(const char* sourceFile, unsigned line, const QString& text);
#define REPORT_INTERNAL_ERROR(text) ReportInternalError(__FILE__, __LINE__, (text))

// Shows the report through the show hook; without one it goes to the log.
void ShowInternalErrorReport(const QString& caption, const QString& message,
                             const QString& details, const QString& reportFileName);
// Writes the report to the log, where it goes when no dialog can show it.
void LogInternalErrorReport(const QString& message, const QString& details);

// The report file's name: the application's name and " Internal Error.txt".
QString InternalErrorReportFileName();
// The text shown to the user; it says the details were saved only when they were.
QString InternalErrorMessage(const QString& reportFileName, bool saved);
// The folder the report goes to: the hook's folder, else the user's desktop folder; empty
// when there is none.
QString InternalErrorReportFolder();

// Where the report goes, when it is written and how it is shown. The program installs its
// report dialog as the shower at start-up (document/ui); tests replace all three. An empty
// folder means the desktop folder, a null clock the current local time, a null shower the
// log.
struct InternalErrorReportHooks {
    QString desktopFolder;
    std::function<QDateTime()> now;
    std::function<void(const QString& caption, const QString& message, const QString& details)> show;
};
// Installs the hooks and gives the ones they replace.
InternalErrorReportHooks SetInternalErrorReportHooks(const InternalErrorReportHooks& hooks);
