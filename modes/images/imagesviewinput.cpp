// The images view's pointer and key handling: the cell list's mouse and key events, the
// crop and scale drags and nudges, the one-key and keypad shortcuts, and the command-line
// and scanned-code selections.

#include "modes/images/imagesview.h"

#include "controls/keystate.h"
#include "document/core/document.h"
#include "document/images/imageoperations.h"
#include "document/images/imagetypes.h"
#include "document/store/barcodeevents.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/texthelpers.h"
#include "modes/common/beeper.h"
#include "modes/images/chromakeytool.h"
#include "modes/images/heightstool.h"
#include "modes/images/imagepanelevents.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

// Turns the cell list's mouse, wheel and key events into edits of images, with m_tool deciding
// what an event means. A press sets m_capturing and notes where the drag began, moves measure from
// those start points, and the release ends the drag and adds the cells held back meanwhile. Crop
// and scale changes are rounded to hundredths and checked against their bounds before StoreCrop
// writes them. Keys pass the keypad filter first, then the tool's own keys and the one-key
// shortcuts, and only what is left moves through the list. Scans and command-line switches select
// images by file name or number.
bool CImagesView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        bool consumed = false;
        RunCommand([&] { consumed = OnKeypadKey(*static_cast<QKeyEvent*>(event)); });
        // Returning true stops the key before the list sees it; a key that was not consumed takes
        // the usual path.
        if (consumed)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool CImagesView::OnKeypadKey(const QKeyEvent& key)
{
    // The keypad digits have the same key codes as the top row, so the modifier is what tells them
    // apart.
    if (!GetOptions().ImagesCorrectUseKbd || !(key.modifiers() & Qt::KeypadModifier))
        return false;
    int index = -1;
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9)
        index = key.key() - Qt::Key_0;
    else if (key.key() == Qt::Key_Slash)
        index = KeypadDivide;
    else if (key.key() == Qt::Key_Asterisk)
        index = KeypadMultiply;
    else if (key.key() == Qt::Key_Minus)
        index = KeypadMinus;
    else if (key.key() == Qt::Key_Plus)
        index = KeypadPlus;
    else if (key.key() == Qt::Key_Period || key.key() == Qt::Key_Comma) // the decimal key follows the locale
        index = KeypadDot;
    // A keypad key with no entry in the table, such as Enter, goes on to the list.
    if (index < 0)
        return false;
    // Actions 1 to 12 are the six channels, each up (odd) and down (even).
    const int action = GetOptions().ImagesCorrect[size_t(index)];
    // An entry outside the range, 0 for example, leaves the key unconsumed.
    if (action < 1 || action > 12)
        return false;
    // Action 5 gives channel (5 + 1) / 2 = 3 and step 1; action 6 gives 7 / 2 = 3 in whole numbers
    // and step -1.
    ImageDoColorCorrectEvent correct((action + 1) / 2, action % 2 ? 1 : -1);
    FireEvent(correct);
    return true;
}

void CImagesView::OnPanelKey(MessageEvent& message)
{
    QKeyEvent* key = message.key;
    if (!key || key->type() != QEvent::KeyPress)
        return;
    static const int directions[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home,
                                     Qt::Key_Left,   Qt::Key_Up,       Qt::Key_Right, Qt::Key_Down};
    // Checked before the shortcuts, so with this option on the panel's paging and arrow keys go to
    // the list.
    if (GetOptions().ImagesCorrectDirectionKeys &&
        std::find(std::begin(directions), std::end(directions), key->key()) != std::end(directions)) {
        m_list->setFocus();
        // The original event is still being delivered to the panel, so the list gets its own copy.
        // sendEvent delivers it before returning and does not take ownership, which is why it can
        // live on the stack.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       ushort(key->count()));
        QApplication::sendEvent(m_list, &copy);
        message.handled = true;
    } else if (OnShortcutKey(key->key(), key->modifiers())) {
        message.handled = true;
    }
}

