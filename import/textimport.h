#pragma once

// The reading side of the text-file import: a chosen file is opened, sniffed and read into
// the table and mapping models, the remembered mapping of its layout is put back, and the
// wizard runs with everything remembered around it. Storing the rows in the job builds on
// what this gives: the accepted mapping and the policy for existing details. GUI thread
// only.

#include "import/csvmodel.h"
#include "import/importfilemodel.h"
#include "import/importfilethread.h"
#include "import/importvalues.h"

#include <QObject>

#include <memory>
#include <optional>

class DatabaseManager;
class ImportSettingsHolder;
class OutsideFolders;
class QProgressDialog;
class QWidget;
struct ImageSpec;
struct ImportPlan;

// A file's text: by its byte-order mark when it has one, else UTF-8 when it is valid UTF-8,
// else the program's 8-bit code page.
QString DecodeImportText(const QByteArray& bytes);

class ImportFile : public QObject {
    Q_OBJECT

public:
    struct DialogResult {
        int existingDetails = 0;
        bool accepted = false;
    };
    struct Prepared {
        std::shared_ptr<ImportFileModel> model;
        int existingDetails = 0;
        bool accepted = false;
    };

    ImportFile(ImportSettingsHolder& settings, const FieldsByType& fieldsByType);
    // Reads and stores through the manager's proxies and field lists; the manager outlives
    // the import.
    ImportFile(ImportSettingsHolder& settings, DatabaseManager& manager);
    ~ImportFile() override;

    // The file dialog "Import File" for CSV, TSV and text files, opened in the folder and
    // state of its last run, both stored again whether or not a file was chosen; the chosen
    // file's path, empty after Cancel.
    QString chooseFile(QWidget* host);
    // The file read into a mapping model, or none after the message that says why ("Unable
    // to open file.", "File does not appear to contain valid formatted data.").
    std::shared_ptr<ImportFileModel> readFile(const QString& path, QWidget* host);
    // The wizard over the model: the remembered mapping of the file's layout is restored
    // first; after OK the mapping is remembered under the layout the user confirmed, with
    // the dialog's geometry and policy; the remembered mappings are saved either way.
    DialogResult runDialog(ImportFileModel& model, bool hasHeader, QWidget* host);
    // readFile and runDialog; a standard exception is shown under "Error" and gives nothing.
    Prepared prepareImport(const QString& path, QWidget* host);

    // prepareImport and, after OK, runImport with the file's folder; true when the import
    // ran. A standard exception of the steps is shown under "Error"; what they stored
    // before it stays. A finished import ends with its summary (summaryText).
    bool importPath(const QString& path, QWidget* host);

    // Stores the rows in the job: the plan, job data, families and folders, subjects, then
    // the images and backgrounds. The pictures are loaded by the worker after the call
    // returns; the progress dialog stays until the worker has finished. Cells that gave no
    // value of their field's type are kept for the summary.
    // False when the job cannot take the file as mapped (it says why); nothing is stored then.
    bool runImport(const QString& folder, const ImportFileModel& model, int existingDetails);

    // The steps of runImport, in that order; the families-and-folders step fills the plan's
    // identity maps that the subject step reads. The progress dialog may be absent.
    void importJobData(const ImportFileModel& model, ImportPlan& plan, int policy, QProgressDialog* progress);
    void importFamiliesAndFolders(const ImportFileModel& model, ImportPlan& plan, int policy,
                                  QProgressDialog* progress);
    void importSubjects(const ImportFileModel& model, ImportPlan& plan, int policy, QProgressDialog* progress);
    // Finds the files of the rows' images and backgrounds in the import folder (asking
    // about those it cannot find) and hands them to the worker, which is made on the first
    // call; false, with nothing handed over, after Abort. The results are stored as the
    // worker sends them.
    bool importImages(const QString& folder, const ImportFileModel& model, ImportPlan& plan, int policy,
                      QProgressDialog* progress);
    // The background files, each reference searched once; fills the plan's background codes.
    bool prepareBackgrounds(const QString& folder, const ImportFileModel& model, ImportPlan& plan,
                            QProgressDialog* progress, QList<BackgroundFile>& backgrounds);
    // The images of the rows whose owner the earlier steps made or found, and of job rows.
    bool prepareImages(const QString& folder, const ImportFileModel& model, ImportPlan& plan,
                       QProgressDialog* progress, QList<ImageWorkItem>& images);
    // Appends the image unless it cannot be found or the job already has an image of its
    // name; false after Abort.
    bool queueObjectImage(const QString& folder, QList<ImageWorkItem>& images, const ImageSpec& named, int objectType,
                          const CObjectID& objectId);

