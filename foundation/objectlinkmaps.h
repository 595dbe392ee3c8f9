#pragma once

// What every link table between job objects holds: two maps kept in step, one from each side
// of the links, so that either side finds its partners without a search.

template <class Forward, class Backward>
class CObjectLinkMaps {
public:
    void Clear()
    {
        m_forward.clear();
        m_backward.clear();
    }

protected:
    Forward m_forward;
    Backward m_backward;
};
