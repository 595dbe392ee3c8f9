#pragma once

// The activity of a mode's views, panes and bars: the owner sets the flag first and tells
// the view only when the state changes, so work that needs a visible view waits until then.

class CActive {
public:
    virtual ~CActive() = default;

    bool IsActive() const { return m_active; }
    // Sets the flag and calls OnActive; nothing when the flag is already so.
    void SetActive(bool active)
    {
        if (m_active == active)
            return;
        m_active = active;
        OnActive(active);
    }

protected:
    virtual void OnActive(bool /*active*/) {}

private:
    bool m_active = false;
};
