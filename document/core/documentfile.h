#pragma once

// The job-file dialogs.
//
// Every job-file dialog goes through one chooser, which tests replace to answer without a
// display; the program's chooser is a QFileDialog. The dialogs start in the folder of the
// option `FilesPath` and remember the chosen folder there.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// "Orvalline Lumo Job Files  (*.wkz)|*.wkz|All Files (*.*)|*.*||": the filter of the job-file
// dialogs in its stored form, pairs of a description and a pattern.
QString GetJobFileFilter();
// The same as Qt's dialogs take it ("description (patterns);;...").
QString GetJobFileNameFilters();

// A job-file dialog as made before it runs.
struct CJobFileDialog {
    bool save = false;
    QString defaultSuffix; // without the dot
    QString filter;        // in GetJobFileFilter's form
};

// A save dialog (save true) or an open dialog, with the default suffix "wkz".
CJobFileDialog MakeJobFileDialog(bool save);

// What a chooser is asked to show.
struct JobFileRequest {
    QWidget* parent = nullptr;
    QString title;
    bool save = false;
    bool multiple = false; // an open dialog that may take several files
    QString folder;        // where it starts
    QString nameFilters;   // in Qt's form
    QString defaultSuffix;
};
// Fills `chosen` with full paths and answers true, or answers false on Cancel.
using JobFileChooser = std::function<bool(const JobFileRequest& request, QStringList& chosen)>;
// Installs the chooser for the whole program (none: the program's own); answers the previous.
JobFileChooser SetJobFileChooser(JobFileChooser chooser);

// Runs the dialog titled `title` starting in "FilesPath". On OK the path is the chosen full
// path and "FilesPath" becomes its folder; false on Cancel.
bool RunJobFileDialog(QWidget* parent, const QString& title, bool save, QString& path,
                      const CJobFileDialog& dialog);
// An open dialog for several files: the chosen paths sorted by case-sensitive text.
bool RunJobFilesDialog(QWidget* parent, const QString& title, QStringList& paths,
                       const CJobFileDialog& dialog);
