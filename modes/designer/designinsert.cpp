// The canvas view's inserting and editing of objects: the insert commands arm the control's
// insert tool, the rubber band it draws becomes the frame of a new object of the armed kind,
// and a double click edits the selected object on a copy that replaces it on OK, as Set mask
// does with the mask dialogs.

#include "modes/designer/designimageview.h"

#include "document/ui/bitmapmaskdlg.h"
#include "document/ui/imagemaskdlg.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "imaging/objects/textkinds.h"
#include "modes/designer/designbarcodedlg.h"
#include "modes/designer/designfilldlg.h"
#include "modes/designer/designgraphicfile.h"
#include "modes/designer/designgriddlg.h"
#include "modes/designer/designtexteditors.h"

#include <QGuiApplication>

#include <algorithm>
#include <iterator>

using namespace ovuImage;

namespace {

// Casts to the interface the caller is about to use and throws E_NOINTERFACE when the object lacks
// it. A null object throws as well, because casting it gives null, so callers can dereference the
// result at once.
template <class I>
std::shared_ptr<I> Need(const ImageObjectPtr& object)
{
    auto wanted = std::dynamic_pointer_cast<I>(object);
    if (!wanted)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    return wanted;
}

// The inserts that make an object of their kind and open its editor, if it has one, on it; an
// image holder fits its image to its frame.
struct PlainInsert {
    int mode;
    LONG kind;
    bool fitToFrame;
    // Null for a kind without an editor; when the editor returns false, InsertObject drops the new
    // object.
    bool (*edit)(QWidget* parent, const ImageObjectPtr& object);
};

// InsertObject searches this table by mode once its own switch has no case for it. An insert that
// only needs creating, optional fitting and an optional editor takes just a row here; one with
// other steps needs a case in the switch.
const PlainInsert kPlainInserts[] = {
    {INSERT_BARCODE, KIND_BARCODE, false, &EditBarcode},
    {INSERT_BARCODE_2D, KIND_BARCODE_2D, false, &EditBarcode2D},
    {INSERT_LABELED_IMAGE, KIND_LABELED_IMAGE, true, &EditLabeledImage},
    {INSERT_GRID, KIND_GRID, false, &EditGrid},
    {INSERT_FILL, KIND_FILL, false, &EditFill},
    {INSERT_PAGE, KIND_PAGE_AREA, false, nullptr},
};

template <class I>
bool Is(const ImageObjectPtr& object)
{
    return std::dynamic_pointer_cast<I>(object) != nullptr;
}

ImageObjectPtr NewObject(LONG kind)
{
    ImageObjectPtr object;
    ThrowIfFailed(CreateImageObject(kind, &object));
    return object;
}

// New texts start in this face; nothing else of the format is set.
TextCharFormat FaceOnlyFormat()
{
    TextCharFormat format;
    format.mask = CFM_FACE;
    format.SetFace(QStringLiteral("Times New Roman"));
    return format;
}

// Reads the placement first and changes only the fit mode, so the holder's other placement values
// survive. It throws for an object that is not an image holder, so fitToFrame may be set only for
// kinds that are.
void SetFitToFrame(const ImageObjectPtr& object)
{
    auto holder = Need<IImageHolder>(object);
    HolderPlacement placement;
    ThrowIfFailed(holder->GetPlacement(&placement));
    placement.fitMode = FIT_FIT;
    ThrowIfFailed(holder->SetPlacement(placement));
}

// Wraps an object as a VARIANT, the form in which Replace takes the item to be replaced.
VARIANT Named(const std::shared_ptr<IUnknown>& object)
{
    VARIANT value;
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    return value;
}

} // namespace

