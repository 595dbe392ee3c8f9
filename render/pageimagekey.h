#pragma once

// The key under which the sheet pages keep their final page images.

#include "platform/wintypes.h"

struct CPageImageKey {
    CStringW m_text1;
    CStringW m_text2;
    CStringW m_text3;
    int m_value = 0;

    // Exact, case-sensitive; the number first, since it differs most often and costs least.
    bool operator==(const CPageImageKey& other) const
    {
        return m_value == other.m_value && m_text2 == other.m_text2 && m_text3 == other.m_text3
            && m_text1 == other.m_text1;
    }
    bool operator!=(const CPageImageKey& other) const { return !(*this == other); }
};
