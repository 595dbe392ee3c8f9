#pragma once

// The images view: the window of the Images mode that shows a job's images as a grid of
// thumbnail cells with their numbers and match labels, below a tool bar of cell layouts.
// It owns its cell list and is that list's owner: the list asks the view to draw, order and
// handle every cell. Pictures come from the thumbnail cache, which the view fills from the
// stores' drafts on a pool of workers; a cell draws at once from what is cached and again
// when its picture arrives. The view follows the job through the document's events and
// changes it only through the document.
//
// CImagesView is abstract: a derived view supplies the images to show.
//
// The class is written in five files: imagesview.cpp (the cells, their pictures and the
// document's events), imagesviewinput.cpp (the mouse, keys and crop drags),
// imagesviewcelldrawing.cpp (the picture part of a cell), imagesviewcommands.cpp (the commands
// and their states) and imagesvieweditcommands.cpp (the edit commands).

#include "controls/ownercellctl.h"
#include "document/images/imageface.h"
#include "document/images/imagetypes.h"
#include "document/store/chromakey.h"
#include "document/store/selectevents.h"
#include "foundation/event.h"
#include "foundation/geometry.h"
#include "foundation/objectid.h"
#include "modes/common/celllayout.h"
#include "modes/images/imagescommands.h"
#include "modes/common/commandtable.h"
#include "modes/common/shownstate.h"
#include "modes/images/imagessettings.h"
#include "modes/images/imagestoolhost.h"

#include <QFont>
#include <QList>
#include <QPair>
#include <QWidget>

#include <map>
#include <memory>
#include <exception>
#include <functional>
#include <optional>
#include <set>

class CChromaKeyTool;
class CHeightsTool;
class CImageFacesDlg;
class CImageFilterDlg;
class CImagePrimatteDlg;
class CImageHeightsDlg;
class CThumbnailCache;
class CTheDocument;
class QKeyEvent;
class QToolBar;

// Fired through the document's event source by the view.
DECLARE_EVENT(ImagesFocusEvent);
class ImageClickEvent : public Event {
public:
    explicit ImageClickEvent(const CObjectID& image) : image(image) {}
    CObjectID image;
};
class ImageDblClickEvent : public Event {
public:
    explicit ImageDblClickEvent(const CObjectID& image) : image(image) {}
    CObjectID image;
};
// One step of a colour-correction channel (1 to 6) for the correction panel.
class ImageDoColorCorrectEvent : public Event {
public:
    ImageDoColorCorrectEvent(int channel, int step) : channel(channel), step(step) {}
    int channel;
    int step;
};

class CImagesView : public QWidget, public COwnerCellCtlOwner, public EventSink, public CImagesToolHost {
    Q_OBJECT

public:
    explicit CImagesView(CTheDocument& document, QWidget* parent = nullptr);
    ~CImagesView() override;

