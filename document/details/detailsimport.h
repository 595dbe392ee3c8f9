#pragma once

// The subject details import file as the import reads it: the lines of the file, each line
// cut into the values of one row by the import settings, the detail values converted to the
// subject fields' types, and the kind of line the row's name makes it.

#include "document/details/detailsbulksettings.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <utility>

class QIODevice;

struct CDetailsImportRow {
    QString Image;
    QString Item;
    QString Folder;
    QString Folder2;
    QString Family;
    QString Label;
    QString Pose;
    QString Primary;
    QString Cropping;
    QString Corrections;
    QString Mask;
    QString Background;
    QString Chromakey;
    QString ChromaProtect;
    QString Order;
    QString Retouch;
    int GroupRow = 0;
    int GroupRowPosition = 0;
    QString GroupNamed;
    QString GroupRowName;
    CDetailsValues Values;
};

// The columns of a delimited line as ExtractToken cuts them one after the other: a column
// that starts with a quote runs to the next quote followed by the separator (else to the
// last quote), doubled quotes in it become one; any other runs to the next separator.
QStringList SplitDelimitedLine(const QString& line, QChar separator);

CDetailsImportRow ParseFixedImportRow(const DetailsImportSettings& setup, const CDetailsFields& fields,
                                      const QString& line);
CDetailsImportRow ParseDelimitedImportRow(const DetailsImportSettings& setup, const CDetailsFields& fields,
                                          const QString& line);
// By FileType: 1 delimited, anything else fixed width.
CDetailsImportRow ParseImportRow(const DetailsImportSettings& setup, const CDetailsFields& fields,
                                 const QString& line);

// The first run of decimal digits and the next run after it; 0 for a missing run.
std::pair<int, int> SplitRowAndPosition(const QString& text);

enum class DetailsImportLineKind { Subject, FolderSlate, Family, Miscellaneous, Group };
struct DetailsImportLineClass {
    DetailsImportLineKind kind = DetailsImportLineKind::Subject;
    // The last name followed directly by the first name.
    QString name;
};
DetailsImportLineClass ClassifyImportRow(const CDetailsImportRow& row, const CDetailsFields& fields);

// The lines of an import file, one at a time. Decoded with the program's 8-bit code page
// unless the file starts with a byte-order mark. Lines are numbered from 0 as they stand in
// the file (skipped and empty ones too); trailing white space is removed and lines left
// empty are passed over, as is line 0 when the first line is to be skipped.
//
// In a delimited file a quoted column may hold line breaks: when a line ends inside such a
// column, the next line is joined to it with CR LF, and the joined line has the number of
// its first line.
class DetailsImportReader {
public:
    DetailsImportReader(QIODevice& device, const DetailsImportSettings& setup);

    // The next line to parse and its number; false at the end of the file.
    bool Next(QString& line, int& lineNumber);

private:
    bool ReadPhysical(QString& line);
    bool EndsInsideQuotes(const QString& line) const;

    QTextStream m_stream;
    bool m_skipFirst;
    bool m_joinQuoted;
    QChar m_separator;
    int m_nextNumber = 0;
};
