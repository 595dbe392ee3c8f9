#pragma once

// The policy a caller hands to an operation that may fail on a missing or unreadable
// picture file: told the message, it answers whether to try again.

#include <QString>

class OnError {
public:
    virtual ~OnError() = default;
    virtual bool HandleError(const QString& message) = 0;
};

// Asks the user in a warning box with Abort, Retry and Ignore: Retry tries again, Ignore
// goes on without. Abort sets the caller's flag when one was given and goes on without;
// without a flag it raises `_com_error` E_ABORT.
class OnErrorAbortRetryIgnore final : public OnError {
public:
    explicit OnErrorAbortRetryIgnore(bool* aborted = nullptr) : m_aborted(aborted) {}
    bool HandleError(const QString& message) override;

private:
    bool* m_aborted;
};
