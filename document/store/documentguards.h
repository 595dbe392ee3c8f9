#pragma once

// Scope guards the stores wrap their long operations in.

#include "document/store/documentimpl.h"

// Keeps the store frozen for the scope, so listeners hand over pending edits first and see
// one freeze and one unfreeze.
class FrozenSection {
public:
    explicit FrozenSection(CTheDocumentImpl& store) : m_store(store) { m_store.FreezeFile(0); }
    ~FrozenSection()
    {
        try {
            m_store.UnfreezeFile(0);
        } catch (...) {
            // The work is done or is failing with its own error; the unfreeze adds nothing.
        }
    }
    FrozenSection(const FrozenSection&) = delete;
    FrozenSection& operator=(const FrozenSection&) = delete;

private:
    CTheDocumentImpl& m_store;
};

// The wait cursor for the scope, where there is a GUI to show it.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown;
};
