#pragma once

// "Images From Disk": the modeless window in which the user lists picture files (a folder
// tree or files picked), chooses how imported images are identified and matched, and runs
// the import. A worker thread loads the files; this window adds each image to the job on
// the GUI thread and matches it from the store's ImageAddedEvent. The file list survives
// runs: imported files leave it, failed ones stay red and unchecked.

#include "foundation/event.h"
#include "import/importfiles.h"
#include "import/importmatcher.h"
#include "import/imagesfromdiskworker.h"
#include "modes/images/importcontrols.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <exception>
#include <memory>
#include <vector>

class CGridCtrl;
class CTheDocument;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
struct GridNotify;

class CImagesFromDiskDlg : public QDialog, public EventSink, public ImportControls {
    Q_OBJECT

public:
    // Its own controls beside the ones every import window has.
    enum : int {
        IdStart = 1801,
        IdStop = 1802,
        IdStatus = 1817,
        IdOverallProgress = 1818,
        IdPreviousResult = 1819,
        IdCurrentFile = 1820,
        IdFileProgress = 1822,
        IdList = 3176,
        IdDirectory = 3177,
        IdEmptyList = 3178,
        IdMasked = 3179,
        IdSelected = 3180,
        IdNumeric = 3548,
        IdAlphabetic = 3549,
        IdCreateSubject = 3551,
        IdSubjectSetup = 3552,
        IdUseExif = 3553,
        IdTessolux = 3558,
        IdUseMasks = 3559,
        IdUseBarcode = 4096,
        IdModeLead = 4097,
        IdModeAll = 4098,
        IdModeMatched = 4099,
        IdLeadImport = 4100,
        IdLeadImportOff = 4101,
    };

    CImagesFromDiskDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImagesFromDiskDlg() override;

    // The folder add after its picker: "Path" becomes the folder, and every file of the tree
    // is listed in the order "Order" says.
    void AddFolder(const QString& folder);
    // Lists the files in the order "Order" says; a file listed already keeps its row, which
    // takes the new number and is checked again. Names differing in letter case are two files.
    void AddFiles(std::vector<ListedFile> files);
    void EmptyList();

    void Start();
    // Ends a running import; the image held while paused is dropped.
    void Stop();
    bool IsRunning() const { return m_worker != nullptr; }

    // The list as it stands.
    int GetRowCount() const;
    QString GetRowPath(int row) const;
    bool IsRowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    bool IsRowFailed(int row) const;
    int GetRowNumber(int row) const;
    QString GetStatusText() const;
    QString GetPreviousResultText() const;

    // A file the run could not read, and why, about the file as "it".
    struct NotRead {
        QString path;
        QString reason;
    };
    // What the last run brought in: pictures added, how many were matched and by what,
    // how many were not, lead pictures read for their barcode and not added, barcodes
    // that could not be read, and the files that could not be read; the keys read from
    // the pictures, by where they were read, and those that named no subject (or
    // several); and files the job had already.
    struct KeysRead {
        int pictures = 0;             // pictures whose key was read there
        int namingNothing = 0;        // of them, those whose key names no subject
        int namingSeveral = 0;        // ... and those whose key names several subjects
        QStringList nothing, several; // the keys, each once, in the order met
    };
    struct RunTally {
        int imported = 0;
        int notAdded = 0;
        int byFileName = 0, byBarcode = 0, byMetadata = 0, toNewSubject = 0;
        int unmatched = 0;
        int barcodesNotRead = 0;
        std::vector<NotRead> notRead;
        KeysRead fromFileNames, fromBarcodes, fromMetadata;
        // File-name matching was on, or keys were read, while the job's subjects have no
        // unique field to find them by.
        bool noUniqueField = false;
        QStringList again; // files the job had already, added again
        int turnedByTag = 0;          // turned or mirrored by their file's EXIF orientation
        int ownProfile = 0;           // carrying their own colour profile
        int toSubjectsWithPicture = 0; // matched by key to a subject that had a picture
        // File names were read for an id in the Tessolux naming.
        bool tessoluxNaming = false;
        int Matched() const { return byFileName + byBarcode + byMetadata + toNewSubject; }
    };
    const RunTally& GetRunTally() const { return m_tally; }
    // The words a finished run ends with.
    static QString RunSummaryText(const RunTally& tally);
    // The files of the run that could not be read, each with why; a long list is whole in
    // the text's details (WithPromptDetails). Empty when every file was read.
    static QString NotReadText(const RunTally& tally);

    long OnEvent(EventSource* source, Event& event) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAbstractButton* Control(int id) const;
    void BuildControls();
    void LoadBoundValues();
    void StoreOptions();
    void UpdateStates();
    int AddFileRow(const QString& path, int number);
    void PaintRow(int row, uint32_t text, uint32_t background);
    void RemoveRowOfPath(const QString& path);
    void OnGridNotify(const GridNotify& notify);
    void OnDirectory();
    void OnSelected();
    void OnSetup();
    void OnMasked();
    void OnPause();
    void OnSubjectSetup();
    void ClearRunTexts();

    // From the worker.
    void OnFileStarted(const QString& path, int position, int count);
    void OnQuestion(const QString& path, int problem, const QString& reason);
    void CountKey(const ImportedImageRecord& record, ImportMatcher::Outcome outcome);
    void OnImageReady(const ImportedImagePtr& record);
    void OnFailed(const QString& message);
    void EndOfRun(bool finished, int imported);
    void AddRecord(const ImportedImagePtr& record);
    void ReleaseWorker();

    CTheDocument& m_document;
    ImportMatcher m_matcher;
    CGridCtrl* m_grid = nullptr;
    QHash<QString, int> m_rowIndex; // FilePathKey -> row
    QLabel* m_preview = nullptr;
    QLabel* m_currentFile = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_previousResult = nullptr;
    QProgressBar* m_fileProgress = nullptr;
    QProgressBar* m_overallProgress = nullptr;

    std::unique_ptr<CImagesFromDiskWorker> m_worker;
    // Receives the worker's signals for one run; deleting it drops what is still queued.
    QPointer<QObject> m_receiver;
    int m_runNumber = 0;
    ImportedImagePtr m_pending;
    ImportedImagePtr m_current;
    std::exception_ptr m_matchFailure;
    ImportMatcher::Outcome m_matchOutcome = ImportMatcher::NotMatched;
    RunTally m_tally;
};