void CImagesView::OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    // Taken even for a press outside the cells, so the keys that follow go to the list.
    ctl->setFocus();
    if (index < 0)
        return;
    const CObjectID image = GetCellImage(index);
    ImageClickEvent click(image);
    FireEvent(click);
    if (m_tool == ToolChromaKey) {
        const bool selected = ctl->GetSelectionOrder(index) > 0;
        // The chroma tool decides through its return value whether this press starts a drag.
        RunCommand([&] { m_capturing = m_chromaTool->OnPress(image, selected, cell, flags, QPoint(x, y)); });
        return;
    }
    // With Shift or Control the press removes a face and returns before m_capturing is set, so no
    // drag begins.
    if (m_tool == ToolFaces && (flags & (MK_SHIFT | MK_CONTROL))) {
        RunCommand([&] { RemoveFaceAt(image, cell, QPoint(x, y)); });
        m_skipClickSelect = true;
        return;
    }
    m_capturing = true;
    if (m_tool == ToolCrop && !(flags & MK_ALT)) {
        // Crop and scale measure from separate start points, because Shift can switch between them
        // during one drag. Both begin at the press.
        m_dragStart = m_scaleStart = QPoint(x, y);
        m_dragCellRect = cell;
        m_scaleDragTotal = 0;
        // The crop as it was before the drag; DragCrop adds the whole distance from the press to
        // it.
        RunCommand([&] { m_dragSnapshots[image].crop = m_document.GetImageCropScale(image, m_cropView); });
    } else if (m_tool == ToolHeights && !(flags & MK_ALT)) {
        m_dragStart = QPoint(x, y);
        m_dragCellRect = cell;
        RunCommand([&] { m_heights->StartDrag(image); });
    }
}

void CImagesView::OnCellMouseMove(COwnerCellCtl*, int index, const QRect& cell, UINT flags, int x, int y)
{
    // Noted ahead of the early returns, since the Shift handling in OnCellKeyDown and OnCellKeyUp
    // moves the start points by it.
    m_lastPointer = QPoint(x, y);
    // Faces follow the pointer with no button held, so this comes before the tests of m_capturing.
    if (m_tool == ToolFaces) {
        RunCommand([&] { TrackFace(index, cell, QPoint(x, y)); });
        return;
    }
    if (m_capturing && m_tool == ToolChromaKey) {
        RunCommand([&] { m_chromaTool->OnMove(GetCellImage(index), cell, flags, QPoint(x, y)); });
        return;
    }
    if (m_capturing && m_tool == ToolHeights && m_dragCellRect.contains(x, y)) {
        // The half is chosen by where the press was, not by where the pointer is now, so a drag
        // across the middle keeps its mark. In a cell with top 100 and bottom 299 the line is at
        // 199: a press at 150 drags the head mark, one at 250 the feet mark.
        const bool head = m_dragStart.y() < (m_dragCellRect.top() + m_dragCellRect.bottom()) / 2;
        RunCommand([&] {
            if (head)
                m_heights->DragHeadMark(m_dragCellRect, y, y - m_dragStart.y());
            else
                m_heights->DragFeetMark(m_dragCellRect, y, y - m_dragStart.y());
        });
        return;
    }
    if (!m_capturing || m_tool != ToolCrop || IsReadOnly())
        return;
    RunCommand([&] {
        // Holding Shift turns the same drag from moving the crop into scaling it.
        if (flags & MK_SHIFT)
            DragScale(m_dragCellRect, x - m_scaleStart.x(), y - m_scaleStart.y());
        else
            DragCrop(m_dragCellRect, x - m_dragStart.x(), y - m_dragStart.y());
    });
}

void CImagesView::ClearCurrentFace()
{
    if (m_faceImage.IsEmpty())
        return;
    // The id is kept aside and the fields emptied before the redraw, so the repaint finds no
    // current face.
    const CObjectID former = m_faceImage;
    m_faceImage = CObjectID();
    m_faceRect = QRectF();
    RedrawImageCell(former);
}

void CImagesView::TrackFace(int index, const QRect& cell, const QPoint& at)
{
    const CObjectID image = index >= 0 ? GetCellImage(index) : CObjectID();
    // Over no image the last face stays current; it is cleared by moving onto another image or
    // onto a faceless part of its own.
    if (image.IsEmpty())
        return;
    if (m_faceImage != image)
        ClearCurrentFace();
    for (const auto& [face, rect] : GetCellFaces(cell, image)) {
        // Where face rectangles overlap, the first one in the list wins.
        if (rect.contains(at)) {
            m_faceImage = image;
            // CaptureX and CaptureY are the face's centre, so half the size is taken off to reach
            // the corner: a centre of 100 with a width of 40 starts at 80.
            m_faceRect = QRectF(face.CaptureX - face.CaptureCX / 2, face.CaptureY - face.CaptureCY / 2, face.CaptureCX,
                                face.CaptureCY);
            RedrawImageCell(image);
            return;
        }
    }
    ClearCurrentFace();
}

