#pragma once

// Path texts, folder chains, temporary file names, file enumeration by a mask and the folder
// picker. Path texts count "/", "\" and ":" as separators (unless a function names fewer), so
// paths written on Windows and on Linux split alike; where a helper adds a separator it adds
// "/", which both read. A leading "/" makes a path absolute, as a drive or a UNC start does.

#include "platform/wintypes.h"

#include <QString>
#include <QStringList>


// The text after the last separator; the last character is never taken as the separator,
// so "C:\dir\" gives "dir\".
QString GetPathFileName(const QString& path);
// The file name without folder and extension (the last "." of the whole text, not at 0).
QString GetPathFileTitle(const QString& path);
// The text after the last "." of the file name, without the "."; empty when none.
QString GetPathExtension(const QString& path);
// The text before the last separator; empty when there is none. A separator at index 0
// does not count, except a leading "/" that is the only one: the folder of "/file" is "/".
QString GetPathFolder(const QString& path);
// The path with a "/" appended unless it is empty or ends in "/" or "\".
QString AddTrailingBackslash(const QString& path);
// The path without one final "/" or "\".
QString RemoveTrailingBackslash(const QString& path);
// Folder and name joined by exactly one separator ("/" when neither brings one).
QString CombinePath(const QString& folder, const QString& name);
// The path without a leading "." that stands alone or before "/" or "", and without the
// slashes after it: ".\a\b" gives "a\b", "." gives "". Other paths are unchanged.
QString StripCurrentDirPrefix(const QString& path);
// Replaces the path by its absolute, cleaned form; false (path unchanged) for an empty path.
bool MakeFullPath(QString& path);
// The folder of the running program; empty when it cannot be had.
QString GetModuleFolder();
// Each of " \ / : | > < ? * replaced by "_".
QString MakeValidFileName(const QString& text);
// A clean file name made from a value (a name, a field's value, a list of file names): each
// of " \ / : | > < ? * and every control character replaced by "_"; a name of dots only
// made as many "_", so that it never names a folder; otherwise blanks, dots, commas and
// semicolons at either end dropped, so that no name hides or ends in what a list or a cut
// left over; cut to kMaxFileNameBytes less `reserve` bytes of UTF-8, for the affixes still
// to come. A text of which nothing is left gives "_", an empty text stays empty.
constexpr int kMaxFileNameBytes = 255;
QString MakeFileNameSafe(const QString& name, int reserve = 0);

// Two separators, a drive letter with ":" and a separator, or a leading "/".
bool IsAbsolutePath(const QString& path);
// A path from job data or an imported file put under a folder: "." and ".." are resolved
// and empty parts dropped. Empty when the path would leave the folder: an absolute path, a
// drive ("C:x"), or ".." above the folder's own level.
QString ResolvePathInFolder(const QString& folder, const QString& path);

// The form of a file path by which lists find it again: absolute and cleaned, its letter
// case kept, since on Linux "a.jpg" and "A.jpg" are two files.
QString FilePathKey(const QString& path);
// Whether two paths name one file as the file system sees it: the same key, or two existing
// paths that reach the same file (a link, or a mount that ignores letter case).
bool SameFilePath(const QString& a, const QString& b);

// Creates every missing folder of the path; true when all exist at the end. Folders made
// before a failure stay.
bool CreateDirectoryPath(const QString& path);

// The shared data folder of Orvalline's programs (platform/shareddata.h); empty, with errno
// set, when the desktop has none.
QString GetSharedFolder();

// A temporary file name in the folder (empty: the system's temporary folder): the first
// three characters of the prefix, the unique number in hexadecimal and ".TMP". With the
// unique number 0 a number is chosen and the file is created empty (owner-only), so the
// name is reserved; otherwise only the name is made. False only when there is no temporary
// folder; when the file cannot be made the path is empty and errno tells why.
bool GetTempFileName(const QString& folder, const QString& prefix, UINT unique, QString& path);

// The files of a folder that match a pattern (a mask such as "/jobs/*.wkz"; "*" and "?" as
// wildcards, letter case ignored), in name order, leaving out folders and hidden files.
// First and Next give an empty text at the end.
class CFindFiles {
public:
    explicit CFindFiles(const QString& mask);
    QString First();
    QString Next();

private:
    QString m_mask;
    QStringList m_names;
    int m_next = 0;
};

// The same helpers for std::u16string texts.
CStringW GetPathFileName(const CStringW& path);
CStringW GetPathFileTitle(const CStringW& path);
CStringW GetPathExtension(const CStringW& path);
CStringW GetPathFolder(const CStringW& path);
CStringW AddTrailingBackslash(const CStringW& path);
CStringW RemoveTrailingBackslash(const CStringW& path);
CStringW CombinePath(const CStringW& folder, const CStringW& name);
CStringW StripCurrentDirPrefix(const CStringW& path);
bool MakeFullPath(CStringW& path);
bool SameFilePath(const CStringW& a, const CStringW& b);
CStringW MakeValidFileName(const CStringW& text);
