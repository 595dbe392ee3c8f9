/*
 * Sends Qt drag events to widgets that are also CDragDropTarget and checks both directions of the
 * translation. On the way in, buttons, modifiers and position become the key state and point of an
 * operation; on the way out, the DROPEFFECT it returns becomes the event's action and acceptance.
 * A widget has to be registered before the events reach its operations. The last tests cover
 * DroppedLocalFiles, which picks local paths out of the dragged URLs.
 */
#include "controls/dragdroptarget.h"

#include "support/printers.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A widget that is a drop target by inheritance and records what reached it.
class DropView : public QWidget, public CDragDropTarget {
public:
    // The operations in the order they were called, which shows when one was skipped.
    std::vector<std::string> calls;
    // The effects are answers a test sets in advance; left alone, they refuse the drag.
    DROPEFFECT enterEffect = DROPEFFECT_NONE;
    DROPEFFECT overEffect = DROPEFFECT_NONE;
    DROPEFFECT scrollEffect = DROPEFFECT_NONE;
    bool dropResult = false;
    DWORD lastKeyState = 0;
    QPoint lastPoint;
    // What the drop handed over, kept because the event and its data belong to the test and not to
    // the view.
    DROPEFFECT droppedEffect = 0;
    QStringList droppedFiles;

    bool OnDrop(QWidget* window, const QMimeData* data, DROPEFFECT effect, const QPoint& point) override
    {
        // A drop brings no key state, so 0 is recorded and the state of an earlier call is
        // overwritten.
        Record("drop", window, 0, point);
        droppedEffect = effect;
        droppedFiles = DroppedLocalFiles(data);
        return dropResult;
    }
    DROPEFFECT OnDragEnter(QWidget* window, const QMimeData*, DWORD keyState, const QPoint& point) override
    {
        Record("enter", window, keyState, point);
        return enterEffect;
    }
    void OnDragLeave(QWidget* window) override { Record("leave", window, 0, QPoint()); }
    DROPEFFECT OnDragOver(QWidget* window, const QMimeData*, DWORD keyState, const QPoint& point) override
    {
        Record("over", window, keyState, point);
        return overEffect;
    }
    DROPEFFECT OnDragScroll(QWidget* window, DWORD keyState, const QPoint& point) override
    {
        Record("scroll", window, keyState, point);
        return scrollEffect;
    }

private:
    void Record(const char* call, QWidget* window, DWORD keyState, const QPoint& point)
    {
        // The view is registered for itself, so the window passed along must be the view.
        EXPECT_EQ(window, this);
        calls.push_back(call);
        lastKeyState = keyState;
        lastPoint = point;
    }
};

// A plain target that overrides nothing.
class PlainView : public QWidget, public CDragDropTarget {};