void CImagesView::RemoveFaceAt(const CObjectID& image, const QRect& cell, const QPoint& at)
{
    for (const auto& [face, rect] : GetCellFaces(cell, image)) {
        if (rect.contains(at)) {
            m_document.RemoveImageFace(image, face);
            // Posted: the list is still inside its mouse handler.
            QTimer::singleShot(0, this, [this] { RunCommand([&] { OnCommand(ImagesCommand::Refill); }); });
            // One click removes one face, even where several overlap.
            break;
        }
    }
    ClearCurrentFace();
}

void CImagesView::OnCellLButtonUp(COwnerCellCtl*, int, const QRect& cell, UINT, int x, int y)
{
    // A press that started no drag, such as the removal of a face, has nothing to finish here.
    if (!m_capturing)
        return;
    m_capturing = false;
    if (m_tool == ToolChromaKey)
        RunCommand([&] { m_chromaTool->OnRelease(cell, QPoint(x, y)); });
    // The member is copied and emptied before the loop, so an image deferred again while cells are
    // being added waits for the next release and does not disturb this one.
    const QList<CObjectID> deferred = m_deferredImages;
    m_deferredImages.clear();
    // At most one of the added cells is selected, the last: of three images, the one at index 2,
    // and only if m_selectDeferred is set.
    for (int i = 0; i < deferred.size(); ++i)
        AddImageCell(deferred.at(i), m_selectDeferred && i == deferred.size() - 1);
    // Snapshots are good for one drag. Left in place, they would make a later drag start from an
    // outdated crop.
    if (m_tool == ToolCrop)
        m_dragSnapshots.clear();
    if (m_tool == ToolHeights)
        m_heights->EndDrag();
}

void CImagesView::OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    if (index < 0)
        return;
    if (m_tool == ToolChromaKey) {
        RunCommand([&] {
            // Without Alt the double click counts as another press on a selected cell, with
            // Control and Shift masked out so they cannot change its meaning.
            if (flags & MK_ALT)
                m_chromaTool->OnDoubleClick(GetCellImage(index));
            else
                m_capturing = m_chromaTool->OnPress(GetCellImage(index), true, cell, flags & ~(MK_CONTROL | MK_SHIFT),
                                                    QPoint(x, y));
        });
        return;
    }
    // Places a mark directly, the head in the upper half and the feet in the lower, then goes on
    // to fire the double-click event below.
    if (m_tool == ToolHeights && cell.contains(x, y)) {
        RunCommand([&] {
            if (y < (cell.top() + cell.bottom()) / 2)
                m_heights->DragHeadMark(cell, y, CHeightsTool::Place);
            else
                m_heights->DragFeetMark(cell, y, CHeightsTool::Place);
        });
    }
    if (flags & MK_CONTROL)
        ctl->SelectCell(index, false);
    ImageDblClickEvent click(GetCellImage(index));
    FireEvent(click);
}

void CImagesView::OnCellMouseWheel(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, short delta, int x,
                                   int y)
{
    // Turning the wheel forward gives negative steps: a delta of 120 becomes -2, and -120 becomes
    // 2. A delta smaller than 60 either way rounds to 0.
    const int steps = delta / -60;
    if (m_tool == ToolChromaKey) {
        RunCommand([&] { m_chromaTool->ZoomView(steps); });
    } else if (m_tool == ToolCrop) {
        if (!IsReadOnly())
            RunCommand([&] { NudgeScale(steps); });
    } else if (m_tool == ToolNone) {
        // The qualified name calls COwnerCellCtl's own handling without virtual dispatch, so an
        // override in a derived control is not run.
        ctl->COwnerCellCtl::OnCellMouseWheel(index, cell, flags, delta, x, y);
    }
}

