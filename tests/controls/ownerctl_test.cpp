/*
 * Exercises a COwnerCtl from outside: tests create it under a plain QWidget, send it Qt paint,
 * mouse, key and wheel events, and compare what reached the control, its owner and its notify
 * signal. Small subclasses write each call into a string list, so that both the calls and their
 * order can be checked. The remaining tests cover delayed repainting, exceptions thrown by
 * handlers, replacing a dialog item and registering with the application's event source.
 * ShownPainted and Shown wait until the parent window is exposed before a test goes on.
 */
#include "controls/ownerctl.h"

#include "foundation/event.h"
#include "foundation/idletimeevent.h"
#include "platform/prompt.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Gives gtest one readable string, so a mismatch prints the whole sequence. The entries "ctl lup"
// and "ctl ldbl" become "ctl lup | ctl ldbl".
std::string Joined(const QStringList& log)
{
    return log.join(QStringLiteral(" | ")).toStdString();
}

// A control that writes down what reaches its own operations.
class LoggingCtl : public COwnerCtl {
public:
    using COwnerCtl::COwnerCtl;

    // Shown appends the notify signals to this same list, which is what makes the order of
    // notification and handling testable.
    QStringList log;
    int inits = 0;

    void OnCtlLButtonDown(UINT, int x, int y) override { log << QStringLiteral("ctl ldown %1,%2").arg(x).arg(y); }
    void OnCtlLButtonUp(UINT, int, int) override { log << QStringLiteral("ctl lup"); }
    void OnCtlLButtonDblClk(UINT, int, int) override { log << QStringLiteral("ctl ldbl"); }
    void OnCtlRButtonDown(UINT, int, int) override { log << QStringLiteral("ctl rdown"); }
    void OnCtlRButtonUp(UINT, int, int) override { log << QStringLiteral("ctl rup"); }
    void OnCtlRButtonDblClk(UINT, int, int) override { log << QStringLiteral("ctl rdbl"); }
    // The flags are logged along with the key, because a test compares them with the MK_ value of
    // the modifier held.
    void OnCtlKeyDown(UINT key, UINT, UINT flags) override
    {
        log << QStringLiteral("ctl key %1 %2").arg(key).arg(flags);
    }
    // The QChar makes the log show the character itself, "ctl char A", instead of its number.
    void OnCtlChar(UINT c, UINT, UINT) override { log << QStringLiteral("ctl char %1").arg(QChar(c)); }
    void OnCtlSetFocus() override { log << QStringLiteral("ctl setfocus"); }
    void OnCtlKillFocus() override { log << QStringLiteral("ctl killfocus"); }
    void OnCtlInit() override { ++inits; }
};

// An owner that handles painting only, counting the paints and their update rectangles.
class PaintingOwner : public COwnerCtlOwner {
public:
    // Tests set this back to 0 after the first paints, so they count only the paints they cause.
    int paints = 0;
    QRect lastUpdate;
    QRect lastClient;
    // When set, OnCtlPaint throws after recording its arguments but before filling, so the call is
    // counted and no colour is drawn.
    bool fail = false;

    void OnCtlPaint(COwnerCtl*, QPainter& dc, const QRect& client, const QRect& update) override
    {
        ++paints;
        lastUpdate = update;
        lastClient = client;
        if (fail)
            throw std::runtime_error("painter broke");
        dc.fillRect(update, Qt::darkCyan);
    }
};

// A control painted by its owner, shown and past its first paints.
struct ShownPainted {
    // Members are destroyed in reverse order, so the parent and the control under it go before the
    // owner that the control refers to. Keep the owner first.
    PaintingOwner owner;
    QWidget parent;
    COwnerCtl* ctl;

    ShownPainted()
    {
        ctl = new COwnerCtl(&owner, nullptr);
        ctl->Create(WS_VISIBLE, QRect(0, 0, 60, 40), &parent, 1);
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        // Runs the event loop a little longer, so that paints still queued from showing the window
        // do not end up in a test's count.
        QTest::qWait(50);
    }
};

// A parent that shows the control, the control's notifications logged in the same list.
struct Shown {
    QWidget parent;
    LoggingCtl* ctl;