std::vector<CommandHandler> CDesignImageView::InsertCommands()
{
    // Each insert arms the tool for its kind (again: disarms it), which shows as its mark.
    struct Insert {
        int id;
        int mode;
        const char* text;
        // The button of the "Components" tool bar: its text and picture; none: it has none.
        const char* button;
        const char* picture;
        // A plain function pointer, so the lambdas given here cannot capture and must decide from
        // the design alone.
        bool (*allowed)(const CDesign& design);
    };
    const auto any = [](const CDesign&) { return true; };
    const Insert inserts[] = {
        {ID_INSERT_HOLE, INSERT_HOLE, "&Hole (for image)", "Hole (for image)", ":/designer/insert_hole",
         [](const CDesign& d) { return d.AllowsImageHoles(); }},
        {ID_INSERT_GRID, INSERT_GRID, "G&rid (to place items)", "Grid (to place items)", ":/designer/insert_grid",
         [](const CDesign& d) { return d.GetType() == DESIGN_SHEET_LAYOUT; }},
        {ID_INSERT_GRAPHIC, INSERT_GRAPHIC, "&Graphic", "Graphic", ":/designer/insert_graphic", any},
        {ID_INSERT_TEXT, INSERT_TEXT, "&Text", "Text", ":/designer/insert_text", any},
        {ID_INSERT_CURVED_TEXT, INSERT_CURVED_TEXT, "&Curved text", "Curved text", ":/designer/insert_curved_text", any},
        {ID_INSERT_BARCODE, INSERT_BARCODE, "&Barcode", "Barcode", ":/designer/insert_barcode",
         [](const CDesign& d) { return d.UsesAbstractUnits() == 0; }},
        {ID_INSERT_BARCODE_2D, INSERT_BARCODE_2D, "&2D Barcode", "2D Barcode", ":/designer/insert_barcode_2d",
         [](const CDesign& d) { return d.UsesAbstractUnits() == 0; }},
        {ID_INSERT_LABELED_IMAGE, INSERT_LABELED_IMAGE, "&Labeled image", "Labeled image",
         ":/designer/insert_labeled_image", any},
        {ID_INSERT_FILL, INSERT_FILL, "&Fill", "Fill", ":/designer/insert_fill", any},
        {ID_INSERT_PAGE, INSERT_PAGE, nullptr, nullptr, nullptr, any},
    };
    std::vector<CommandHandler> rows;
    for (const Insert& insert : inserts) {
        // The handlers capture mode and allowed by value: the table is local to this function,
        // while the rows outlive it. The enabling test looks for a design first, since allowed
        // dereferences it.
        rows.push_back(CommandHandler{insert.id, insert.text, [this, mode = insert.mode] { SetInsertMode(mode); },
                                      [this, allowed = insert.allowed] { return GetDesign() && allowed(*GetDesign()); },
                                      [this, mode = insert.mode] { return m_insertMode == mode; }}
                           .Button(insert.button)
                           .Picture(insert.picture));
    }
    rows.push_back({ID_EDIT_OBJECT_ATTRIBUTES, [this] { OnEditObject(); }, [this] {
                        // Without a design or with several objects selected the answer is known,
                        // so the selection is not read at all.
                        if (!GetDesign() || m_selectionCount != 1)
                            return false;
                        // Stays false if the guarded work below stops before it assigns an answer.
                        bool editable = false;
                        RunCommand([&] {
                            const ImageObjectPtr object = SelectedObject();
                            editable = Is<IBitmapFrame>(object) || Is<ITextObject>(object) ||
                                       Is<IBarcodeObject>(object) || Is<IBarcode2DObject>(object) ||
                                       Is<ILabeledImageObject>(object);
                        });
                        return editable;
                    }});
    return rows;
}

// Works as a toggle. With INSERT_TEXT (2) armed, a call with 2 takes the else branch and returns
// to the select tool, while a call with INSERT_BARCODE (4) arms the barcode instead. INSERT_NONE
// disarms whatever was armed.
void CDesignImageView::SetInsertMode(int mode)
{
    if (mode != INSERT_NONE && mode != m_insertMode) {
        m_control->SetTool(CImageCompositeCtrl::ToolInsert);
        // Reset before it is shown, so that the rubber band of an earlier insert does not
        // reappear.
        m_control->ResetInsertFrame();
        m_control->ShowInsertFrame(true);
        m_insertMode = mode;
    } else {
        m_control->SetTool(CImageCompositeCtrl::ToolSelect);
        m_control->ShowInsertFrame(false);
        m_insertMode = INSERT_NONE;
    }
}

void CDesignImageView::OnInsertFrame()
{
    const OvuFrame frame = m_control->GetInsertFrame();
    // A click without a drag: the tool stays armed for the next try.
    if (frame.width == 0 || frame.height == 0)
        return;
    // Declared outside the guarded work so that the result can be used after it; it stays null
    // when the user cancels or the insert fails.
    ImageObjectPtr inserted;
    RunCommand([&] { inserted = InsertObject(m_insertMode, frame); });
    // Comes after InsertObject, which is passed the armed mode, and disarms whether or not an
    // object was made: each drawn frame uses up the tool, even when the editor was cancelled.
    SetInsertMode(INSERT_NONE);
    if (inserted)
        m_control->SelectObject(inserted);
    // An editor dialog may have taken the keyboard focus, so the control gets it back.
    m_control->setFocus();
}

