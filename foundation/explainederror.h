#pragma once

// A failure that has words for the user beside its technical text. The error box of the
// standard handler chain shows the words; the technical text (what(): a server's number,
// its message, the statement) goes to the box's "Details" part and to the log.

#include <QString>

class ExplainedError {
public:
    virtual ~ExplainedError();
    // What happened and what it means for the user's work, in words.
    virtual QString UserText() const = 0;
    // One cause met in many places at once (a lost connection meets every view that reads
    // again) has a key: the box comes once for it, the later ones go to the log. Empty: none.
    virtual QString OnceKey() const { return {}; }
};
