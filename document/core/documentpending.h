#pragma once

// The store operations whose topics are not built yet. Both stores derive from this class;
// each of its operations fails with E_NOTIMPL, naming itself, so that a caller that reaches
// a topic before its store code exists gets a clear failure and never a made-up answer.
// When a topic's store code comes, the stores override its operations and the topic's table
// in document/store/ops/ marks them PURE instead of PENDING (DEFAULT where the interface
// answers them over operations the stores answer), which removes them here.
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
#undef STORE_OP
};
