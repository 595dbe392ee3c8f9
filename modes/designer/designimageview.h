#pragma once

// The designer's canvas view: shows the version of the current design being edited through
// its composite control and turns the control's gestures into edits of the design: arranging
// (z-order, align, same size, image fill, masks), the private object clipboard, delete and
// the undo history; the design's cut marks; inserting objects of the armed kind into the insert tool's rubber band, and
// editing the selected object on a double click. It follows the current design as a design
// user: every new or opened design and every version or orientation switch attaches the
// control anew and starts a fresh history.
//
// Commands by id, each written once as a row (text, keys, handler, enabling, mark):
// OnUpdateCommand answers whether one is enabled (none for an id the view does not handle),
// IsChecked its check mark, OnCommand runs it under the command guard.

#include "designer/designuser.h"
#include "modes/common/commandtable.h"
#include "modes/designer/designcommands.h"
#include "modes/designer/imagecompositectrl.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// Announced through the current design when the control shows another root object (null:
// none), and when its selection changed.
struct ImageCtlSet : Event {
    ovuImage::ImageObjectPtr object;
};
struct ImageCtlSelectionChange : Event {
    const ovuImage::ParseItemArray* selection = nullptr;
};

// What the next rubber band of the insert tool inserts (stored and compared as numbers).
enum InsertMode : int {
    INSERT_NONE = 0,
    INSERT_GRAPHIC = 1,
    INSERT_TEXT = 2,
    INSERT_CURVED_TEXT = 3,
    INSERT_BARCODE = 4,
    INSERT_BARCODE_2D = 5,
    INSERT_HOLE = 6,
    INSERT_LABELED_IMAGE = 8,
    INSERT_GRID = 16,
    INSERT_FILL = 17,
    INSERT_PAGE = 18,
};

// Runs the command of `rows` under the command guard, whether it is enabled or not (its
// handler sees to that); false for a command without a row there.
bool RunGuarded(const CommandHandlers& rows, int id);

class CDesignImageView : public QWidget, public CDesignUser, public CImageCompositeCtrlUser {
public:
    // The private clipboard: objects copied from a root object with their frames made
    // relative to it.
    class CClipboard {
    public:
        void Clear();
        bool IsEmpty() const { return objects.empty(); }
        int GetCount() const { return int(objects.size()); }
        const void* source = nullptr; // identity of the root copied from
        std::vector<ovuImage::ImageObjectPtr> objects;
        std::vector<ovuImage::OvuFrame> frames;
    };

    // A ring of complete snapshots of the root object; the selection of a step is kept as
    // the places of the selected objects in the composite (0 the root itself), which a
    // restore keeps.
    class CUndo {
    public:
        explicit CUndo(int capacity = 32) : m_capacity(capacity) {}
        void Reset(const ovuImage::ImageObjectPtr& root);
        void Record(const ovuImage::ImageObjectPtr& root);
        void StoreSelection(const std::vector<int>& places);
        bool CanUndo() const { return !m_steps.empty() && m_current != m_oldest; }
        bool CanRedo() const { return !m_steps.empty() && m_current != m_newest; }
        // Moves the current step by one (-1 back, +1 forward).
        void Step(int direction);
        // Puts copies of the current step's objects into the live root object, so that a
        // later edit never changes the stored step.
        void Restore(const ovuImage::ImageObjectPtr& root) const;
        std::vector<int> CurrentSelection() const;
        bool IsEmpty() const { return m_steps.empty(); }

    private:
        struct UndoStep {
            ovuImage::TOvuSize size;
            ovuImage::ImageObjectPtr snapshot;
            std::shared_ptr<std::vector<int>> selection;
        };
        void Snapshot(UndoStep& step, const ovuImage::ImageObjectPtr& root);
        int Next(int index, int direction) const
        {
            const int n = int(m_steps.size());
            return (index + m_capacity + direction) % n;
        }

