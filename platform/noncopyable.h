#pragma once

// The base of objects that stand for one thing and are never copied or moved (a connection,
// a subscription, a guard that puts something back): they say so by deriving from it.

class NonCopyable {
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};