void CImagesView::OnCellKeyDown(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags)
{
    (void)repeat;
    // The order of the tests settles who gets a key: the chroma tool, the shortcuts, the height
    // marks, a running drag, the Control keys, Delete, and last the list's navigation. Moving a
    // block changes the meaning of keys that more than one of them knows.
    RunCommand([&] {
        Qt::KeyboardModifiers modifiers;
        if (flags & MK_SHIFT)
            modifiers |= Qt::ShiftModifier;
        if (flags & MK_CONTROL)
            modifiers |= Qt::ControlModifier;
        if (flags & MK_ALT)
            modifiers |= Qt::AltModifier;
        if (m_tool == ToolChromaKey) {
            // Escape is used up only when there was a rubber band to cancel; otherwise it goes on
            // to the tests below.
            if (key == Qt::Key_Escape && m_chromaTool->CancelRubberBand()) {
                m_capturing = false;
                return;
            }
            if (key == Qt::Key_Control) {
                m_chromaTool->OnControlKey(repeat > 1);
                return;
            }
            // Alt with a key not listed here falls through to the shortcuts.
            if (flags & MK_ALT) {
                switch (key) {
                case Qt::Key_PageUp: m_chromaTool->ZoomView(-1); return;
                case Qt::Key_PageDown: m_chromaTool->ZoomView(1); return;
                case Qt::Key_Left: m_chromaTool->PanView(-1, 0); return;
                case Qt::Key_Up: m_chromaTool->PanView(0, -1); return;
                case Qt::Key_Right: m_chromaTool->PanView(1, 0); return;
                case Qt::Key_Down: m_chromaTool->PanView(0, 1); return;
                default: break;
                }
            }
        }
        if (OnShortcutKey(int(key), modifiers))
            return;
        // Stands before the crop keys, which use the same Control and arrow combinations. Control
        // with Page Up or Page Down is not taken here and still reaches the scale below.
        if (m_tool == ToolHeights && (flags & MK_CONTROL)) {
            switch (key) {
            case Qt::Key_Left: m_heights->NudgeFeetMark(-1); return;
            case Qt::Key_Up: m_heights->NudgeHeadMark(-1); return;
            case Qt::Key_Right: m_heights->NudgeFeetMark(1); return;
            case Qt::Key_Down: m_heights->NudgeHeadMark(1); return;
            default: break;
            }
        }
        if (m_capturing) {
            // Shift pressed during a drag starts a scale drag from the pointer's present place.
            // The total returns to 0 because DragScale measures anew from that point.
            if (key == Qt::Key_Shift) {
                m_scaleStart = m_lastPointer;
                m_scaleDragTotal = 0;
            }
            // While a drag runs, keys that got this far do nothing, so the selection cannot move
            // under it.
            return;
        }
        if (flags & MK_CONTROL) {
            if (IsReadOnly())
                return;
            switch (key) {
            case Qt::Key_PageUp: NudgeScale(-1); break;
            case Qt::Key_PageDown: NudgeScale(1); break;
            case Qt::Key_Left:
                if (flags & MK_SHIFT)
                    OnCommand(ImagesCommand::SlightlyLeft);
                else
                    NudgeCrop(-1, 0);
                break;
            case Qt::Key_Up: NudgeCrop(0, -1); break;
            case Qt::Key_Right:
                if (flags & MK_SHIFT)
                    OnCommand(ImagesCommand::SlightlyRight);
                else
                    NudgeCrop(1, 0);
                break;
            case Qt::Key_Down: NudgeCrop(0, 1); break;
            default: break;
            }
            // Control keys end here whether or not they were listed, so none of them navigates.
            return;
        }
        if (key == Qt::Key_Delete) {
            if (!IsReadOnly() && HasSelection())
                OnCommand(ImagesCommand::Remove);
            // Delete is used up even when nothing can be removed, and so never reaches the
            // navigation.
            return;
        }
        ctl->OnNavigationKey(key, flags);
    });
}

void CImagesView::OnCellRButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    if (m_tool == ToolChromaKey)
        RunCommand([&] { m_chromaTool->OnRightButton(flags); });
    else
        COwnerCellCtlOwner::OnCellRButtonDown(ctl, index, cell, flags, x, y);
}

