#pragma once

// The recent-file list of the File menu, kept in the profile section "Recent File List" as
// "File1" to "File4". Job files are kept as absolute paths and matched without regard to
// case; "SQL:" references of database jobs are kept exactly as given and matched exactly.

#include <QString>
#include <QStringList>

class CMyRecentFileList {
public:
    CMyRecentFileList(const QString& section, const QString& entryFormat, int size, int displayLength);

    // Puts the path at the top; a matching entry among the first size - 1 moves up from its
    // place, otherwise the last entry drops out.
    void Add(const QString& path);
    void Remove(int index);

    int GetSize() const { return m_entries.size(); }
    // The entry at the index; empty when that place holds none.
    const QString& operator[](int index) const { return m_entries.at(index); }
    // The menu text of an entry without its "&1 " prefix: the file name alone for a file in
    // the current folder, else the path shortened to the display length by dropping folders
    // from its middle; a reference of a database job as it is.
    QString GetDisplayName(int index) const;

    void ReadList();
    void WriteList() const;

private:
    QString EntryName(int index) const;

    QString m_section;
    QString m_entryFormat;
    int m_displayLength;
    QStringList m_entries;
};

// A path shortened to at most the length by putting "..." for folders after its root; the
// file name alone when even that is too long.
QString AbbreviatePath(const QString& path, int length);
