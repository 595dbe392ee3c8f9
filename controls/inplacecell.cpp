/*
 * Ends an in-place edit: the result goes out once, stamped with the cell and the end key, and the
 * editor then hides and deletes itself. The end key must be set before Finish, which copies it.
 * Two helpers sort out the keys that can end an edit.
 */
#include "controls/inplacecell.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

void CInPlaceCell::Finish(QWidget* editor, GridItem result, const std::function<void(const GridItem&)>& emitResult)
{
    if (m_sent)
        return;
    // Set before the handler runs, since a focus change inside it can lead back here.
    m_sent = true;
    result.row = m_row;
    result.column = m_column;
    result.param = m_endKey;
    // Turns null if the handler destroys the editor.
    QPointer<QWidget> self(editor);
    emitResult(result);
    if (!self)
        return;
    editor->hide();
    editor->deleteLater();
}

QKeyEvent* InPlaceTabPress(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ? key : nullptr;
}

int EndKeyOf(int key, bool ctrl)
{
    switch (key) {
    case Qt::Key_Left:
        return kEndKeyLeft;
    case Qt::Key_Right:
        return kEndKeyRight;
    case Qt::Key_Up:
        return kEndKeyUp;
    case Qt::Key_Down:
        return kEndKeyDown;
    case Qt::Key_PageUp:
        return kEndKeyPageUp;
    case Qt::Key_PageDown:
        return kEndKeyPageDown;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return kEndKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? kEndKeyCtrlEnter : kEndKeyReturn;
    default:
        return kEndKeyNone;
    }
}
