#pragma once

#include <QString>

class QWidget;

// The folder picker. Gives the chosen folder, or the initial folder when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& initialFolder, const QString& title);
// The same; stores the choice in the text and gives true, or gives false leaving the text.
bool BrowseForFolder(QWidget* owner, QString& folder, const QString& title);
