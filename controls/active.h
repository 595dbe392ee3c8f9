#pragma once

// The activity of a mode's views, panes and bars: the owner sets the flag first and the
// object hears of it only when it changes, so work that needs a visible view waits until then.

class CActive {
public:
    virtual ~CActive() = default;

    bool IsActive() const { return m_active; }
    // Sets the flag and calls OnActiveChange; nothing when the flag is already so.
    void SetActive(bool active)
    {
        if (m_active == active)
            return;
        m_active = active;
        OnActiveChange(active);
    }

protected:
    virtual void OnActiveChange(bool /*active*/) {}

private:
    bool m_active = false;
};
