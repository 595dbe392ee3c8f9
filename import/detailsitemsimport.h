#pragma once

// The subject details import of the Details mode (command 34002): a text file read line by
// line, each line finding or creating its folder, family and subject, updating an existing
// subject by the setup's rule for existing details, setting or removing its pre-order, and
// optionally matching an image of the job and applying the image settings of the line;
// after the last line the primary images and the group pages of the named groups.

#include "document/details/detailsbulksettings.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsimport.h"
#include "document/store/orderobject.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CTheDocument;
class OutsideFolders;
class QIODevice;

// Names (or texts) to ids, in the order added. Counting compares without regard to case;
// the exact entries of a text are the run of entries, from the first one equal to it without
// regard to case, that equal it exactly.
class DetailsImportNameTable {
public:
    void Add(const QString& name, const CObjectID& id);
    int Count(const QString& name) const;
    QList<CObjectID> Exact(const QString& name) const;
    // The first entry equal to the name without regard to case; empty when none.
    CObjectID First(const QString& name) const;

private:
    std::vector<std::pair<QString, CObjectID>> m_entries;
};

// The numbers read from a text of crop or correction values: each number is the run of
// characters of "+-0123456789" after a run of other characters, read by its leading sign and
// digits. At most count numbers.
QList<int> ReadImportNumbers(const QString& text, int count);
// The digits of the file title of the path read as one integer; 0 without digits.
int NumberFromFileName(const QString& path);
// "yes" or "1" 1, "no" or "0" 0 (any letter case), anything else -1.
int ParseRetouchFlag(const QString& text);

class CDetailsItemsImport {
public:
    // Answers of LoadImportImageFile.
    enum LoadResult { Loaded = 1, Ignored = 2, Abort = 3, IgnoredAll = 5 };

    // importFolder: the folder of the import file, where image files are looked for first.
    CDetailsItemsImport(CTheDocument& document, const DetailsImportSettings& setup, const QString& importFolder,
                        const CObjectID& orderSet);
    ~CDetailsItemsImport();

    // Before the first question about an image file: the caller drops its busy indicator.
    std::function<void()> beforeQuestion;
    // After each applied line: the caller lets the window breathe.
    std::function<void()> afterLine;

    // Reads and applies every line of the device, then sets the primary images and builds
    // the group pages, all between the bulk begin and end events. A store failure leaves
    // the import through its exception, with what was stored so far kept.
    void Run(QIODevice& file);

    // The path of the named file: in the import folder, in the job's folder, in the job's
    // image folder, or as the job's graphic lookup finds it; empty when none exists.
    QString FindImportImageFile(const QString& text);
    // Finds and loads an image file, asking Abort, Retry or Ignore when it fails.
    LoadResult LoadImportImageFile(const QString& text, QString& path, ovuImage::ImagePtr& image);

private:
    struct Line {
        CDetailsImportRow row;
        DetailsImportLineKind kind = DetailsImportLineKind::Subject;
        QString name;
        int number = 0; // counted from 1
        CObjectID folder;
        CObjectID folder2;
        CObjectID family;
        CObjectID subject;
        QString groupFolderName;
        bool groupNamed = false;
    };
    struct Placement {
        int row;
        int position;
        CObjectID subject;
    };
    struct Group {
        QList<CObjectID> images;
        std::map<int, QString> rowTitles;
        QList<Placement> placements;
        bool IsEmpty() const { return images.isEmpty() && rowTitles.empty() && placements.isEmpty(); }
    };

    void FillTables();
    // False when the line asks to end the import (Abort of an image file).
    bool ApplyLine(Line& line);
    CObjectID FindOrAddFolder(const QString& name, bool firstOfSeveral);
    void ApplySubject(Line& line);
    void UpdateFoundSubject(Line& line, const CObjectID& subject);
    void CollectSubjectLine(const Line& line);
    bool CollectGroupLine(const Line& line);
    bool ApplyImageSteps(const Line& line);
    int LineImageNumber(const Line& line, bool& abort);
    void ApplyImageSettings(const Line& line, const COrderObject& object, const CObjectID& image);
    CObjectID CachedPicture(std::map<QString, CObjectID>& cache, const QString& text, bool mask);
    void SetPrimaryImages();
    void BuildGroupPages();
    Group& GroupNamed(const QString& name);

    CTheDocument& m_document;
    const DetailsImportSettings& m_setup;
    QString m_importFolder;
    CObjectID m_orderSet;
    CDetailsFields m_fields;
    bool m_keyIsUnique = false;
    CObjectID m_uniqueField;

    DetailsImportNameTable m_unique;
    DetailsImportNameTable m_folders;
    DetailsImportNameTable m_families;
    std::map<CObjectID, int> m_familySizes;

    QString m_previousImage;
    int m_sequence = 0;
    bool m_quiet = false;
    bool m_asked = false;
    // The user's answers about folders outside the import folder; made at the first question.
    std::unique_ptr<OutsideFolders> m_outside;
    std::map<QString, CObjectID> m_masks;
    std::map<QString, CObjectID> m_backgrounds;
    std::vector<std::pair<COrderObject, CObjectID>> m_primaries;
    // By the upper-cased name, which orders the collections as the build visits them.
    std::map<QString, Group> m_groups;
};
