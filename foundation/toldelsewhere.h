#pragma once

// A failure with a once key (ExplainedError::OnceKey) can be taken on by whoever tells the
// user about it in words of its own (the program's offer after a lost server, say): the error
// boxes of that key then go to the log only.

#include <QString>

void TellOnceElsewhere(const QString& onceKey);
