#include "document/core/documentfile.h"

#include "foundation/options.h"
#include "foundation/pathhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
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
    QList<QCheckBox*> boxes;
    const bool hasChecks = request.checks && !request.checks->isEmpty();
    const bool hasButtons = request.buttons && !request.buttons->isEmpty();
    if (hasChecks || hasButtons) {
        // Qt's own dialog has a layout to add the check boxes and buttons to; a native one has none.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            for (int i = 0; hasChecks && i < request.checks->size(); ++i) {
                const JobFileCheckState& check = request.checks->at(i);
                auto* box = new QCheckBox(check.text, &dialog);
                box->setProperty("controlId", check.id);
                box->setChecked(check.checked);
                grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
                boxes.append(box);
            }
            for (int i = 0; hasButtons && i < request.buttons->size(); ++i) {
                const JobFileButton& button = request.buttons->at(i);
                const int row = grid->rowCount();
                grid->addWidget(new QLabel(button.hint, &dialog), row, 0, 1, grid->columnCount() - 1);
                auto* push = new QPushButton(button.text, &dialog);
                push->setProperty("controlId", button.id);
                QObject::connect(push, &QPushButton::clicked, &dialog, [&dialog, run = button.run] { run(&dialog); });
                grid->addWidget(push, row, grid->columnCount() - 1);
            }
        }
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < boxes.size(); ++i)
        (*request.checks)[i].checked = boxes[i]->isChecked();
    if (!accepted)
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

// Runs the chooser with the dialog's check boxes and writes their states back to their
// options however the dialog ends.
bool ChooseWithChecks(JobFileRequest request, const CJobFileDialog& dialog, QStringList& chosen)
{
    QList<JobFileCheckState> states;
    for (const JobFileCheck& check : dialog.checks)
        states.append({check.id, check.text, check.remembered && *check.remembered});
    request.checks = &states;
    const bool accepted = Choose(request, chosen) && !chosen.isEmpty();
    for (int i = 0; i < states.size(); ++i) {
        if (dialog.checks[i].remembered)
            *dialog.checks[i].remembered = states[i].checked;
    }
    return accepted;
}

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
