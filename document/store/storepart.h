#pragma once

// What every part of a store is: one object per open store, made by the store shell over
// the store's context and owned by it, never copied, since the shell and the other parts
// hold it by reference.
class CStorePart {
public:
    CStorePart(const CStorePart&) = delete;
    CStorePart& operator=(const CStorePart&) = delete;

protected:
    CStorePart() = default;
    ~CStorePart() = default;
};
