#pragma once

// The job-file dialogs.
//
// Every job-file dialog goes through one chooser, which the program installs at start-up
// (a QFileDialog, document/ui/jobfiledialog.h) and tests replace to answer without a display. The dialogs start in the folder of the
// option `FilesPath` and remember the chosen folder there.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// "Orvalline Lumo Job Files  (*.wkz)|*.wkz|All Files (*.*)|*.*||": the filter of the job-file
// dialogs in its stored form, pairs of a description and a pattern.
QString GetJobFileFilter();
// The same as Qt's dialogs take it ("description (patterns);;...").
QString GetJobFileNameFilters();

// A check box under a job-file dialog. It starts from the remembered option and writes
// its state back to it when the dialog closes, by OK or by Cancel.
struct JobFileCheck {
    int id = 0;
    QString text;
    bool* remembered = nullptr;
};

// A check box as a chooser shows it; the chooser leaves `checked` as the user left it.
struct JobFileCheckState {
    int id = 0;
    QString text;
    bool checked = false;
};

// A button under a job-file dialog with its hint beside it; a press runs it over the dialog.
struct JobFileButton {
    int id = 0;
    QString text;
    QString hint;
    std::function<void(QWidget* owner)> run;
};

// A job-file dialog as made before it runs.
struct CJobFileDialog {
    bool save = false;
    QString defaultSuffix; // without the dot
    QString filter;        // in GetJobFileFilter's form
    QList<JobFileCheck> checks;
    QList<JobFileButton> buttons;
};

// A save dialog (save true) or an open dialog, with the default suffix "wkz".
CJobFileDialog MakeJobFileDialog(bool save);
// CFileExportToOpenDlg: the save dialog of an export, with the check boxes 4107 "Include
// &images", 4108 "Include &orders" and 4109 "Include o&ffer" of the options
// ExportToWKZIncludeImages, ExportToWKZIncludeOrders and ExportToWKZIncludeOffer.
CJobFileDialog MakeExportToJobFileDialog();
// CFileOpenForSQLDlg: the open dialog of a new job from a job file, with the check box 4075
// of the option JobIndependentFromFrom.
CJobFileDialog MakeOpenForNewJobDialog();

// What a chooser is asked to show.
struct JobFileRequest {
    QWidget* parent = nullptr;
    QString title;
    bool save = false;
    bool multiple = false; // an open dialog that may take several files
    QString folder;        // where it starts
    QString nameFilters;   // in Qt's form
    QString defaultSuffix;
    // The dialog's check boxes; the chooser sets their states (a request is passed as const,
    // so it points to them).
    QList<JobFileCheckState>* checks = nullptr;
    // The dialog's buttons; a chooser may press them while it runs.
    const QList<JobFileButton>* buttons = nullptr;
};
// Fills `chosen` with full paths and answers true, or answers false on Cancel.
using JobFileChooser = std::function<bool(const JobFileRequest& request, QStringList& chosen)>;
// Installs the chooser for the whole program; answers the previous. Running a dialog with
// none installed raises std::logic_error.
JobFileChooser SetJobFileChooser(JobFileChooser chooser);

// Runs the dialog titled `title` starting in "FilesPath". On OK the path is the chosen full
// path and "FilesPath" becomes its folder; false on Cancel.
bool RunJobFileDialog(QWidget* parent, const QString& title, bool save, QString& path,
                      const CJobFileDialog& dialog);
// An open dialog for several files: the chosen paths sorted by case-sensitive text.
bool RunJobFilesDialog(QWidget* parent, const QString& title, QStringList& paths,
                       const CJobFileDialog& dialog);

// The leading run of characters of the text that are not in `set` (TakeSpanExcluding) or
// that are (TakeSpanIncluding); the run is taken off the text, which keeps the rest.
QString TakeSpanExcluding(QString& text, const QString& set);
QString TakeSpanIncluding(QString& text, const QString& set);
