#pragma once

// The Images mode: the frame with the mode's tool bar above the view of the job's
// individual images, the mode's menus, and the routing of their commands.

#include "modes/common/toolbarframe.h"
#include "modes/images/imagefilter.h"
#include "modes/images/imagescommands.h"
#include "modes/images/imagesview.h"

#include <QList>
#include <QPointer>

#include <optional>

class CImageCorrectDlg;
class CImageFacesDlg;
class CImageFindDlg;
class CImagesFromDiskDlg;
class CImagesFromHotDlg;
class CImagesImportPanelDlg;
class CTheDocument;

// The images view of the Images mode: the job's individual images.
class CIndividualImagesView : public CImagesView {
    Q_OBJECT

public:
    explicit CIndividualImagesView(CTheDocument& document, QWidget* parent = nullptr);
    QList<CObjectID> GetImageIds() override;
    // Through the filter panel's settings and restrictions.
    bool IsImageShown(const CObjectID& image) override;
    long OnEvent(EventSource* source, Event& event) override;
    // Subjects (2), families (4) or folders (1) made from the selected images as the kind's
    // set-up dialog asks; false when the dialog was cancelled.
    bool CreateDetailsFromSelected(int kind);

private:
    CRetouchImageSet m_retouch;
};

class CImagesFrame : public CToolBarModeFrame {
    Q_OBJECT

public:

    explicit CImagesFrame(const ModeContext& context, QWidget* parent = nullptr);
    ~CImagesFrame() override;

    CIndividualImagesView& GetView() const { return *m_view; }
    CImageCorrectDlg& GetCorrectPanel() const { return *m_correctPanel; }
    CImageFindDlg& GetFindPanel() const { return *m_findPanel; }
    CImageFacesDlg& GetFacesBar() const;

    // The mode is shown or left; chosen again, it gives the view the focus.
    void OnModeActivate() override;
    void OnModeDeactivate() override;
    void OnSelectedAgain() override;
    // The view acts on the switches of the command line.
    void OnCommandLineSwitch(const QString& param) override;
    // Whether the command shows a check mark (the view's, and the import window shown).
    bool IsCommandChecked(int id) override;
    // The import-from-disk window, made on first use.
    CImagesFromDiskDlg& GetImportFromDiskDlg();
    // The hot-source window, made hidden on first use; it takes pictures while it exists.
    CImagesFromHotDlg& GetImportFromHotDlg();
    CImagesImportPanelDlg& GetImportPanel() const { return *m_importPanel; }

protected:
    // The mode's popups (Edit, Images, Chroma key); their items show their check marks when
    // opened.
    CommandTable Commands() const override;
    // The frame's own commands (the import windows, purge, export and details from images),
    // then the view's, the find panel's and the correction panel's.
    std::vector<CommandHandler> OwnCommands() override;
    std::vector<CommandPane> CommandPanes() override;

private:
    // Exports what the view shows and selects, and the correction panel's image view.
    void ExportImages();

    CTheDocument& m_document;
    CIndividualImagesView* m_view = nullptr;
    CImageCorrectDlg* m_correctPanel = nullptr;
    CImageFindDlg* m_findPanel = nullptr;
    QPointer<CImagesFromDiskDlg> m_importFromDisk;
    QPointer<CImagesFromHotDlg> m_importFromHot;
    CImagesImportPanelDlg* m_importPanel = nullptr;
};

// The Images mode as the main window lists it.
const ModeDescription& ImagesMode();