    // True from handing pictures to the worker until its last result is stored.
    bool isImporting() const { return m_importing; }
    QProgressDialog* progressDialog() const { return m_progress.get(); }

    // The cells of the last import that gave no value, in the order they were met.
    const QList<ImportCellProblem>& cellProblems() const { return m_problems; }
    // The cells of the last import's file whose opening quote does not close.
    const QList<CsvModel::UnclosedQuote>& unclosedQuotes() const { return m_unclosedQuotes; }

    // What the last import did to the job's subjects, families and folders: objects it
    // made, objects it found and changed a value of, and objects it found and left as they
    // were (existing details kept, or nothing of the row was new to them).
    // Every row read is one of: a job, folder or family row, or a subject row that added,
    // updated or kept a subject, was merged into an earlier row of the same subject, or
    // held no subject data.
    struct MergedRow {
        int row = 0;     // from 0, as the table counts
        QString key;     // the row's id; empty when its name and values alone made it the same
        int intoRow = 0; // the earlier row that stands for the object
        // Families and folders: the row's name, the name the object kept, and the row's
        // details the object did not take ("Phone \"0451 1234\"").
        QString name;
        QString intoName;
        QStringList notTaken;
    };
    // Families or folders: each counted once, by the row that brought it in. Each family
    // (folder) row also did one of: bring one in, name one an earlier row brought in with
    // other details (merged, and named), repeat such a row, or name none. A subject row is
    // counted here only when it is merged.
    struct ObjectTally {
        int added = 0, updated = 0, kept = 0;
        int rowsMerged = 0, rowsRepeated = 0, rowsEmpty = 0;
        QList<MergedRow> merged;
    };
    struct Tally {
        int rowsRead = 0;
        int jobRows = 0, folderRows = 0, familyRows = 0;
        int subjectsAdded = 0, subjectsUpdated = 0, subjectsKept = 0;
        int subjectRowsMerged = 0, subjectRowsEmpty = 0;
        ObjectTally families, folders;
        // Subjects: a merged row names the details its subject did not take.
        QList<MergedRow> merged;
        // A row of a subject the job had that names another folder than the subject's: the
        // subject stays in its own folder.
        struct OtherFolderRow {
            int row = 0;
            QString key;
            QString subjectFolder; // empty when the subject is in no folder
            QString rowFolder;
        };
        QList<OtherFolderRow> otherFolder;
        // When rows find the job's subjects by their id: the subjects the job had that no row
        // names, and the first ten of them as the user knows them.
        int subjectsNotInFile = 0;
        QStringList notInFile;
        // The columns mapped to a kind of data but to nothing that takes their cells, and why.
        QStringList columnsLeftOut;
        // How the columns that identify subjects, families or folders stand to the job's
        // unique fields, when the user has to know.
        QStringList uniqueFieldNotes;
    };
    const Tally& tally() const { return m_tally; }
    // The tally, then the cells that gave no value, as the user is told at the end.
    QString summaryText() const;

private slots:
    void threadAcceptImage(QPair<int, CObjectID> object_id, const QString& filename, const QString& name,
                           const QMap<CObjectID, QVariant>& values, const QImage& image, const QStringList& poses,
                           bool primary, const QString& background, const QString& hash, int remaining);
    void threadAcceptBackground(const QString& filename, const QString& name, const QImage& image,
                                const QString& hash, int remaining);
    void threadError(const QString& message, int respond);
    void threadFinished();

private:
    void showSummary(QWidget* host) const;
    OutsideFolders& outsideFolders(const QString& folder);
    // A store failure while results arrive: reported once, and the worker stopped.
    void storeFailed();

    ImportSettingsHolder& m_settings;
    FieldsByType m_fieldsByType;
    DatabaseManager* m_manager = nullptr;
    std::shared_ptr<QProgressDialog> m_progress;
    std::shared_ptr<ImportFileThread> m_worker;
    bool m_importing = false;
    bool m_storeFailed = false;
    std::unique_ptr<OutsideFolders> m_outsideFolders;
    QList<ImportCellProblem> m_problems;
    QList<CsvModel::UnclosedQuote> m_unclosedQuotes;
    QStringList m_columnNames; // "3 (Born)", for the summary
    Tally m_tally;
};
