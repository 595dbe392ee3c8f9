#pragma once

// The retouch requests of an SQL job: the retouch list, locking and completing a request, and the retouch marks of subjects, families and folders.
//
// Several workstations share the requests: a lock is a conditional update that only one of
// them wins, and the lock code it hands out is the only proof of ownership an unlock takes.
// The marks this workstation has read or written are cached until the job state is reset
// or it completes a request; marks set elsewhere show after that.

#include "document/orders/order.h"
#include "document/store/orderobject.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <map>

class CSqlStoreContext;

// The filter bits of GetRetouchList. The status bits are alternatives; with none of them the
// status is not filtered. The others narrow the list.
enum RetouchListFlags : int {
    RetouchListPending = 0x01,
    RetouchListLocked = 0x02,
    RetouchListCompleted = 0x04,
    RetouchListOther = 0x08,
    RetouchListWithOrder = 0x10,
    RetouchListWithProduct = 0x20,
    RetouchListAllJobs = 0x80,
};

class CRetouchesSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CRetouchesSql();

    // Forgets everything read: the next use reads again.
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // GetRetouchList: (job id, request) pairs, oldest request first.
    // LockRetouch: the new lock code, or empty when the request was not open (without force) or is
    // none.
    // UnlockRetouch: true when the request with that code was released or completed.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/retouches.def"
#include "document/store/ops/retouchmarks.def"
#include "document/store/ops/end.def"

private:
    std::map<COrderObject, bool> m_pending;
};
