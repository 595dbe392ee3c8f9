#include "controls/inplacecell.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

void CInPlaceCell::Finish(QWidget* editor, GridItem result, const std::function<void(const GridItem&)>& emitResult)
{
    if (m_sent)
        return;
    m_sent = true;
    result.row = m_row;
    result.column = m_column;
    result.param = m_endKey;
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
