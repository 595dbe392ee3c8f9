#pragma once

// The store operations that a store has no code for yet. Both stores derive from this class;
// each of its operations fails with E_NOTIMPL, naming itself, so that a caller that reaches
// one gets a clear failure and never a made-up answer. A store that answers one overrides
// it; once both do, its table in document/store/ops/ marks it PURE instead of PENDING
// (DEFAULT where the interface answers it over operations the stores answer), which
// removes it here.
//
// The operations that every store implements itself (the job lifecycle and identity, the
// job settings, the notes and the templates folder) stay pure.

#include "document/store/documentimpl.h"

class CTheDocumentPending : public CTheDocumentImpl {
public:
    explicit CTheDocumentPending(CTheDocument* owner);
    ~CTheDocumentPending() override;

#define STORE_OP(kind, ret, name, params, args)                                              \
    STORE_OP_IF(kind, STUB, ret name params override;)
#include "document/store/ops/all.def"
};