// Creates the object, lets the user edit it and only then inserts it, so a cancelled editor
// returns null with the composite untouched. Failures throw, which is why OnInsertFrame calls this
// under the guard.
ImageObjectPtr CDesignImageView::InsertObject(int mode, const OvuFrame& frame)
{
    ImageObjectPtr object;
    // What Insert gets for all kinds but text, whose case below overwrites it.
    ObjectAttributes attributes{1, frame};
    switch (mode) {
    case INSERT_TEXT: {
        object = NewObject(KIND_TEXT);
        ThrowIfFailed(Need<ITextObject>(object)->SetCharFormat(0, -1, FaceOnlyFormat()));
        ThrowIfFailed(Need<ITextObjectEx>(object)->SetScale(0.85));
        // Runs after the face and scale are set, so the editor opens on a text that already has
        // them.
        if (!EditText(this, object, 0))
            return nullptr;
        // Text goes in with an empty frame in its attributes; the drawn frame still reaches Insert
        // as its own argument.
        attributes = ObjectAttributes{0, OvuFrame()};
        break;
    }
    case INSERT_CURVED_TEXT:
        object = NewObject(KIND_CURVED_TEXT);
        ThrowIfFailed(Need<ITextContent>(object)->SetCharFormat(0, -1, FaceOnlyFormat()));
        if (!EditCurvedText(this, object, 0))
            return nullptr;
        break;
    case INSERT_HOLE:
        object = NewObject(KIND_IMAGE_HOLDER);
        SetFitToFrame(object);
        // The hole gets a default VARIANT as its image, not a picture.
        ThrowIfFailed(object->SetValue(QStringLiteral("image"), VARIANT()));
        break;
    case INSERT_GRAPHIC:
        // Here the file chooser supplies the finished object, so nothing is created beforehand;
        // null means there is nothing to insert.
        object = ChooseGraphicFile(this);
        if (!object)
            return nullptr;
        break;
    default: {
        const auto plain = std::find_if(std::begin(kPlainInserts), std::end(kPlainInserts),
                                        [mode](const PlainInsert& insert) { return insert.mode == mode; });
        // A mode with neither a case nor a row, such as INSERT_NONE, inserts nothing.
        if (plain == std::end(kPlainInserts))
            return nullptr;
        object = NewObject(plain->kind);
        if (plain->fitToFrame)
            SetFitToFrame(object);
        // A kind without an editor goes straight in: INSERT_PAGE is neither fitted nor edited,
        // whereas INSERT_LABELED_IMAGE is fitted first and then opened in its editor.
        if (plain->edit && !plain->edit(this, object))
            return nullptr;
        break;
    }
    }
    ThrowIfFailed(CurrentComposite()->Insert(VARIANT(), QString(), &frame, &attributes, object));
    return object;
}

// Gives null unless exactly one item is selected and it is an image object, so callers must test
// the result. Failing to read the item throws.
ImageObjectPtr CDesignImageView::SelectedObject() const
{
    const ParseItemArray& selection = m_control->GetSelection();
    if (selection.GetCount() != 1)
        return nullptr;
    std::shared_ptr<IUnknown> unknown;
    ThrowIfFailed(selection.GetParseItemAt(0)->GetObject(&unknown));
    return std::dynamic_pointer_cast<IImageObject>(unknown);
}

// Serves both the control's edit gesture and the ID_EDIT_OBJECT_ATTRIBUTES command, so both run
// under the same guard.
void CDesignImageView::OnEditObject()
{
    RunCommand([&] { EditSelectedObject(); });
    m_control->setFocus();
}

// The old object itself names the place to fill, so it must still be in the current composite.
// Selecting comes after the replacement, when the new object is part of the composite.
void CDesignImageView::ReplaceSelected(const ImageObjectPtr& object, const ImageObjectPtr& by, bool select)
{
    ThrowIfFailed(CurrentComposite()->Replace(Named(object), by));
    if (select)
        m_control->SelectObject(by);
}

