#include "document/core/documenttransaction.h"

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "sql/transaction.h"

void RunInTransaction(CTheDocument& document, const std::function<void()>& work)
{
    auto* store = qobject_cast<CTheDocumentSQL*>(document.GetImpl().data());
    if (!store) {
        work();
        return;
    }
    try {
        sql::InTransaction(*store->Connection(), work);
    } catch (...) {
        store->ResetCaches();
        throw;
    }
}