    CTheDocument& GetDocument() const override { return m_document; }
    COwnerCellCtl& GetList() const override { return *m_list; }
    CThumbnailCache& GetThumbnails() const override { return *m_thumbnails; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    CHeightsTool& GetHeightsTool() const { return *m_heights; }
    CChromaKeyTool& GetChromaKeyTool() const { return *m_chromaTool; }
    CImagePrimatteDlg* GetChromaKeyPanel() const { return m_chromaPanel; }
    const ChromaKey& GetHeldChromaKey() const override { return m_chromaKey; }
    void SetHeldChromaKey(const ChromaKey& key) override { m_chromaKey = key; }
    CImageFilterDlg* GetFilterPanel() const { return m_filterPanel; }
    // The faces panel, shown with the crop and faces tools while the options ask for it.
    CImageFacesDlg* GetFacesPanel() const { return m_facesPanel; }
    CImageHeightsDlg* GetHeightsPanel() const { return m_heightsPanel; }
    const CObjectID& GetCropView() const override { return m_cropView; }
    // The faces tool's current face: its image (empty for none) and its capture rectangle
    // in fractions of the picture.
    const CObjectID& GetFaceImage() const { return m_faceImage; }
    const QRectF& GetFaceRect() const { return m_faceRect; }

    // The view is the visible mode; work that needs it waits until then.
    virtual void SetActive(bool active);
    bool IsActive() const { return m_shown.IsShown(); }
    // The images to show, in any order; whether one image is shown.
    virtual QList<CObjectID> GetImageIds() = 0;
    virtual bool IsImageShown(const CObjectID&) { return true; }
    // The label under the thumbnail: the display name of what the image is matched to.
    virtual CStringW GetCellCaption(const CObjectID& image);
    // 1 when b's number is smaller than a's, otherwise -1: never equal.
    virtual int CompareImages(const CObjectID& a, const CObjectID& b);
    virtual void OpenList();
    virtual void CloseList();
    virtual void Refill();

    int GetTool() const override { return m_tool; }
    void SetTool(int tool) override;
    int GetCellKey(const CObjectID& image) override;
    CObjectID GetCellImage(int index) const override;
    QList<CObjectID> GetSelectedImages() const override;
    bool HasSelection() const override { return m_list->GetSelectedCount() > 0; }
    void SelectImage(const CObjectID& image);
    void SelectImages(const QList<CObjectID>& images);
    void InvalidateImage(const CObjectID& image);
    void InvalidateAllImages();
    bool RemoveImageCell(const CObjectID& image);
    void AddImageCell(const CObjectID& image, bool select);
    void ApplyCellLayout();
    void WalkSelectedBusy(const QString& text, const std::function<void(const CObjectID&)>& work) override;
    const CCellArrange& GetCellArrange() const override { return m_cellArrange; }

    // Crop and scale of the selected images (hundredths of the picture per step).
    void NudgeCrop(int dx, int dy);
    void NudgeScale(int steps);
    void DragCrop(const QRect& cell, int dx, int dy);
    void DragScale(const QRect& cell, int dx, int dy);
    // The one-key shortcuts; true when the key was one of them.
    bool OnShortcutKey(int key, Qt::KeyboardModifiers modifiers);
    // A keypad key with a colour-correction assignment, while the options ask for the keypad;
    // true when it ran one.
    bool OnKeypadKey(const QKeyEvent& key);
    // A key the panels saw first: the direction keys go to the list when the options say so,
    // else the one-key shortcuts.
    void OnPanelKey(class MessageEvent& message);
    // A switch of the command line without its leading "/": "FIN12" selects image 12,
    // "FITportrait.jpg" the images of that file name.
    void OnCommandLineSwitch(const QString& text);
    // The text of a scanned image code; false when it selected nothing.
    bool OnBarcode(const CStringW& text);

    // The view's commands: whether one is enabled (none for an id that is not the view's)
    // and whether it carries a check mark; running one answers false for an id that is not
    // the view's.
    std::optional<bool> OnUpdateCommand(int id);
    bool IsCommandChecked(int id);
    bool OnCommand(int id);
    // Runs the command when it is enabled, as the panels' buttons do.
    void RunEnabled(int id);
    // The view's own rows (the chroma key tool has its own), which the mode's menus and
    // buttons are named from.
    const CommandHandlers& Rows() const { return m_commands; }

    // Gives each selected image a new background (or mask) loaded from the file; false,
    // changing nothing, when the file does not load.
    bool SetFromFile(bool mask, const QString& path);

    // The display text of the field (by name) of the subject or family the image is matched
    // to; empty otherwise.
    CStringW GetMatchedDetailText(const CObjectID& image, const QString& fieldName);
    // Gives each selected image the background (or mask) that its matched subject's or
    // family's value of the field names in the graphics folders; a value loads once per run.
    // Answers how many images got one.
    int SetFromField(bool mask, const QString& fieldName);

    // The picture part of a cell; false when the picture is not at hand yet.
    bool DrawImageCell(QPainter& dc, const QRect& cell, const CObjectID& image, bool quick);
    void DrawCellCaption(QPainter& dc, const QRect& band, const CObjectID& image);
    // The rectangles of a picture w x h in a cell: where it may show and where it lies.
    QRect GetVisibleRect(const QRect& cell, const QSize& picture) const;
    QRect GetImageRect(const QRect& visible, const QSize& picture, const CCropScale& crop) const;
    QRect GetInteriorRect(const QRect& cell) const override;
    // The shape the picture is shown in: the picture's own with the crop, chroma-key and
    // heights tools, else the job's widest switched-on aspect ratio laid like the picture.
    QSize GetDisplaySize(const QSize& picture) const;
    // The faces of the image with where each lies in the cell.
    QList<QPair<CImageFace, QRect>> GetCellFaces(const QRect& cell, const CObjectID& image);

    long OnEvent(EventSource* source, Event& event) override;
    // Several selected images answer in the order they were picked; a set request answers
    // its scope counted from the first selected image (rest includes it).
    void AnswerSelectionRequest(ImageSelectionRequestEvent& request) const;
    void AnswerSetRequest(class ImageSetRequestEvent& request) const;

    // The owner interface of the cell list.
    void OnDeleteCellItem(COwnerCellCtl* ctl, CellItem item) override;
    bool OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect& clip,
                    int pass) override;
    int OnCompareCells(COwnerCellCtl* ctl, int a, CellItem itemA, int b, CellItem itemB) override;
    void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellLButtonUp(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellMouseMove(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellMouseWheel(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, short delta, int x,
                          int y) override;
    void OnCellRButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellRButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellKeyDown(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags) override;
    void OnCellKeyUp(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags) override;
    void OnCellChar(COwnerCellCtl* ctl, UINT character, UINT repeat, UINT flags) override;
    void OnCellClickSelect(COwnerCellCtl* ctl, UINT flags, int index) override;
    void OnSelectionChanged(COwnerCellCtl* ctl, int index) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // The list's keys pass the keypad's colour correction first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CListCtl;
    class CCellPainter;
    // The image's state when a drag began.
    struct ORIGINAL {
        CCropScale crop;
    };

    // Every event but the job's coming and going.
    void OnJobEvent(Event& event);
    // Says in a message box, once for each mask or background, why a cell just drawn shows its
    // image without it: its stored picture is damaged.
    void TellLeftOutPictures(const CObjectID& image, bool withoutMask, bool withoutBackground);
    // One box for what the drawings since the last one left out, a line each.
    void ShowLeftOutPictures();
    void LayoutChildren(int width, int height);
    void FireEvent(Event& event);
    void FireSelectionChange();
    bool IsReadOnly();
    bool CanChangeSelection();
    // Runs the work for each selected image, collected first so that changes cannot
    // disturb the walk.
    template <class F>
    void ForEachSelected(F&& work)
    {
        for (const CObjectID& image : GetSelectedImages())
            work(image);
    }
    void RequestPicture(const CObjectID& image, const QSize& size);
    // Asks for the pictures of visible cells one at a time from the event loop, so that a
    // paint never waits for a store.
    void WantPicture(const CObjectID& image);
    void RequestWantedPicture();
    // Asks for the picture; false when it cannot be made, which is kept for a report.
    bool RequestPictureOnce(const CObjectID& image);
    QSize PictureSize() const;
    // The screen's colour transform for the job's individual images, found once per job.
    void UpdateColourTransform();
    void OnPictureReady(const QString& image);
    void RemoveSelected(bool withSubjects);
    void InsertBlankImages();
    void AddBlankImage();
    void DuplicateSelected();
    void SelectAll();
    // The arrangement is written as soon as the user changes it, so that a session that
    // does not end in order keeps it too.
    void SaveCellArrange() const;
    void StoreCrop(const CObjectID& image, const CCropScale& crop);
    void SelectAfterFirst(int step);
    void PostToMainWindow(int command);
    // The view's commands, one row each; the chroma key tool's are its own.
    CommandHandlers ViewCommands();
    // Edit image, background and mask from a file, face lines, chroma-key copy, paste, undo
    // and redo.
    std::vector<CommandHandler> EditCommands();
    // Asks for the field whose values name each selected image's background (or mask).
    void AskFieldOfGraphic(bool mask);
    void PasteChromaKey();
    // Adds the picture file to the job as a mask or a background; empty when it does not load.
    CObjectID AddGraphicFile(bool mask, const QString& path);
    // Gives the image the mask or background and switches it on.
    void GiveGraphic(bool mask, const CObjectID& image, const CObjectID& graphic);
    // The faces tool: the face under the pointer becomes the current face; a modified click
    // removes the face under it.
    void TrackFace(int index, const QRect& cell, const QPoint& at);
    void RemoveFaceAt(const CObjectID& image, const QRect& cell, const QPoint& at);
    void ClearCurrentFace();
    // Draws the cell again with the picture at hand.
    void RedrawImageCell(const CObjectID& image);

    CTheDocument& m_document;
    COwnerCellCtl* m_list = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::unique_ptr<CThumbnailCache> m_thumbnails;
    std::unique_ptr<CHeightsTool> m_heights;
    std::unique_ptr<CChromaKeyTool> m_chromaTool;
    CImagePrimatteDlg* m_chromaPanel = nullptr;
    CImageFilterDlg* m_filterPanel = nullptr;
    CImageHeightsDlg* m_heightsPanel = nullptr;
    CImageFacesDlg* m_facesPanel = nullptr;
    bool m_facesPanelOption = false;
    QFont m_numberFont;
    QFont m_labelFont;
    QFont m_fileNameFont;
    int m_tool = ToolNone;
    CObjectID m_cropView;
    // The face the faces tool works on: its image and capture rectangle (left, top, size).
    CObjectID m_faceImage;
    QRectF m_faceRect;
    // The chroma key held by copy for paste.
    ChromaKey m_chromaKey;
    bool m_open = false;
    // Shown while the Images mode is current; a refill waits while it is not.
    CShownState m_shown;
    bool m_bulkChange = false;
    bool m_notifySelection = true;
    bool m_skipClickSelect = false;
    // What TellLeftOutPictures said, so that each is said once, and what waits for its box.
    std::set<QString> m_toldLeftOut;
    QStringList m_leftOutToShow;
    bool m_leftOutShowing = false;
    CObjectID m_pendingImage;
    QList<CObjectID> m_pendingImages;
    CCellArrange m_cellArrange;
    ImagesSettings m_settings;
    std::map<CObjectID, ORIGINAL> m_dragSnapshots;
    std::map<CObjectID, LONG> m_cellKeys;
    QList<CObjectID> m_deferredImages;
    bool m_selectDeferred = false;
    float m_scaleDragTotal = 0;
    QRect m_dragCellRect;
    QPoint m_dragStart;
    QPoint m_scaleStart;
    QPoint m_lastPointer;
    bool m_capturing = false;
    QList<CObjectID> m_wanted;
    // Images whose picture could not be made: not asked for again until they change.
    std::set<CObjectID> m_pictureFailures;
    std::exception_ptr m_pictureFailure;
    class QTimer* m_wantTimer = nullptr;
    const CommandHandlers m_commands = ViewCommands();
};