void CImagesView::OnCellRButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    // A second quick right click counts as another right press, so the chroma tool receives both.
    OnCellRButtonDown(ctl, index, cell, flags, x, y);
}

void CImagesView::OnCellKeyUp(COwnerCellCtl*, UINT key, UINT, UINT)
{
    // Moves the crop's start point by the distance travelled under Shift, so the crop does not
    // jump when it takes over again. With a start at 100, Shift pressed at 130 and released at
    // 150, the start becomes 120 and the offset is still 30.
    if (m_capturing && key == Qt::Key_Shift)
        m_dragStart += m_lastPointer - m_scaleStart;
}

// Characters do nothing here; OnCellKeyDown has already acted on the key.
void CImagesView::OnCellChar(COwnerCellCtl*, UINT, UINT, UINT)
{
}

// Crop and scale

void CImagesView::StoreCrop(const CObjectID& image, const CCropScale& crop)
{
    // The crop goes back under the same m_cropView it was read with, so callers must not change
    // the view between reading and storing.
    m_document.SetImageCropScale(image, crop, m_cropView);
}

void CImagesView::NudgeCrop(int dx, int dy)
{
    ForEachSelected([&](const CObjectID& image) {
        // The return leaves only the lambda: a blank image is skipped and the others are still
        // done.
        if (m_document.IsBlankImage(image))
            return;
        CCropScale crop = m_document.GetImageCropScale(image, m_cropView);
        // One step is a hundredth. Rounding removes the small error of 0.01f, so repeated nudges
        // stay on whole hundredths.
        const double x = RoundToHundredths(crop.CropX + dx * double(0.01f));
        const double y = RoundToHundredths(crop.CropY + dy * double(0.01f));
        // Both offsets are taken or neither, so a nudge past the edge leaves the crop where it
        // was.
        if (CropOffsetsInBounds(x, y)) {
            crop.CropX = x;
            crop.CropY = y;
        }
        StoreCrop(image, crop);
    });
}

void CImagesView::NudgeScale(int steps)
{
    ForEachSelected([&](const CObjectID& image) {
        if (m_document.IsBlankImage(image))
            return;
        CCropScale crop = m_document.GetImageCropScale(image, m_cropView);
        const double scale = RoundToHundredths(crop.Scale + steps * 0.01);
        // A step beyond the bounds is dropped whole, not cut to the limit: two steps that would
        // overshoot change nothing, even where one would fit.
        if (CropScaleInBounds(scale))
            crop.Scale = scale;
        StoreCrop(image, crop);
    });
    // Counts the nudge into a scale drag in progress. With 0.10 applied and a nudge of 0.02 the
    // total is 0.12, so a pointer position worth 0.12 then asks for no further change.
    m_scaleDragTotal += float(steps * 0.01);
}

void CImagesView::DragCrop(const QRect& cell, int dx, int dy)
{
    if (cell.width() <= 0 || cell.height() <= 0)
        return;
    ForEachSelected([&](const CObjectID& image) {
        if (m_document.IsBlankImage(image))
            return;
        const ovuImage::ImagePtr draft = m_document.GetDraftBitmap(image, 4);
        if (!draft)
            return;
        LONG w = 0, h = 0;
        draft->GetWidth(&w);
        draft->GetHeight(&h);
        if (w <= 0 || h <= 0)
            return;
        // The drawn size of the picture, not that of the cell, turns pixels into fractions, so the
        // crop keeps pace with the pointer whatever the picture's shape.
        const QRect visible = ScaleToFit(GetInteriorRect(cell), int(w), int(h));
        const QRect picture = ScaleToFill(visible, int(w), int(h));
        if (picture.width() <= 0 || picture.height() <= 0)
            return;
        // Cut toward zero to whole hundredths: 37 pixels on a width of 200 are 18.5 percent and
        // give 0.18, and -37 gives -0.18. Movement below one percent gives 0.
        const float fx = std::trunc(float(dx) / picture.width() * 100) / 100;
        const float fy = std::trunc(float(dy) / picture.height() * 100) / 100;
        CCropScale crop = m_document.GetImageCropScale(image, m_cropView);
        const CCropScale snapshot = m_dragSnapshots[image].crop;
        // The distance is counted from the press, so it is added to the snapshot; added to the
        // current crop, earlier moves would count again.
        const double x = RoundToHundredths(snapshot.CropX + fx);
        const double y = RoundToHundredths(snapshot.CropY + fy);
        if (CropOffsetsInBounds(x, y)) {
            crop.CropX = x;
            crop.CropY = y;
        }
        if (crop.CropX != snapshot.CropX || crop.CropY != snapshot.CropY)
            StoreCrop(image, crop);
    });
}

