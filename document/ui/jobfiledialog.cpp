/*
 * Runs one modal file dialog configured from the request, for saving or for opening one or several
 * files. Check boxes and buttons are appended as new rows to the dialog's own grid. When it ends,
 * the box states go back into the request, and the paths are handed out only on acceptance.
 */
#include "document/ui/jobfiledialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

bool ChooseJobFileWithDialog(const JobFileRequest& request, QStringList& chosen)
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
                // The row count is read anew for each box, because every added widget makes the
                // grid one row longer.
                grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
                boxes.append(box);
            }
            for (int i = 0; hasButtons && i < request.buttons->size(); ++i) {
                const JobFileButton& button = request.buttons->at(i);
                // Kept in a variable, since adding the hint raises the row count and the button
                // belongs beside it.
                const int row = grid->rowCount();
                grid->addWidget(new QLabel(button.hint, &dialog), row, 0, 1, grid->columnCount() - 1);
                auto* push = new QPushButton(button.text, &dialog);
                push->setProperty("controlId", button.id);
                // The action is copied into the connection and gets the open dialog as its
                // argument.
                QObject::connect(push, &QPushButton::clicked, &dialog, [&dialog, run = button.run] { run(&dialog); });
                grid->addWidget(push, row, grid->columnCount() - 1);
            }
        }
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // States are written back even after a cancel. Without check boxes the loop does not run, so a
    // null list is not touched.
    for (int i = 0; i < boxes.size(); ++i)
        (*request.checks)[i].checked = boxes[i]->isChecked();
    if (!accepted)
        return false;
    chosen = dialog.selectedFiles();
    return !chosen.isEmpty();
}