void CDesignImageView::EditSelectedObject()
{
    const ImageObjectPtr object = SelectedObject();
    if (!object)
        return;
    ImageObjectPtr copy;
    // The editors work on this clone, so cancelling or failing midway leaves the design's own
    // object as it was, and OK reaches the composite as a single Replace.
    ThrowIfFailed(object->Clone(&copy));
    bool edited = false;
    auto bitmap = std::dynamic_pointer_cast<IBitmapFrame>(copy);
    // Shift on a bitmap opens its mask dialog; without Shift the next branch offers another file.
    // The order of the tests matters, because the first interface that matches decides the editor.
    if (bitmap && QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        ImagePtr image;
        ThrowIfFailed(bitmap->GetImage(&image));
        if (!image)
            return;
        CBitmapMaskDlg dialog(image, this);
        edited = dialog.exec() == QDialog::Accepted;
        m_control->setFocus();
        if (edited) {
            // The mask is worked into the image only after OK, and the image is then put back into
            // the clone, which the end of the method swaps in.
            ApplyBitmapMask(image);
            ThrowIfFailed(bitmap->SetImage(image));
        }
    } else if (bitmap || Is<IVectorFrame>(copy)) {
        // Another picture takes the old one's place; it is not selected.
        if (const ImageObjectPtr picture = ChooseGraphicFile(this))
            ReplaceSelected(object, picture, false);
        // Returns here because the chosen picture has already replaced the object; the clone is
        // not used.
        return;
    } else if (Is<ITextObject>(copy)) {
        edited = EditText(this, copy, 0);
    } else if (Is<ICurvedTextObject>(copy)) {
        edited = EditCurvedText(this, copy, 0);
    } else if (Is<IBarcodeObject>(copy)) {
        edited = EditBarcode(this, copy);
    } else if (Is<IBarcode2DObject>(copy)) {
        edited = EditBarcode2D(this, copy);
    } else if (Is<ILabeledImageObject>(copy)) {
        edited = EditLabeledImage(this, copy);
    } else if (Is<IGridObject>(copy)) {
        edited = EditGrid(this, copy);
    } else if (Is<IFillObject>(copy)) {
        edited = EditFill(this, copy);
    }
    // False after a cancel and for a kind no branch handles; the clone is then simply dropped.
    if (edited)
        ReplaceSelected(object, copy, true);
}

bool CDesignImageView::CanSetMask() const
{
    const ImageObjectPtr object = SelectedObject();
    return object && (Is<IObjectMask>(object) || Is<IBitmapFrame>(object));
}

void CDesignImageView::SetMask()
{
    const ImageObjectPtr object = SelectedObject();
    if (!object)
        return;
    // The shown root has no composite above it to be replaced in: it takes the mask itself.
    const bool root = m_rootSelected;
    // For the root, copy stays the object itself, so a mask set through it changes the live root
    // directly; any other object is cloned and swapped in after OK.
    ImageObjectPtr copy = object;
    if (!root)
        ThrowIfFailed(object->Clone(&copy));
    auto bitmap = std::dynamic_pointer_cast<IBitmapFrame>(copy);
    // Shift works the opposite way to EditSelectedObject: plain Set mask on a bitmap edits the
    // mask of its image, and with Shift the bitmap falls through to the object mask below, if it
    // supports one.
    if (bitmap && !QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        ImagePtr image;
        ThrowIfFailed(bitmap->GetImage(&image));
        if (!image)
            return;
        CBitmapMaskDlg dialog(image, this);
        if (dialog.exec() == QDialog::Accepted) {
            ApplyBitmapMask(image);
            ThrowIfFailed(bitmap->SetImage(image));
            ReplaceSelected(object, copy, true);
        }
        m_control->setFocus();
        // Ends here even after a cancel, so that a bitmap is not offered the object mask dialog as
        // well.
        return;
    }
    if (auto masked = std::dynamic_pointer_cast<IObjectMask>(copy)) {
        ImagePtr mask;
        ThrowIfFailed(masked->GetMask(&mask));
        CImageMaskDlg dialog(mask, this);
        if (dialog.exec() == QDialog::Accepted) {
            ThrowIfFailed(masked->SetMask(dialog.GetMask()));
            // The root already carries the new mask; a clone shows it only once it has taken the
            // object's place.
            if (!root)
                ReplaceSelected(object, copy, true);
        }
    }
    m_control->setFocus();
}
