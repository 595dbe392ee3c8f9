#pragma once

// The retouch requests of an SQL job: the retouch list, locking and completing a request, and the retouch marks of subjects, families and folders.
//
// Several workstations share the requests: a lock is a conditional update that only one of
// them wins, and the lock code it hands out is the only proof of ownership an unlock takes.
// The marks this workstation has read or written are cached until the job state is reset;
// marks set elsewhere show after that.

#include "document/orders/order.h"
#include "document/store/orderobject.h"
#include "document/store/documentimpl.h"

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

class CRetouchesSql {
public:
    explicit CRetouchesSql(CSqlStoreContext& context);
    ~CRetouchesSql();
    CRetouchesSql(const CRetouchesSql&) = delete;
    CRetouchesSql& operator=(const CRetouchesSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();

    // (job id, request) pairs, oldest request first.
    CRetouchList GetRetouchList(int flags);
    // The new lock code, or empty when the request was not open (without force) or is none.
    CStringW LockRetouch(const CStringW& retouchId, const CStringW& user, bool force);
    // True when the request with that code was released or completed.
    bool UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete);
    void SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed);
    bool IsObjectRetouchPending(const COrderObject& object);

private:
    CSqlStoreContext& m_context;
    std::map<COrderObject, bool> m_pending;
};
