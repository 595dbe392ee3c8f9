#pragma once

// The application options of the process as a test found them: the test sets members of
// GetOptions() freely, and they return to what they were when the scope ends.

#include "foundation/options.h"

namespace testsupport {

class OptionsScope {
public:
    OptionsScope() : m_saved(GetOptions()) {}
    ~OptionsScope() { GetOptions() = m_saved; }
    OptionsScope(const OptionsScope&) = delete;
    OptionsScope& operator=(const OptionsScope&) = delete;

private:
    COptions m_saved;
};

} // namespace testsupport
