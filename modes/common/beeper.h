#pragma once

// The beep of a search or pick that found nothing. Delayed, it sounds once the click or key
// that asked has done; each is counted, so that a test can tell that the user was told.

#include <QApplication>
#include <QTimer>

class CBeeper {
public:
    static void Sound(bool delayed)
    {
        if (delayed)
            QTimer::singleShot(200, [] { QApplication::beep(); });
        else
            QApplication::beep();
    }

    void Beep(bool delayed = false)
    {
        ++m_count;
        Sound(delayed);
    }
    int Count() const { return m_count; }

private:
    int m_count = 0;
};
