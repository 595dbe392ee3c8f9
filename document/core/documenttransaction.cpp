#include "document/core/documenttransaction.h"

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/details/sqlwritecheck.h"
#include "sql/mysql.h"
#include "sql/transaction.h"

void RunInTransaction(CTheDocument& document, const std::function<void()>& work)
{
    auto* store = qobject_cast<CTheDocumentSQL*>(document.GetImpl().data());
    if (!store) {
        work();
        return;
    }
    bool rerun = false;
    // What the caches read afresh on a rerun may be another workstation's change; the
    // writes are still checked against what this workstation showed.
    ShownValuesOfCommand shown;
    try {
        sql::InTransaction(*store->Connection(), [&] {
            // A run the server refused for a conflict left in the caches what it wrote and
            // read; the rollback took all of it away, so the next run reads afresh.
            if (rerun)
                store->ResetCaches();
            rerun = true;
            shown.BeginRun();
            // Rows that need no answer go to the server while the work goes on; all of them
            // have gone before the commit, and a failure of one ends the work as its own
            // statement's would.
            sql::SendingAhead ahead(*store->Connection());
            work();
            ahead.Finish();
        });
    } catch (...) {
        store->ResetCaches();
        throw;
    }
}