void CImagesView::DragScale(const QRect& cell, int dx, int dy)
{
    // An empty cell would make the half diagonal 0 and the ratio a division by zero.
    if ((dx == 0 && dy == 0) || cell.width() <= 0 || cell.height() <= 0)
        return;
    // The sine lets the vertical direction decide: down enlarges, up shrinks, and a level drag
    // does nothing. In a cell 80 wide and 60 high the half diagonal is 50; a drag straight down by
    // 50 has distance 25, ratio 0.5 and sine 1, which makes 0.25.
    const double halfDiagonal = std::sqrt(std::pow(cell.height() / 2.0, 2) + std::pow(cell.width() / 2.0, 2));
    const double distance = std::sqrt(double(dx) * dx + std::pow(dy / 2.0, 2));
    const double ratio = distance / halfDiagonal;
    const double angle = std::atan2(double(dy), double(dx));
    // The distance is measured from the start of the scale drag, so what was already applied is
    // taken off. The part lost in cutting to hundredths is not added to the total and comes back
    // with the next move.
    const float change = std::trunc(float((ratio * std::sin(angle) * 0.5 - m_scaleDragTotal) * 100)) / 100;
    if (change == 0)
        return;
    ForEachSelected([&](const CObjectID& image) {
        if (m_document.IsBlankImage(image))
            return;
        CCropScale crop = m_document.GetImageCropScale(image, m_cropView);
        const double scale = RoundToHundredths(crop.Scale + change);
        if (CropScaleInBounds(scale))
            crop.Scale = scale;
        StoreCrop(image, crop);
    });
    // One total serves the whole selection and grows by the change asked for, not by what a single
    // image accepted.
    m_scaleDragTotal += change;
}

// Shortcuts, switches and scans

void CImagesView::PostToMainWindow(int command)
{
    // The main window runs the commands it is sent through its actions.
    QWidget* top = window();
    const QList<QAction*> actions = top->findChildren<QAction*>();
    for (QAction* action : actions) {
        // The validity test matters because an action without data reads as 0 and would otherwise
        // match command 0. Only the first match is triggered, and with no match nothing happens.
        if (action->data().isValid() && action->data().toInt() == command) {
            // Runs after the present key handler has returned. With the action as context, the
            // call is dropped if the action is destroyed first.
            QTimer::singleShot(0, action, &QAction::trigger);
            return;
        }
    }
}

void CImagesView::SelectAfterFirst(int step)
{
    const int count = m_list->GetCellCount();
    if (count == 0)
        return;
    const COwnerCellCtl::CellId first = m_list->GetFirstSelected();
    int target;
    // With nothing selected, a step forward begins at the first cell and a step back at the last.
    if (first.index < 0)
        target = step > 0 ? 0 : count - 1;
    else
        target = first.index + step;
    // There is no wrapping: from index 4 of 5 cells a step forward gives 5, and the selection
    // stays.
    if (target < 0 || target >= count)
        return;
    m_list->SelectCell(target, true);
    m_list->EnsureVisible(target);
}

