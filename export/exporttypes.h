#pragma once

// The export types labs and yearbook publishers define in XML files in the shared
// "Exports" folder: standard exports (a data text file and an image file per exported
// image; QVT is its subtype with a row per pre-order) and RURO yearbook CDs (SIMPLEPHOTO
// is its subtype). Each valid definition becomes one type, filed under its category.

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One definition as a file gives it.
struct ExportDefinition {
    QString category;
    int kind = 0;    // 1 "Export", 2 "Export-RURO"
    int subtype = 0; // 1 SIMPLEPHOTO, 2 QVT
    QString company, product, comment;
    QString folder;
    QSize size{0, 0};
    QSize largeSize{0, 0};
    int dpi = 72;
    int largeDpi = 0;
    QString imagesFolder;
    int format = 10;
    bool greyscale = false;
    int bits = 24;
    int reference = 0; // 0 number, 1 id, 2 key
    QChar delimiter = QLatin1Char(',');
    bool quoted = false;
    QString textFileName;
    QString columns;
    int extraFieldCount = 0;
    QString extraFieldTokens;
    QString extraFieldNames;
    bool extrasIncludeId = false;
    bool columnsIncludeGroup = false;
    bool multiple = false;
};

// The definitions of one file; none when the file is not read as a whole (not well-formed,
// a later version, a value or field name the format does not know, a picture size beyond
// any lab's prints). Incomplete definitions are left out. A file refused for its picture
// size gets the reason, naming the file and the size, in refusal.
bool ParseExportDefinitions(const QString& path, std::vector<ExportDefinition>& definitions,
                            QString* refusal = nullptr);

// The one-character token of a column's field name ("@name" gives "=", the name and a
// tab); empty for a name the format does not know.
QString ExportColumnToken(const QString& field);

// The extension of a format code: "jpg", "tif", "png", "bmp", "pct"; empty for others.
QString GetImageExtension(int format);

class CExportType {
public:
    enum Kind : int { Standard, Qvt, Yearbook, SimplePhoto };

    explicit CExportType(const ExportDefinition& definition);
    virtual ~CExportType();

    Kind GetKind() const { return m_kind; }
    QString GetName() const { return m_name; }
    bool NeedsSubjectId() const;
    bool UsesLabInfoPage() const { return m_kind == Yearbook; }
    bool UsesGroupingPage() const;
    bool UsesSchoolFieldsPages() const { return m_kind == Yearbook; }
    bool AllowsGreyscaleChoice() const { return m_kind == Yearbook; }
    bool IsGreyscale() const { return m_kind == Yearbook && m_definition.greyscale; }
    bool HasLargerSize() const;
    bool AllowsDosFileNames() const { return m_kind == Yearbook; }
    bool ExportsSeveralImages() const;
    bool RowPerOrder() const { return m_kind == Qvt; }

    // The standard kinds' values, as the writers take them.
    QSize Size() const { return m_size; }
    int Dpi() const { return m_dpi; }
    int Format() const { return m_definition.format; }
    int Bits() const { return m_definition.bits; }
    int Reference() const { return m_definition.reference; }
    QString Columns() const { return m_columns; }
    QString ImagesFolder() const { return m_imagesFolder; }
    QString TextFilePath() const { return m_textFilePath; }
    bool Multiple() const { return m_definition.multiple; }

    // The yearbook kinds' values besides those above: the large size and dpi, the volume (the
    // definition's folder), the extra fields' names and the count of index columns.
    QSize LargeSize() const { return m_largeSize; }
    int LargeDpi() const { return m_largeDpi; }
    QString VolumeFolder() const { return m_imagesFolder; }
    QStringList ExtraFieldNames() const;
    int FieldCount() const { return 13 + m_definition.extraFieldCount; }

private:
    Kind m_kind;
    ExportDefinition m_definition;
    QString m_name;
    QSize m_size;
    int m_dpi = 0;
    QSize m_largeSize;
    int m_largeDpi = 0;
    QString m_columns;
    QString m_imagesFolder;
    QString m_textFilePath;
};

struct CExportCategory {
    QString name;
    std::vector<std::shared_ptr<CExportType>> types;
};

// The categories of the definition files in the folder, sorted by name without case, each
// with its types in file-then-document order. The reasons files were refused for their
// picture sizes go to refusals.
std::vector<CExportCategory> ReadExportCategories(const QString& folder, QStringList* refusals = nullptr);
// The shared "Exports" folder the definition files are read from: once they are read, the
// folder they were read from.
QString ExportDefinitionsFolder();
// Those of the shared "Exports" folder, read on the first call, which tells the user of
// files refused for their picture sizes; a file added later is offered in the next run of
// the program.
const std::vector<CExportCategory>& GetExportCategories();
// Tests only: the next call above reads the folder again. No export may be under way.
void ForgetExportCategoriesForTests();
