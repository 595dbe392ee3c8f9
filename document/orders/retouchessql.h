#pragma once

// The retouch requests of an SQL job: the retouch list, locking and completing a request, and the retouch marks of subjects, families and folders.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"
#include <QList>
#include <memory>

class CSqlStoreContext;

class CRetouchesSql {
public:
    explicit CRetouchesSql(CSqlStoreContext& context);
    ~CRetouchesSql();
    CRetouchesSql(const CRetouchesSql&) = delete;
    CRetouchesSql& operator=(const CRetouchesSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();

    CRetouchList GetRetouchList(int flags);
    CStringW LockRetouch(const CStringW& retouchId, const CStringW& user, bool force);
    bool UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete);
    void SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed);
    bool IsObjectRetouchPending(const COrderObject& object);

private:
    CSqlStoreContext& m_context;
};
