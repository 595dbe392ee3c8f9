#pragma once

// Whether a mode's window is shown, and the rebuild it puts off while it is not: a rebuild
// asked for while the window is hidden waits, and the window runs it once it is shown again.

class CShownState {
public:
    bool IsShown() const { return m_shown; }
    bool IsPending() const { return m_pending; }

    // The window is shown or hidden; true when it is shown with a rebuild waiting.
    bool SetShown(bool shown)
    {
        m_shown = shown;
        return shown && m_pending;
    }
    // True while the window is hidden: the rebuild asked for now waits.
    bool PutOff()
    {
        if (!m_shown)
            m_pending = true;
        return !m_shown;
    }
    // The rebuild has run; none waits.
    void Done() { m_pending = false; }

private:
    bool m_shown = false;
    bool m_pending = false;
};