// The caller owns the returned data. Drag events merely point to it, so it has to outlive those
// that carry it.
QMimeData* Files(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

TEST(DragDropTargetTest, ForwardsTheDragEventsToTheOperations)
{
    DropView view;
    ASSERT_TRUE(view.Register(&view));
    EXPECT_TRUE(view.acceptDrops());
    std::unique_ptr<QMimeData> data(Files({QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg"))}));

    // The effect allows only moving: that is the action, whatever the modifiers propose.
    view.enterEffect = DROPEFFECT_MOVE;
    // Both actions are possible and two modifiers are held, so the button and the modifiers must
    // all show up in the key state.
    QDragEnterEvent enter(QPoint(5, 6), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    EXPECT_EQ(view.lastKeyState, MK_LBUTTON | MK_CONTROL | MK_SHIFT);
    EXPECT_EQ(view.lastPoint, QPoint(5, 6));

    // A move asks the scroll first, then the operation of the place.
    view.overEffect = DROPEFFECT_COPY;
    QDragMoveEvent move(QPoint(7, 8), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::RightButton, Qt::AltModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    // Both operations of the move record the state; the one seen here is from the later call,
    // OnDragOver.
    EXPECT_EQ(view.lastKeyState, MK_RBUTTON | MK_ALT);

    // While it scrolls, the scroll's answer stands for the move.
    view.scrollEffect = DROPEFFECT_SCROLL | DROPEFFECT_MOVE;
    // The scroll bit goes along with an ordinary effect, and the action is taken from the latter.
    // OnDragOver is not asked, so the list of calls gains a single "scroll" here.
    QDragMoveEvent scrolling(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &scrolling);
    EXPECT_EQ(scrolling.dropAction(), Qt::MoveAction);
    view.scrollEffect = DROPEFFECT_NONE;

    // A place that takes nothing: the move is refused, the drag goes on.
    view.overEffect = DROPEFFECT_NONE;
    // The scroll answers nothing again, so the place is asked and its refusal leaves the event
    // unaccepted.
    QDragMoveEvent refused(QPoint(9, 9), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);

    // The leave ended the first drag, so a second one is begun by sending the same enter event
    // again before the drop.
    QApplication::sendEvent(&view, &enter);
    view.dropResult = true;
    QDropEvent drop(QPointF(10, 11), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The effect given to OnDrop follows the action set on the event, here a copy, although the
    // enter had answered with a move.
    drop.setDropAction(Qt::CopyAction);
    QApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(view.droppedEffect, DROPEFFECT_COPY);
    EXPECT_EQ(view.lastPoint, QPoint(10, 11));
    EXPECT_EQ(view.droppedFiles, QStringList{QStringLiteral("/photos/a.jpg")});

    // By event: enter; scroll and over for the first move; scroll alone while scrolling; scroll
    // and over for the refused move; leave; then enter and drop.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"enter", "scroll", "over", "scroll", "scroll", "over", "leave",
                                                    "enter", "drop"}));
}

TEST(DragDropTargetTest, ARefusedDropIsNotAccepted)
{
    DropView view;
    view.Register(&view);
    std::unique_ptr<QMimeData> data(Files({}));
    // dropResult is still false, and that answer from OnDrop is what keeps the event from being
    // accepted.
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    EXPECT_FALSE(drop.isAccepted());
}

TEST(DragDropTargetTest, DefaultsTakeNothing)
{
    PlainView view;
    view.Register(&view);
    std::unique_ptr<QMimeData> data(Files({QUrl::fromLocalFile(QStringLiteral("/a.jpg"))}));
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    // No effect from the default operation comes back as IgnoreAction, though the source offered a
    // copy.
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    QDragMoveEvent move(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    EXPECT_FALSE(drop.isAccepted());
}

TEST(DragDropTargetTest, RegisterRefusedWithoutAWindowTriesAgainLater)
{
    DropView view;
    // A refused call leaves the target unregistered, so it does not use up the one registration.
    EXPECT_FALSE(view.Register(nullptr));
    EXPECT_FALSE(view.IsRegistered());
    EXPECT_TRUE(view.Register(&view));
    EXPECT_TRUE(view.IsRegistered());
    QWidget other;
    // Being registered already, the target answers true but stays with its first window.
    EXPECT_TRUE(view.Register(&other));
    EXPECT_FALSE(other.acceptDrops()) << "a later call does nothing";
}

// One URL and the paths expected from it; an empty list means the URL must be left out.
struct UrlCase {
    const char* name;
    QString url;
    QStringList files;
};
// GoogleTest finds this overload by the argument's type and prints the name in place of the
// object's bytes.
void PrintTo(const UrlCase& c, std::ostream* out) { *out << c.name; }

class DroppedFilesTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DroppedFilesTest, OnlyFilesOfThisMachineCount)
{
    QMimeData data;
    data.setUrls({QUrl(GetParam().url)});
    EXPECT_EQ(DroppedLocalFiles(&data), GetParam().files);
}

// A local path comes back decoded, %20 as a space. An empty host or localhost means this machine;
// a file URL with another host is left out just like the other schemes.
INSTANTIATE_TEST_SUITE_P(
    Urls, DroppedFilesTest,
    ::testing::Values(UrlCase{"LocalFile", QStringLiteral("file:///home/ann/a%20b.jpg"), {QStringLiteral("/home/ann/a b.jpg")}},
                      UrlCase{"Localhost", QStringLiteral("file://localhost/tmp/x.png"), {QStringLiteral("/tmp/x.png")}},
                      UrlCase{"OtherHost", QStringLiteral("file://server/share/x.png"), {}},
                      UrlCase{"Web", QStringLiteral("https://example.com/x.jpg"), {}},
                      UrlCase{"Program", QStringLiteral("sftp://host/bin/sh"), {}}),
    testsupport::PrintedName());

TEST(DroppedFilesTest, SeveralUrlsKeepTheLocalOnesInOrder)
{
    QMimeData data;
    // The web URL stands between the two files, so leaving it out must neither end the search nor
    // disturb the order.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/a.jpg")), QUrl(QStringLiteral("http://x/y.jpg")),
                  QUrl::fromLocalFile(QStringLiteral("/b.jpg"))});
    EXPECT_EQ(DroppedLocalFiles(&data), (QStringList{QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")}));
    // With the URL list emptied, a text that looks like a path is all that remains, and it must
    // not be taken for a file.
    data.setText(QStringLiteral("/etc/passwd"));
    data.setUrls({});
    EXPECT_TRUE(DroppedLocalFiles(&data).isEmpty()) << "plain text is not a file";
    EXPECT_TRUE(DroppedLocalFiles(nullptr).isEmpty());
}

} // namespace
