/*
 * Builds small designs and drives the designer's canvas on them with synthetic mouse and key
 * events. The free functions make objects, frames and templates; the fixture puts such a template
 * into a visible frame, and its helpers turn inches into pixels, send the events and read the
 * results back from the design. The view, the control and the root object are fetched anew at each
 * use, so they stay right after a test changes the design. A design must be shown before positions
 * or items are asked for. The designer settings are shared by the whole program, so the fixture
 * resets them before each test and puts them back afterwards.
 */
#pragma once

// A designer frame on a design of fills at known frames, and the mouse and keys that drive
// its canvas: the fixture of the canvas tests.

#include "designer/design.h"
#include "designer/designfile.h"
#include "document/core/document.h"
#include "foundation/comerror.h"
#include "imaging/objects/kinds.h"
#include "modes/designer/designersettings.h"
#include "modes/designer/designerframe.h"
#include "modes/designer/designimageview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace designtest {

using namespace ovuImage;

inline ImageObjectPtr MakeObject(LONG kind)
{
    ImageObjectPtr object;
    EXPECT_EQ(CreateImageObject(kind, &object), S_OK);
    return object;
}

// Both colours are the same, which makes the fill one flat colour.
inline ImageObjectPtr Fill(COLORREF color)
{
    ImageObjectPtr fill = MakeObject(KIND_FILL);
    std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(color, color);
    return fill;
}

// A new template of the kind whose printable layout is `size` and holds the objects.
inline std::unique_ptr<CDesignTemplate> MakeDesign(const TOvuSize& size,
                                                   const std::vector<std::pair<OvuFrame, ImageObjectPtr>>& objects,
                                                   int kind = DESIGN_PACK_PLATE_SIZED)
{
    std::unique_ptr<CDesignTemplate> design = NewDesign(kind);
    const DesignObjectPtr root = design->GetObject(false);
    EXPECT_EQ(std::dynamic_pointer_cast<IImageObject>(root)->SetFrame(size), S_OK);
    for (const auto& [frame, object] : objects) {
        const ObjectAttributes attributes{1, frame};
        EXPECT_EQ(root->Insert(VARIANT(), QString(), &frame, &attributes, object), S_OK);
    }
    return design;
}

inline OvuFrame Inches(double cx, double cy, double w, double h, double angle = 0)
{
    return OvuFrame{UNITS_INCH, cx, cy, w, h, angle};
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are saved and reset before the frame is made, so that it starts from the
        // defaults whatever an earlier test or the user left there.
        m_saved = GetDesignerSettings();
        GetDesignerSettings() = DesignerSettings();
        frame = std::make_unique<CDesignerFrame>(ModeContext(m_document));
        frame->resize(800, 600);
        frame->show();
        // Lets the pending layout and show events run, since the tests work with the real geometry
        // of the control.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The frame goes first, so that it no longer exists when the saved settings come back.
        frame.reset();
        GetDesignerSettings() = m_saved;
    }

    // Shows a 6 x 4 inch design of the given objects (fills when only frames are given).
    void Show(const std::vector<OvuFrame>& frames, TOvuSize size = TOvuSize{UNITS_INCH, 6, 4, 0})
    {
        std::vector<std::pair<OvuFrame, ImageObjectPtr>> objects;
        // Each fill gets a colour of its own: 0x3060C0, then 0x4080F0, and so on.
        COLORREF color = 0x3060C0;
        for (const OvuFrame& f : frames) {
            objects.push_back({f, Fill(color)});
            color += 0x102030;
        }
        frame->SetDesign(MakeDesign(size, objects));
        QApplication::processEvents();
    }

    CDesignImageView& View() { return *frame->View(); }
    CImageCompositeCtrl& Ctrl() { return View().Control(); }
    std::shared_ptr<IImageComposite> Root() { return View().GetCurrentObject(false); }

    // Counts from 0 among the objects of the root. The control's GetItem and ItemRect count the
    // root as 0, so object 0 here is item 1 there.
    OvuFrame FrameOf(int index)
    {
        OvuFrame f;
        EXPECT_EQ(Root()->GetItemFrame(VariantFromI4(index), &f), S_OK);
        return f;
    }
    ImageObjectPtr ObjectAt(int index)
    {
        ImageObjectPtr object;
        EXPECT_EQ(Root()->GetItem(VariantFromI4(index), &object), S_OK);
        return object;
    }
    LONG Count()
    {
        LONG count = 0;
        Root()->GetCount(&count);
        return count;
    }

    // Pixels per inch of the shown design.
    double PixelsPerInch() { return Ctrl().ImageRect().width() / 6.0; }
    // Turns a place in the design, in inches, into a pixel of the control. It holds only for a
    // design 6 inches wide, since the scale is the shown width divided by 6: at 600 pixels an inch
    // is 100, and At(2.2, 2) lies 220 right of and 200 below the image's corner.
    QPoint At(double x, double y)
    {
        const QRect image = Ctrl().ImageRect();
        return QPoint(int(std::lround(image.left() + x * PixelsPerInch())),
                      int(std::lround(image.top() + y * PixelsPerInch())));
    }

    void Press(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(&Ctrl(), Qt::LeftButton, modifiers, at);
    }
    void Move(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event is built by hand because QTest::mouseMove takes neither buttons nor modifiers,
        // and a drag needs the left button reported as held.
        QMouseEvent move(QEvent::MouseMove, at, Ctrl().mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(&Ctrl(), &move);
    }
    void Release(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(&Ctrl(), Qt::LeftButton, modifiers, at);
    }
    void Click(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Press(at, modifiers);
        Release(at, modifiers);
    }
    // Moves in equal steps, the last of them exactly on the end point, before the button is
    // released there. Over (100, 40) with four steps the first move is (25, 10).
    void Drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int steps = 4)
    {
        Press(from, modifiers);
        for (int i = 1; i <= steps; ++i)
            Move(from + (to - from) * i / steps, modifiers);
        Release(to, modifiers);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&Ctrl(), Qt::Key(key), modifiers);
    }
    // A command that nobody answers counts as disabled here. Where the difference matters, ask
    // OnUpdateCommand directly.
    bool Enabled(int id) { return View().OnUpdateCommand(id).value_or(false); }
    // How many times Undo can run in a row.
    int UndoDepth()
    {
        // Counting really undoes: afterwards the design is in the oldest state the history
        // reaches, and later checks in a test start from there. The limit keeps a history that
        // never ends from hanging the test.
        int depth = 0;
        while (Enabled(ID_EDIT_UNDO) && depth < 1000) {
            View().OnCommand(ID_EDIT_UNDO);
            ++depth;
        }
        return depth;
    }

    // The designer edits design files, not the job: it is made without one.
    CTheDocument m_document{CTheDocument::StoreNone};
    // Declared after the document, so it would also be destroyed before it.
    std::unique_ptr<CDesignerFrame> frame;

private:
    DesignerSettings m_saved;
};

} // namespace designtest
