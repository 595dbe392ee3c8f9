/*
 * Picks the keypad keys out of a command table's menu texts and matches key presses against them.
 * The router, a child of its frame, filters the whole application's events; a press inside the
 * visible frame becomes a command id for m_run, and true from it keeps the press from the widget.
 */
#include "modes/common/keypadkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

constexpr Qt::KeyboardModifiers kMatched =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier;

void CollectKeypadKeys(const std::vector<CommandItem>& items, std::vector<KeypadCommandKey>& keys)
{
    for (const CommandItem& item : items) {
        if (!item.text)
            continue;
        // An id of 0 with a text is a nested popup, searched in turn.
        if (item.id == 0) {
            CollectKeypadKeys(item.items, keys);
            continue;
        }
        const QKeySequence key = KeyShownInMenuText(QString::fromUtf8(item.text));
        if (!key.isEmpty() && (key[0] & Qt::KeypadModifier))
            keys.push_back({item.id, key});
    }
}

} // namespace

std::vector<KeypadCommandKey> KeypadKeysOf(const CommandTable& table)
{
    std::vector<KeypadCommandKey> keys;
    for (const CommandPopup& popup : table)
        CollectKeypadKeys(popup.items, keys);
    return keys;
}

CKeypadKeyRouter::CKeypadKeyRouter(QWidget* frame, std::vector<KeypadCommandKey> keys, std::function<bool(int id)> run)
    : QObject(frame), m_frame(frame), m_keys(std::move(keys)), m_run(std::move(run))
{
    QCoreApplication::instance()->installEventFilter(this);
}

int CKeypadKeyRouter::CommandOf(const QKeyEvent& key) const
{
    if (!(key.modifiers() & Qt::KeypadModifier))
        return 0;
    // Key and modifiers joined in one int, as QKeySequence holds them: Ctrl with keypad plus is
    // Key_Plus | ControlModifier | KeypadModifier.
    const int pressed = key.key() | int(key.modifiers() & kMatched);
    for (const KeypadCommandKey& each : m_keys) {
        if (each.key.count() == 1 && each.key[0] == pressed)
            return each.id;
    }
    return 0;
}

// A press Qt matched to a shortcut never arrives here; one that arrives was left unmatched.
bool CKeypadKeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // isAncestorOf stops at a window's edge, so a press in a separate dialog of the frame passes
    // by.
    if (!m_frame->isVisible() || (widget != m_frame && !m_frame->isAncestorOf(widget)))
        return false;
    const int id = CommandOf(*static_cast<QKeyEvent*>(event));
    return id != 0 && m_run(id);
}
