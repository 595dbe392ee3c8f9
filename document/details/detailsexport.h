#pragma once

// The details text export's setup per object kind and the texts of its cells: the colour
// correction and crop forms of an image, and the rules that make a cell of a delimited or a
// fixed-width line. The writer that walks the objects sits with the document.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

struct DetailsExportColumn {
    QString ID;   // a pseudo-field such as "{name}", or empty
    QString Name; // a detail field's name; when not empty the column is that field's
    int Length = 0;
};

struct DetailsExportSetup {
    QString Path;
    int FileType = 1; // 0 fixed width, 1 delimited
    bool FieldDelimitedTab = false;
    QChar FieldDelimiter = QLatin1Char(',');
    QList<DetailsExportColumn> Columns;
    int How = 0; // 0 a row per object, 1 a row per matched image
    bool IncludeUnmatched = true;
    QString SortField;
    int ImageCorrectionsFormat = 0;
    int ImageCroppingFormat = 4; // "+12/-5/100"

    QChar Separator() const { return FieldDelimitedTab ? QLatin1Char('\t') : FieldDelimiter; }
};

// What one details text export did: the lines it wrote and for how many objects, the
// objects it left out since they have no picture and the setup writes no line for those,
// and the words the code page could not hold (written as "?"). A file that could not be
// written gives its reason.
struct DetailsExportOutcome {
    int lines = 0;
    int objects = 0;
    int unmatchedLeftOut = 0;
    QStringList outsideCodePage;
    QString failure;
};

// The program's export setup of a kind (1 folders, 2 subjects, 4 families); the defaults
// when none was set.
DetailsExportSetup GetDetailsExportSetup(int kind);
void SetDetailsExportSetup(int kind, const DetailsExportSetup& setup);

// The setups in the profile: "Details Export", with " Families" or " Folders" for those
// kinds, the columns in its list "FieldMapItem" (an older list "FieldMap" is read after
// it). Loading reads kinds 2, 4, 1 over the defaults; a "FileType" or "How" other than 0
// or 1 reads as 0.
void LoadDetailsExportSettings();
// Every kind of the table in ascending order; the older list is emptied, and the format
// numbers, which only an administrator sets, are not written.
void SaveDetailsExportSettings();

// The special columns an export offers besides the detail fields, in the order of the
// column choice (whose values run from -1 for the first down to -27): the key the setup
// stores and the text shown for it.
struct DetailsExportSpecialColumn {
    QString key;
    QString shown;
};
const QList<DetailsExportSpecialColumn>& DetailsExportSpecialColumns();

// The program-wide choice of the text exports, this one among them: UTF-8 with a byte-order
// mark instead of the 8-bit code page. Kept in the settings section "Export".
bool GetUtf8TextFiles();
void SetUtf8TextFiles(bool utf8);

// The six correction values in the order intensity, contrast, red, green, blue, saturation,
// in the format (0 to 4; other formats as 0). Without an image: the format's placeholder.
QString FormatExportCorrections(int format, QChar delimiter, const int* values /* null: no image */);
// X, Y and the scale of the default crop view in the format.
QString FormatExportCropping(int format, QChar delimiter, const double* xyScale /* null: no image */);

// One cell added to a line. A CR becomes "_"; in a delimited line with a separator other
// than TAB, the separator in the cell becomes "_" unless splitsColumns (the format-3 texts
// of corrections and cropping); the separator goes before every cell but the first. In a
// fixed-width line the cell is padded to the column's length (numbers on the left) or cut.
void AppendExportCell(QString& line, bool firstCell, const DetailsExportSetup& setup, const DetailsExportColumn& column,
                      QString cell, bool numeric, bool splitsColumns);
