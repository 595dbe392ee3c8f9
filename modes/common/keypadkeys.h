#pragma once

// Keys of Ctrl with a keypad key ("Ctrl+Num+"). Qt on X11 leaves the keypad out of the keys it
// matches shortcuts against, so a shortcut bound to such a key never fires there, while the
// key press itself still arrives with its keypad flag (Num Lock on or off). A mode routes
// these presses itself: what reaches a widget of its frame unmatched runs the command whose
// key it is.

#include "modes/common/commandtable.h"

#include <QKeySequence>
#include <QObject>

#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

struct KeypadCommandKey {
    int id;
    QKeySequence key;
};

// The items of the table whose texts show a keypad key.
std::vector<KeypadCommandKey> KeypadKeysOf(const CommandTable& table);

class CKeypadKeyRouter : public QObject {
public:
    // run: runs the command; false when it is not the frame's, and the press goes on to the
    // widget. The router watches the application's key presses while it lives.
    CKeypadKeyRouter(QWidget* frame, std::vector<KeypadCommandKey> keys, std::function<bool(int id)> run);

    // The command whose key the press is; 0 for none.
    int CommandOf(const QKeyEvent& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_frame;
    std::vector<KeypadCommandKey> m_keys;
    std::function<bool(int)> m_run;
};
