#pragma once

// How a long loop reports its progress and learns that the user wants it to stop. The base
// does nothing and is never cancelled, so a caller that wants no indicator passes a plain
// CProgress; the program's busy indicator derives from it.

#include "platform/noncopyable.h"

class QString;

class CProgress : private NonCopyable {
public:
    virtual ~CProgress();

    virtual void SetText(const QString& text);
    // 0 to 100.
    virtual void SetPercent(int percent);
    // Loops ask between items and stop when it answers true.
    virtual bool IsCancelled();
};