    explicit Shown(COwnerCtlOwner* owner = nullptr)
    {
        parent.resize(200, 150);
        ctl = new LoggingCtl(owner, nullptr);
        ctl->Create(WS_VISIBLE, QRect(10, 10, 120, 90), &parent, 3135);
        // The lambda keeps a pointer to this Shown, so the object must stay where it was built.
        // Passing ctl as the context ends the connection when the control is destroyed.
        QObject::connect(ctl, &COwnerCtl::notify, ctl, [this](int id, int code) {
            ctl->log << QStringLiteral("notify %1 %2").arg(id).arg(code);
        });
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
};

// The empty render flags keep QWidget::render from drawing the widget's background itself. Magenta
// surviving in two opposite corners therefore shows that the control's paint handling left the
// picture alone.
TEST(OwnerCtl, WithoutOwnerOrOverridesPaintsNothingNotEvenTheBackground)
{
    QWidget parent;
    COwnerCtl ctl(nullptr, nullptr);
    ctl.Create(WS_VISIBLE, QRect(0, 0, 40, 30), &parent, 1);
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    ctl.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_EQ(picture.pixelColor(39, 29), QColor(Qt::magenta));
    EXPECT_TRUE(ctl.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(OwnerCtl, OwnerPaintsTheClientArea)
{
    PaintingOwner owner;
    QWidget parent;
    COwnerCtl ctl(&owner, nullptr);
    ctl.Create(WS_VISIBLE, QRect(0, 0, 40, 30), &parent, 1);
    // Grabbing renders the widget at once, so the parent need not be shown for the owner to be
    // called.
    const QImage picture = ctl.grab().toImage();
    EXPECT_EQ(owner.lastClient, QRect(0, 0, 40, 30));
    EXPECT_EQ(picture.pixelColor(20, 15), QColor(Qt::darkCyan));
}

// What a press, a release and a double click of each button bring about, in order: the
// parent hears of presses and releases before the control's own handling, never of the
// double click.
struct ClickCase {
    // Used as the test's name suffix and by PrintTo, so it must be unique and made of characters
    // gtest accepts in names.
    const char* name;
    Qt::MouseButton button;
    QStringList expected;
};

// Found by gtest through argument-dependent lookup. Without it, a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class OwnerCtlClicks : public ::testing::TestWithParam<ClickCase> {};

// The log starts with "ctl setfocus", because the first press also brings the focus. The later
// events add no second focus entry.
TEST_P(OwnerCtlClicks, NotifyTheParentBeforeTheControlsOwnHandling)
{
    Shown shown;
    QTest::mousePress(shown.ctl, GetParam().button, Qt::NoModifier, QPoint(5, 6));
    QTest::mouseRelease(shown.ctl, GetParam().button, Qt::NoModifier, QPoint(5, 6));
    QTest::mouseDClick(shown.ctl, GetParam().button, Qt::NoModifier, QPoint(5, 6));
    EXPECT_EQ(Joined(shown.ctl->log), Joined(GetParam().expected));
}

// The codes differ by button: -2 and -3 for the left press and release, -5 and -6 for the right.
// The closing lambda names the cases Left and Right instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Buttons, OwnerCtlClicks,
    ::testing::Values(
        ClickCase{"Left", Qt::LeftButton,
                  {"ctl setfocus", "notify 3135 -2", "ctl ldown 5,6", "notify 3135 -3", "ctl lup", "ctl ldbl"}},
        ClickCase{"Right", Qt::RightButton,
                  {"ctl setfocus", "notify 3135 -5", "ctl rdown", "notify 3135 -6", "ctl rup", "ctl rdbl"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwnerCtl, AnOwnerOfPaintingOnlyLeavesInputToTheControl)
{
    PaintingOwner owner;
    Shown shown(&owner);
    QTest::mousePress(shown.ctl, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
    // One key press carrying text has to produce two calls, first OnCtlKeyDown with MK_SHIFT and
    // then OnCtlChar with "A". Sending it directly to the control makes the test independent of
    // which window is active.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    QApplication::sendEvent(shown.ctl, &key);
    EXPECT_EQ(Joined(shown.ctl->log), Joined(QStringList{"ctl setfocus", "notify 3135 -2", "ctl ldown 7,8",
                                           QStringLiteral("ctl key %1 %2").arg(int(Qt::Key_A)).arg(MK_SHIFT),
                                           "ctl char A"}));
    EXPECT_GT(owner.paints, 0);
}

// An owner that takes the input: the control's own operations are not called.
class InputOwner : public COwnerCtlOwner {
public:
    QStringList log;
    void OnCtlLButtonDown(COwnerCtl*, UINT flags, int x, int y) override
    {
        log << QStringLiteral("owner ldown %1 %2,%3").arg(flags).arg(x).arg(y);
    }
    // The position is logged as received. The test expects screen coordinates here, unlike the
    // mouse buttons, whose positions are relative to the control.
    void OnCtlMouseWheel(COwnerCtl*, UINT, short delta, int x, int y) override
    {
        log << QStringLiteral("owner wheel %1 %2,%3").arg(delta).arg(x).arg(y);
    }
    void OnCtlKeyDown(COwnerCtl*, UINT key, UINT, UINT) override { log << QStringLiteral("owner key %1").arg(key); }
};

TEST(OwnerCtl, AnOwnerTakesMouseWheelAndKeysAndNeverTheFocus)
{
    InputOwner owner;
    Shown shown(&owner);
    QTest::mousePress(shown.ctl, Qt::LeftButton, Qt::ControlModifier, QPoint(3, 4));
    const QPoint screen = shown.ctl->mapToGlobal(QPoint(20, 30));
    QWheelEvent wheel(QPointF(20, 30), QPointF(screen), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.ctl, &wheel);
    // The press has already given the control the focus, so this adds no second "ctl setfocus" to
    // the expected log.
    shown.ctl->setFocus();
    QTest::keyClick(shown.ctl, Qt::Key_Down);
    shown.ctl->clearFocus();
    // An accepted wheel event is not passed on to the parent widget.
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(Joined(owner.log), Joined(QStringList{QStringLiteral("owner ldown %1 3,4").arg(MK_LBUTTON | MK_CONTROL),
                                      QStringLiteral("owner wheel -240 %1,%2").arg(screen.x()).arg(screen.y()),
                                      QStringLiteral("owner key %1").arg(int(Qt::Key_Down))}));
    // Only the notification and the focus changes reached the control; the key's text went
    // to the control's character handling, which the owner did not take.
    EXPECT_EQ(Joined(shown.ctl->log), Joined(QStringList{"ctl setfocus", "notify 3135 -2", "ctl killfocus"}));
}

TEST(OwnerCtl, RedrawLaterRepaintsOnceAfterTheLastCall)
{
    ShownPainted shown;
    PaintingOwner& owner = shown.owner;
    COwnerCtl* ctl = shown.ctl;
    owner.paints = 0;
    QElapsedTimer clock;
    for (int call = 0; call < 3; ++call) {
        // Restarted before each call, so the clock ends up measuring from the last one. The first
        // call lies about 100 ms earlier, so a delay counted from it would end near 400 ms and
        // fail the check for 500.
        clock.start();
        ctl->RedrawLater(500);
        QTest::qWait(50);
    }
    EXPECT_EQ(owner.paints, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.paints == 1; }, 5000));
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_EQ(owner.lastUpdate, QRect(0, 0, 60, 40));
    // Leaves time for a surplus repaint from one of the earlier calls to show itself.
    QTest::qWait(100);
    EXPECT_EQ(owner.paints, 1);
}

TEST(OwnerCtl, APaintBeforeTheDelayDrawsTheWholeControlAndCancelsTheTimedRepaint)
{
    ShownPainted shown;
    PaintingOwner& owner = shown.owner;
    COwnerCtl* ctl = shown.ctl;
    ctl->RedrawLater(300);
    owner.paints = 0;
    // Asks for a 10x10 corner only, yet the wait below needs an update of the full 60x40, since a
    // pending delayed redraw means the whole content is out of date.
    ctl->repaint(QRect(0, 0, 10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.lastUpdate == QRect(0, 0, 60, 40); }, 5000))
        << owner.paints << " " << owner.lastUpdate.width() << "x" << owner.lastUpdate.height();
    const int paints = owner.paints;
    // Longer than the 300 ms delay, so a timer still running would raise the count.
    QTest::qWait(500);
    EXPECT_EQ(owner.paints, paints);
}

TEST(OwnerCtl, AFailingPainterLeavesTheControlWorking)
{
    PaintingOwner owner;
    owner.fail = true;
    QWidget parent;
    COwnerCtl ctl(&owner, nullptr);
    ctl.Create(WS_VISIBLE, QRect(0, 0, 40, 30), &parent, 1);
    // Records questions put to the user. A failure while painting must stay silent, whereas one in
    // an input handler is shown, as the click test below expects.
    ScriptedPrompts prompts;
    ctl.grab();
    owner.fail = false;
    EXPECT_EQ(ctl.grab().toImage().pixelColor(5, 5), QColor(Qt::darkCyan));
    EXPECT_TRUE(prompts.asked().empty());
}

class ThrowingCtl : public COwnerCtl {
public:
    using COwnerCtl::COwnerCtl;
    void OnCtlLButtonDown(UINT, int, int) override { throw std::runtime_error("Click failed"); }
};

TEST(OwnerCtl, AFailingInputHandlerIsReportedNotThrownIntoTheEventLoop)
{
    QWidget parent;
    ThrowingCtl ctl(nullptr, nullptr);
    ctl.Create(WS_VISIBLE, QRect(0, 0, 40, 30), &parent, 1);
    ScriptedPrompts prompts;
    // The answer has to be in place before the press, because the message is asked for while the
    // press is being handled.
    prompts.answer(IDOK);
    QTest::mousePress(&ctl, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // An ASSERT, because the next line indexes the first prompt and must not run when there is
    // none.
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Click failed"));
}

TEST(OwnerCtl, TakesThePlaceOfTheDialogItemWithItsId)
{
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Preview"));
    auto* item = new QWidget;
    item->setObjectName(QStringLiteral("preview"));
    item->setProperty("controlId", 3242);
    layout->addWidget(label);
    layout->addWidget(item);
    // A QPointer turns null when its widget is deleted, which is how the test sees that the
    // replaced item is gone.
    QPointer<QWidget> placeholder(item);

    auto* ctl = new LoggingCtl(nullptr, nullptr);
    // An id that no item carries must leave the control untouched, with no OnCtlInit and no
    // parent, so the same object can be tried again below.
    EXPECT_FALSE(ctl->SubclassDlgItem(3243, &dialog));
    EXPECT_EQ(ctl->inits, 0);
    EXPECT_FALSE(ctl->parent());

    // On success the control takes over the item's layout position, id, object name and parent,
    // and OnCtlInit runs exactly once.
    ASSERT_TRUE(ctl->SubclassDlgItem(3242, &dialog));
    EXPECT_EQ(ctl->inits, 1);
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(ctl->parentWidget(), &dialog);
    EXPECT_EQ(layout->indexOf(ctl), 1);
    EXPECT_EQ(ctl->GetDlgCtrlID(), 3242);
    EXPECT_EQ(ctl->objectName(), QStringLiteral("preview"));
}

TEST(OwnerCtl, JoinsTheApplicationsEventSourceUntilDestroyed)
{
    EventSource events;
    COwnerCtl::SetAppEventSource(&events);
    {
        // Constructing the control is enough to register it; Create is not called. The inner block
        // destroys it while the event source still exists.
        COwnerCtl ctl;
        EXPECT_EQ(events.Sinks(), std::vector<EventSink*>{&ctl});
        IdleTimeEvent idle;
        events.FireEvent(idle);
        EXPECT_FALSE(idle.moreTime);
    }
    // The source is a local variable and the setting is static, so it has to be cleared before the
    // test returns or later controls would be given a dangling pointer.
    COwnerCtl::SetAppEventSource(nullptr);
    EXPECT_TRUE(events.Sinks().empty());
}

} // namespace
