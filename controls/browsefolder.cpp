/*
 * Asks for a folder through Qt's file dialog; the form returning text passes a copy of the initial
 * folder to the other, which leaves it alone on cancel.
 */
#include "controls/browsefolder.h"

#include <QFileDialog>

QString BrowseForFolder(QWidget* owner, const QString& initialFolder, const QString& title)
{
    QString folder = initialFolder;
    BrowseForFolder(owner, folder, title);
    return folder;
}

bool BrowseForFolder(QWidget* owner, QString& folder, const QString& title)
{
    QFileDialog dialog(owner, title, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    // An empty choice counts as cancelling, so folder never becomes empty here.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    folder = chosen.first();
    return true;
}
