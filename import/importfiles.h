#pragma once

// The files the import from disk lists: their numbers, the order they are added in, and
// the ways of finding them (a folder tree, a file-name pattern).

#include <QString>
#include <QStringList>

#include <vector>

// The number of the first run of decimal digits in the name; 0 for a name without one.
int FileNumberOfName(const QString& name);
// The number that begins at `position` in the name, read like the C library's atoi; 0
// when none does.
int NumberAt(const QString& name, int position);

// One file to add: its folder (with a trailing separator), its name and its number.
struct ListedFile {
    QString folder;
    QString name;
    int number = 0;

    QString Path() const { return folder + name; }
};

// Numeric order (0): by number, then by name; alphabetic (1): by name. Folders first in
// both. Names and folders collate as every list the user reads does (CollateNoCase).
void SortListedFiles(std::vector<ListedFile>& files, int order);

// Every file of the folder tree, depth first. Links to folders are not followed: a link
// could lead the walk out of the tree or round in a circle.
std::vector<ListedFile> ListFolderTree(const QString& folder);

// The files of `folder` matching prefix*suffix.extension, without folders and hidden
// files, numbered from behind the prefix when numbered, kept when within the bounds (0:
// open).
std::vector<ListedFile> ListPatternFiles(const QString& folder, const QString& prefix, const QString& suffix,
                                         const QString& extension, bool numbered, int lowerBound, int upperBound);