        int m_capacity;
        int m_oldest = 0;
        int m_newest = 0;
        int m_current = 0;
        std::vector<UndoStep> m_steps;
    };

    explicit CDesignImageView(QWidget* parent = nullptr);
    ~CDesignImageView() override;

    CImageCompositeCtrl& Control() { return *m_control; }
    const CClipboard& Clipboard() const { return m_clipboard; }
    const CUndo& Undo() const { return m_undo; }
    int SelectionCount() const { return m_selectionCount; }
    bool IsRootSelected() const { return m_rootSelected; }
    int GetInsertMode() const { return m_insertMode; }
    // Arms the insert tool for the mode, or disarms it for 0 or the mode already armed.
    void SetInsertMode(int mode);

    // Follows another design (or none: the control is emptied).
    void SetDesign(DesignProxyPtr proxy);

    std::optional<bool> OnUpdateCommand(int id);
    bool IsChecked(int id);
    bool OnCommand(int id);
    // The view's commands; the menus and tool bars take their texts and keys from them.
    const CommandHandlers& Rows() const { return m_commands; }

    // CDesignUser
    void OnSubscribed(EventSource* source) override;
    void OnUnsubscribed(EventSource* source) override;
    long OnEvent(EventSource* source, Event& event) override;

    // CImageCompositeCtrlUser
    void OnMouseDown() override {}
    void OnEditObject() override;
    void OnInsertBegin() override {}
    void OnInsertTrack() override {}
    void OnInsertFrame() override;
    void OnSelectionChanged() override;
    void OnTrackFrame(VARIANT* frame, short handle) override;
    void OnContentChanged() override;
    void OnBeginChanges() override;
    void OnEndChanges() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Attach();
    void Detach();
    ovuImage::ImageObjectPtr CurrentRoot() const;
    std::shared_ptr<ovuImage::IImageComposite> CurrentComposite() const;
    bool IsEditable() const;
    std::vector<int> SelectionPlaces() const;
    std::vector<std::shared_ptr<IUnknown>> SelectedObjects() const;
    // Runs work as one change: however many changes the composite reports, one undo step.
    template <class F>
    void Batch(F&& work);

    void Copy();
    void Cut();
    void Paste();
    void Delete();
    void UndoRedo(int direction);
    // Moves each selected object one step or to the end among the others.
    void ZOrder(HRESULT (ovuImage::IImageComposite::*move)(const VARIANT& item));
    // Changes the frame of each selected object but the last against the last one's, as one
    // undo step.
    void MatchToLastSelected(const std::function<void(ovuImage::OvuFrame& frame, const ovuImage::OvuFrame& last)>& change);
    void Align(int horizontal, int vertical);
    void SameSize(bool width, bool height, bool angle);
    void SetFillMode(LONG mode);
    std::optional<LONG> CurrentFillMode() const;
    // The control shows a view setting that changed.
    void OnRulersChanged();
    void OnCutMarkLinesChanged();
    void OnGridChanged();
    void EditCutMarks();
    CommandHandlers ViewCommands();

    // Inserting and editing objects (designinsert.cpp): their commands.
    std::vector<CommandHandler> InsertCommands();
    ovuImage::ImageObjectPtr InsertObject(int mode, const ovuImage::OvuFrame& frame);
    void EditSelectedObject();
    bool CanSetMask() const;
    void SetMask();
    ovuImage::ImageObjectPtr SelectedObject() const;
    void ReplaceSelected(const ovuImage::ImageObjectPtr& object, const ovuImage::ImageObjectPtr& by, bool select);

    CImageCompositeCtrl* m_control;
    CClipboard m_clipboard;
    CUndo m_undo;
    int m_selectionCount = 0;
    bool m_rootSelected = false;
    bool m_inBatch = false;
    bool m_changePending = false;
    int m_insertMode = INSERT_NONE;
    const CommandHandlers m_commands = ViewCommands();
};
