#pragma once

#include "platform/noncopyable.h"

// What every part of a store is: one object per open store, made by the store shell over
// the store's context and owned by it, never copied, since the shell and the other parts
// hold it by reference.
class CStorePart : NonCopyable {
protected:
    CStorePart() = default;
    ~CStorePart() = default;
};

// A part that reaches the store through the store's context, the job file's or the SQL
// job's; a part that needs nothing else at making inherits this constructor.
template <class Context>
class CStorePartOn : CStorePart {
public:
    explicit CStorePartOn(Context& context) : m_context(context) {}

protected:
    ~CStorePartOn() = default;

    Context& m_context;
};
