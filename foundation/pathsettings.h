#pragma once

// The folders the program searches for images, graphics, backgrounds and designs, and the
// folders last used by some file dialogs: process-wide, kept in the profile section "Paths",
// loaded at start-up and saved at exit.

#include <QString>
#include <QStringList>

enum class SearchPathList { Images, Graphics, Backgrounds, Designs };
enum class LastUsedFolder { DesignFiles, DesignGraphics, ImageMasks, CD };

// The process's lists and folders, empty until loaded.
QStringList& SearchPaths(SearchPathList list);
QString& LastFolder(LastUsedFolder folder);

void LoadPathSettings();
void SavePathSettings();

// One list in a profile section: "Count" and the values "Path1" to "Path<Count>". Saving a
// shorter list deletes the numbers it no longer has.
void LoadPathList(QStringList& list, const QString& section);
void SavePathList(const QStringList& list, const QString& section);

// "<section>\<name>".
QString SubSection(const QString& section, const QString& name);

// The same folders in the same order, compared without case.
bool PathListsEqual(const QStringList& a, const QStringList& b);
