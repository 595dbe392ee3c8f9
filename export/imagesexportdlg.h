#pragma once

// "Export images": writes images of the open job as picture files into a folder, named by
// their owners, or (list mode) copies the original files of a list of images.

#include "export/exportpreview.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class CTheDocument;
struct ImageExportPlan;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// What the images view shows when the export starts.
struct ImagesExportViewState {
    QList<CObjectID> selected;
    QList<CObjectID> filtered;
    CObjectID view; // the image view (crop set) of the correction panel; empty: the default
};

class CImagesExportDlg : public QDialog {
    Q_OBJECT

public:
    enum Choice : int { ChooseAll = 0, ChooseSelected = 1, ChooseFiltered = 2 };

    // Normal mode.
    CImagesExportDlg(CTheDocument& document, const ImagesExportViewState& state, QWidget* parent = nullptr);
    // List mode: the original files of the images are copied, every other choice is locked.
    CImagesExportDlg(CTheDocument& document, const QList<CObjectID>& images, QWidget* parent = nullptr);
    ~CImagesExportDlg() override;

    // True after a list-mode run that copied every listed image.
    bool IsListComplete() const { return m_listComplete; }

    // The controls, for the shell's tests and screenshots.
    QLineEdit* PathEdit() const { return m_path; }
    QRadioButton* ChoiceButton(int choice) const;
    QCheckBox* CopyOriginalsBox() const { return m_copyOriginals; }
    QCheckBox* UseDraftsBox() const { return m_useDrafts; }
    QCheckBox* MaskBox() const { return m_mask; }
    QCheckBox* BackgroundBox() const { return m_background; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* StopButton() const { return m_stop; }
    QPushButton* SetupButton() const { return m_setup; }
    QLabel* Preview() const { return m_preview; }
    QString StatusText() const;
    QString ResultText() const;
    int RunProgress() const;
    // Called after each image while a run is going; tests press Stop from it.
    void SetAfterImageHook(std::function<void(int index)> hook) { m_afterImage = std::move(hook); }

public slots:
    void OnStart();
    void OnStop();

protected:
    void done(int result) override;

private:
    struct Pending;

    void Build();
    void UpdateControlStates(bool running);
    void RunExport();
    // What a run leaves out, counted as it goes, for the words at its end.
    struct LeftOut {
        int groups = 0;       // "All" takes the individual pictures only
        int blank = 0;
        int off = 0;
        int withoutOwner = 0; // named by nothing: matched to no subject, family or folder
        int unreferenced = 0; // no original file to copy
        int unread = 0;       // picture files that could not be read, passed over
        int notWritten = 0;   // files that could not be written or copied
        QStringList masks;    // the masks left out as damaged, a line of words each: written unmasked
    };
    static QString LeftOutText(const LeftOut& leftOut);
    // Notes the image's mask as left out when it came back as none since it is damaged.
    void NoteLeftOutMask(const CObjectID& image, const ovuImage::ImagePtr& mask);

    // Both add each file written to the count as it is written.
    void CopyOriginalFiles(const QList<CObjectID>& images, int& count);
    // False when a directory could not be made (reported).
    bool ExportPlanned(const QString& root, const QList<CObjectID>& images, int& exported);
    void ExportEntries(const ImageExportPlan& plan, const QString& base, std::deque<Pending>& inFlight,
                       const std::function<void()>& finishOldest);
    // Gathers the picture on this thread and hands composing and saving to a worker; false
    // when the image is not to be written.
    // With `preview` the window's preview draws the image's picture.
    bool StartImage(const CObjectID& image, const QString& path, bool preview, Pending& pending);
    bool FinishImage(Pending& pending);
    // Writes the file the worker made, once; its outcome is the pending's `written`.
    void WriteMadeFile(Pending& pending);
    void WaitForImage(const Pending& pending);
    // The picture drawn as the export's preview; `srgbFromOwnProfile` when it was made of a
    // picture sRGB from its own profile.
    void ShowPreview(const QImage& image, bool srgbFromOwnProfile);
    void PumpMessages();
    void StoreChoices();

    CTheDocument& m_document;
    const bool m_listMode;
    QList<CObjectID> m_list;
    ImagesExportViewState m_state;
    bool m_listComplete = false;
    LeftOut m_leftOut;
    bool m_stopFlag = false;
    bool m_abortedUnread = false;
    bool m_running = false;
    std::function<void(int)> m_afterImage;
    ExportPreviewPace m_previewPace;

    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QButtonGroup* m_choice = nullptr;
    QCheckBox* m_includeOff = nullptr;
    QCheckBox* m_copyOriginals = nullptr;
    QCheckBox* m_useDrafts = nullptr;
    QLabel* m_exportWith = nullptr;
    QCheckBox* m_mask = nullptr;
    QCheckBox* m_background = nullptr;
    QPushButton* m_setup = nullptr;
    QLabel* m_file = nullptr;
    QProgressBar* m_fileBar = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_runBar = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_exit = nullptr;
};