bool CImagesView::OnShortcutKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Control combinations are left to the caller, whose own Control keys are tested after this
    // method.
    if (!GetOptions().ImagesCorrectUseDevice || (modifiers & Qt::ControlModifier))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const auto correct = [this](int channel, int step) {
        ImageDoColorCorrectEvent event(channel, step);
        FireEvent(event);
    };
    const auto run = [this](int id) {
        // Keeps a shortcut from running a command that is disabled at the moment; a command with
        // no known state counts as disabled.
        if (OnUpdateCommand(id).value_or(false))
            OnCommand(id);
    };
    // With Shift a page up or down, else the selection a cell before or after the first
    // selected one.
    const auto pageOrStep = [this, shift](int step) {
        if (!shift)
            SelectAfterFirst(step);
        else if (step < 0 && m_list->HasPreviousPage())
            m_list->ScrollPageUp();
        else if (step > 0 && m_list->HasNextPage())
            m_list->ScrollPageDown();
    };
    // True means the key is used up, even if its command was disabled or had nothing to act on.
    // The caller then looks no further.
    switch (key) {
    case Qt::Key_R: shift ? NudgeScale(1) : correct(1, 1); return true;
    case Qt::Key_I: shift ? NudgeScale(-1) : correct(1, -1); return true;
    case Qt::Key_G: shift ? NudgeCrop(1, 0) : correct(2, 1); return true;
    case Qt::Key_J: shift ? NudgeCrop(-1, 0) : correct(2, -1); return true;
    case Qt::Key_B: shift ? NudgeCrop(0, -1) : correct(3, 1); return true;
    case Qt::Key_K: shift ? NudgeCrop(0, 1) : correct(3, -1); return true;
    // Shift can change the key code itself, so both codes of the key are listed and the modifier
    // alone picks channel 4 or 5.
    case Qt::Key_Period:
    case Qt::Key_Greater: correct(shift ? 5 : 4, 1); return true;
    case Qt::Key_Comma:
    case Qt::Key_Less: correct(shift ? 5 : 4, -1); return true;
    case Qt::Key_A:
        PostToMainWindow(shift ? CorrectionCommand::CropRest : CorrectionCommand::ColorRest);
        return true;
    case Qt::Key_O: run(ImagesCommand::EditImage); return true;
    case Qt::Key_U: run(ImagesCommand::RotateLeft); return true;
    case Qt::Key_W: run(ImagesCommand::RotateRight); return true;
    case Qt::Key_V: run(ImagesCommand::Rotate180); return true;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: run(shift ? ImagesCommand::Untag : ImagesCommand::ImagesOff); return true;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: run(shift ? ImagesCommand::Tag : ImagesCommand::ImagesOn); return true;
    case Qt::Key_Slash:
    case Qt::Key_Question: pageOrStep(-1); return true;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: pageOrStep(1); return true;
    // Switches the crop tool on and off. With another tool active the key is used up without
    // effect.
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        if (m_tool == ToolNone)
            SetTool(ToolCrop);
        else if (m_tool == ToolCrop)
            SetTool(ToolNone);
        return true;
    // Used up without any action, so these letters do not reach the list's navigation.
    case Qt::Key_C:
    case Qt::Key_E:
    case Qt::Key_F:
    case Qt::Key_L:
    case Qt::Key_S: return true;
    default: return false;
    }
}

void CImagesView::OnCommandLineSwitch(const QString& text)
{
    // Needs the two letters and a kind after them, in either case: "FIN123" has kind N and rest
    // "123". Other kinds are ignored.
    if (text.size() <= 2 || text.left(2).toUpper() != QLatin1String("FI"))
        return;
    const QChar kind = text.at(2).toUpper();
    const QString rest = text.mid(3);
    RunCommand([&] {
        if (kind == QLatin1Char('N'))
            m_document.SelectImageByNumber(ReadLeadingInteger(rest));
        else if (kind == QLatin1Char('T'))
            images::SelectImagesByFileName(m_document.Impl(), rest.toStdU16String());
    });
}

bool CImagesView::OnBarcode(const CStringW& code)
{
    bool found = false;
    if (!code.empty()) {
        const QString text = QString::fromStdU16String(code);
        const QChar kind = text.at(0).toUpper();
        const QString rest = text.mid(1);
        const auto byName = [&] { return images::SelectImagesByFileName(m_document.Impl(), rest.toStdU16String()) > 0; };
        const auto byNumber = [&] { return m_document.SelectImageByNumber(ReadLeadingInteger(rest)); };
        RunCommand([&] {
            // The name is tried first, and the number only if no file name matched.
            if (kind == QLatin1Char('/'))
                found = byName() || byNumber();
            else if (kind == QLatin1Char('F') || kind == QLatin1Char('T'))
                found = byName();
            else if (kind == QLatin1Char('N'))
                found = byNumber();
        });
    }
    // An empty code, an unknown first letter and a search without result all end here with the
    // beep and false.
    if (!found)
        CBeeper::Sound(true);
    return found;
}

// Events
