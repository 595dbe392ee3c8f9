#pragma once

// What the image step of a text import reads from a row (the images it names, with their
// description, values, poses, primary mark and background) and how it finds the files
// they name. Files are looked for in the folder of the imported text file; a file that
// lies outside that folder is used only when the user allows its folder. GUI thread only.

#include "import/importplan.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// One image a row names.
struct ImageSpec {
    QString filename;
    QString name;
    FieldValues values;
    QStringList poses;
    bool primary = false;
    // The background code; empty for none.
    QString background;
};

// A row's images by the kind of their owner; a row fills exactly one of the lists.
struct RowImageSpecs {
    QList<ImageSpec> subjectImages, familyImages, folderImages, jobImages;
};

// The user's answers, for one import, to whether files of a folder outside the import
// folder may be used: asked once per folder.
class OutsideFolders {
public:
    explicit OutsideFolders(const QString& importFolder);

    const QString& importFolder() const { return m_importFolder; }
    // True when the canonical path lies in the import folder or below it, or when the user
    // allows the folder that holds it.
    bool allows(const QString& canonicalPath);

private:
    QString m_importFolder;
    QString m_canonicalFolder;
    QMap<QString, bool> m_answers;
};

// The canonical path of the referenced file (the reference with ".<extension>" appended
// when the extension is not empty): the reference as a path relative to the import folder
// (or as it stands when absolute), else its file name part in the import folder; empty
// when neither is a file the folders allow.
QString resolveImportFile(OutsideFolders& folders, const QString& reference, const QString& extension);
// The reference as it stands, with ".png", then with ".jpg"; while none is found the user
// is asked (Abort, Retry, Ignore). Gives 0 and the path, or IDABORT or IDIGNORE and an
// empty path. The kind word is "image" or "background".
QPair<int, QString> findImportFile(const QString& kind, OutsideFolders& folders, const QString& reference);

// The text of the row's background cell; empty without a background column.
QString rowBackgroundText(const ImportFileModel& model, int row, const ImportPlan& plan);
// The row's images: one per non-empty file cell, all with the row's description, values,
// poses (split at " ;", each once without regard to case), primary mark (any primary
// cell that is not blank) and background code, in the list the row kind selects.
RowImageSpecs rowImageSpecs(const ImportFileModel& model, int row, const ImportPlan& plan, ImportRowKind kind,
                            QList<ImportCellProblem>* problems = nullptr);
