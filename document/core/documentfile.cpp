/*
 * Runs the open and save dialogs for job files through a replaceable chooser function, which has
 * to be installed with SetJobFileChooser before a dialog is run. A CJobFileDialog describes the
 * dialog; from it a request is built, the chooser fills in the paths, and the check-box states
 * flow back into the options they point to. An accepted dialog also stores the folder of the
 * chosen file in the options, where the next request starts.
 */
#include "document/core/documentfile.h"

#include "foundation/options.h"
#include "foundation/pathhelpers.h"

#include <algorithm>
#include <stdexcept>

namespace {

JobFileChooser& Chooser()
{
    static JobFileChooser chooser;
    return chooser;
}

bool Choose(const JobFileRequest& request, QStringList& chosen)
{
    // Taken by reference from the one static instance, so the chooser installed last is the one
    // that runs.
    const JobFileChooser& chooser = Chooser();
    // A dialog asked for where nobody installed a chooser is a fault of the program.
    if (!chooser)
        throw std::logic_error("no job-file chooser is installed");
    return chooser(request, chosen);
}

// Runs the chooser with the dialog's check boxes and writes their states back to their
// options however the dialog ends.
bool ChooseWithChecks(JobFileRequest request, const CJobFileDialog& dialog, QStringList& chosen)
{
    QList<JobFileCheckState> states;
    for (const JobFileCheck& check : dialog.checks)
        states.append({check.id, check.text, check.remembered && *check.remembered});
    // Points to a local list, so the chooser must not keep the pointer after it returns. It must
    // also keep the order of the entries, which are matched to dialog.checks by index.
    request.checks = &states;
    // Accepting without a file counts as cancelled, which lets the callers use chosen.first()
    // unchecked.
    const bool accepted = Choose(request, chosen) && !chosen.isEmpty();
    for (int i = 0; i < states.size(); ++i) {
        if (dialog.checks[i].remembered)
            *dialog.checks[i].remembered = states[i].checked;
    }
    return accepted;
}

// Cuts the longest matching start off text and returns it. With text "ab;cd" and set ";",
// TakeSpanExcluding returns "ab" and leaves ";cd", then TakeSpanIncluding returns ";" and leaves
// "cd".
QString TakeSpan(QString& text, const QString& set, bool inSet)
{
    int length = 0;
    while (length < text.size() && set.contains(text[length]) == inSet)
        ++length;
    const QString span = text.left(length);
    text.remove(0, length);
    return span;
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
    // Only the address is stored, so the dialog must outlive the request.
    request.buttons = &dialog.buttons;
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

CJobFileDialog MakeExportToJobFileDialog()
{
    COptions& options = GetOptions();
    CJobFileDialog dialog = MakeJobFileDialog(true);
    dialog.checks = {{4107, QStringLiteral("Include &images"), &options.ExportToWKZIncludeImages},
                     {4108, QStringLiteral("Include &orders"), &options.ExportToWKZIncludeOrders},
                     {4109, QStringLiteral("Include o&ffer"), &options.ExportToWKZIncludeOffer}};
    return dialog;
}

CJobFileDialog MakeOpenForNewJobDialog()
{
    CJobFileDialog dialog = MakeJobFileDialog(false);
    const QString independent =
        QStringLiteral("As independent job (Note: this will allocate new keys to subjects, folders etc.)");
    dialog.checks = {{4075, independent, &GetOptions().JobIndependentFromFrom}};
    return dialog;
}

// Returns the former chooser, so a caller can install its own for a while and put the old one
// back.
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
    if (!ChooseWithChecks(MakeRequest(parent, title, save, dialog), dialog, chosen))
        return false;
    // Reached only on acceptance; after a cancel, path and the stored folder keep their values.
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
    if (!ChooseWithChecks(request, dialog, chosen))
        return false;
    // Sorted so that the result does not depend on the order of selection: "b.wkz" and "a.wkz"
    // come back as "a.wkz", "b.wkz".
    std::sort(chosen.begin(), chosen.end());
    paths = chosen;
    GetOptions().FilesPath = GetPathFolder(chosen.first());
    return true;
}

QString TakeSpanExcluding(QString& text, const QString& set)
{
    return TakeSpan(text, set, false);
}

QString TakeSpanIncluding(QString& text, const QString& set)
{
    return TakeSpan(text, set, true);
}
