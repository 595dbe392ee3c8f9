/*
 * Routes Qt's drag and drop events on a registered window to the On... methods of CDragDropTarget.
 * Register installs an event filter on the window; the filter calls the owner's method for the
 * event, and for enters and moves Answer turns the returned effect into the action and acceptance
 * that Qt expects. The versions of those methods defined here refuse every drop. DroppedLocalFiles
 * stands apart and extracts local paths from the dropped data.
 */
#include "controls/dragdroptarget.h"

#include "foundation/myexception.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

DWORD KeyStateOf(const QDropEvent& event)
{
    return KeyStateOf(event.mouseButtons(), event.keyboardModifiers());
}

// The action to show for an answered effect: the proposed one when the effect allows it,
// else the first it allows.
Qt::DropAction ActionFor(DROPEFFECT effect, Qt::DropAction proposed)
{
    // Drops the scroll bit, so an effect of DROPEFFECT_SCROLL alone ends as IgnoreAction.
    const DROPEFFECT allowed = effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    // The casts rely on Qt's copy, move and link actions having the same bits (1, 2, 4) as the
    // effects. With move and link allowed, a proposed copy falls through to move.
    if (allowed & DROPEFFECT(proposed))
        return proposed;
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        if (allowed & DROPEFFECT(action))
            return action;
    return Qt::IgnoreAction;
}

// An enter is always taken so that the moves keep coming, as for a registered target that
// refuses a drop at one place and takes it at another; the action tells whether it may drop.
void Answer(QDragMoveEvent& event, DROPEFFECT effect, bool enter)
{
    const Qt::DropAction action = ActionFor(effect, event.proposedAction());
    event.setDropAction(action);
    event.setAccepted(enter || action != Qt::IgnoreAction);
}

} // namespace

class CDragDropTarget::CMyOleDropTarget : public QObject {
public:
    explicit CMyOleDropTarget(CDragDropTarget* owner) : m_owner(owner) {}

protected:
    // Returning true for the four drag events keeps them from the window's own handlers; other
    // events pass on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        auto* window = static_cast<QWidget*>(watched);
        TRY_COMMAND { Forward(window, event); }
        CATCH_COMMAND
        return true;
    }

private:
    void Forward(QWidget* window, QEvent* event)
    {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto& enter = static_cast<QDragEnterEvent&>(*event);
            // Refused up front, so the event stays ignored if the owner's method throws before
            // Answer runs.
            enter.ignore();
            Answer(enter, m_owner->OnDragEnter(window, enter.mimeData(), KeyStateOf(enter), enter.pos()), true);
            break;
        }
        case QEvent::DragMove: {
            auto& move = static_cast<QDragMoveEvent&>(*event);
            move.ignore();
            // Scrolling is asked about first: when the answer has the scroll bit, OnDragOver is
            // skipped and the remaining bits of that answer choose the action.
            DROPEFFECT effect = m_owner->OnDragScroll(window, KeyStateOf(move), move.pos());
            if (!(effect & DROPEFFECT_SCROLL))
                effect = m_owner->OnDragOver(window, move.mimeData(), KeyStateOf(move), move.pos());
            Answer(move, effect, false);
            break;
        }
        case QEvent::DragLeave:
            m_owner->OnDragLeave(window);
            break;
        case QEvent::Drop: {
            auto& drop = static_cast<QDropEvent&>(*event);
            drop.ignore();
            if (m_owner->OnDrop(window, drop.mimeData(), DROPEFFECT(drop.dropAction()), drop.pos()))
                drop.accept();
            break;
        }
        default:
            break;
        }
    }

    CDragDropTarget* m_owner;
};

CDragDropTarget::CDragDropTarget() : m_target(std::make_unique<CMyOleDropTarget>(this)) {}

// Destroying the filter object also detaches it from the window, as Qt does for a deleted QObject,
// so the window may outlive this target.
CDragDropTarget::~CDragDropTarget() = default;

bool CDragDropTarget::Register(QWidget* window)
{
    // Once registered, a further call reports success without looking at its argument; another
    // window is not added.
    if (m_registered)
        return true;
    if (!window)
        return false;
    window->setAcceptDrops(true);
    window->installEventFilter(m_target.get());
    m_registered = true;
    return true;
}

bool CDragDropTarget::OnDrop(QWidget*, const QMimeData*, DROPEFFECT, const QPoint&)
{
    return false;
}

DROPEFFECT CDragDropTarget::OnDragEnter(QWidget*, const QMimeData*, DWORD, const QPoint&)
{
    return DROPEFFECT_NONE;
}

void CDragDropTarget::OnDragLeave(QWidget*) {}

DROPEFFECT CDragDropTarget::OnDragOver(QWidget*, const QMimeData*, DWORD, const QPoint&)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT CDragDropTarget::OnDragScroll(QWidget*, DWORD, const QPoint&)
{
    return DROPEFFECT_NONE;
}

QStringList DroppedLocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data)
        return paths;
    // Keeps the order of the URLs and any duplicates.
    for (QUrl url : data->urls()) {
        // A file URL naming another host is a network share, not a file of this machine.
        if (!url.isLocalFile())
            continue;
        // A localhost host is cleared because the next test would otherwise discard the file, and
        // toLocalFile would put a remaining host into the path.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        if (!url.host().isEmpty())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}
