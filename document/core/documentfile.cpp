#include "document/core/documentfile.h"

#include "foundation/options.h"
#include "foundation/pathhelpers.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>

namespace {

bool ChooseWithFileDialog(const JobFileRequest& request, QStringList& chosen)
{
    QFileDialog dialog(request.parent ? request.parent : QApplication::activeWindow(), request.title,
                       request.folder, request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.selectedFiles();
    return !chosen.isEmpty();
}

JobFileChooser& Chooser()
{
    static JobFileChooser chooser;
    return chooser;
}

bool Choose(const JobFileRequest& request, QStringList& chosen)
{
    const JobFileChooser& chooser = Chooser();
    return chooser ? chooser(request, chosen) : ChooseWithFileDialog(request, chosen);
}

JobFileRequest MakeRequest(QWidget* parent, const QString& title, bool save, const CJobFileDialog& dialog)
{
    JobFileRequest request;
    request.parent = parent;
    request.title = title;
    request.save = save;
    request.folder = GetOptions().FilesPath;
    request.nameFilters = GetJobFileNameFilters();
    request.defaultSuffix = dialog.defaultSuffix;
    return request;
}

} // namespace

QString GetJobFileFilter()
{
    return QStringLiteral("Orvalline Lumo Job Files") + QStringLiteral("  (*.wkz)|*.wkz|") +
           QStringLiteral("All Files") + QStringLiteral(" (*.*)|*.*||");
}

QString GetJobFileNameFilters()
{
    // Qt's "*" stands where the stored filter says "*.*", which would miss names without a dot.
    return QStringLiteral("Orvalline Lumo Job Files  (*.wkz);;All Files (*)");
}

CJobFileDialog MakeJobFileDialog(bool save)
{
    CJobFileDialog dialog;
    dialog.save = save;
    dialog.defaultSuffix = QStringLiteral("wkz");
    dialog.filter = GetJobFileFilter();
    return dialog;
}

JobFileChooser SetJobFileChooser(JobFileChooser chooser)
{
    JobFileChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

bool RunJobFileDialog(QWidget* parent, const QString& title, bool save, QString& path,
                      const CJobFileDialog& dialog)
{
    QStringList chosen;
    if (!Choose(MakeRequest(parent, title, save, dialog), chosen) || chosen.isEmpty())
        return false;
    path = chosen.first();
    GetOptions().FilesPath = GetPathFolder(path);
    return true;
}

bool RunJobFilesDialog(QWidget* parent, const QString& title, QStringList& paths,
                       const CJobFileDialog& dialog)
{
    JobFileRequest request = MakeRequest(parent, title, false, dialog);
    request.multiple = true;
    QStringList chosen;
    if (!Choose(request, chosen) || chosen.isEmpty())
        return false;
    std::sort(chosen.begin(), chosen.end());
    paths = chosen;
    GetOptions().FilesPath = GetPathFolder(chosen.first());
    return true;
}
