#pragma once

// Work on the open job as one unit of its store.

#include <functional>

class CTheDocument;

// Runs the work as one transaction of an SQL job: committed when it returns, rolled back
// when it raises (and the store's caches then forgotten, since what they read inside the
// transaction is gone from the server). A run the server refuses for a conflict is run again
// with the caches forgotten first; its writes are still checked against the values shown
// before it began (sqlwritecheck.h). Inside it, rows inserted in batches are sent to the
// server while the work goes on (sql::SendingAhead). Other stores simply run it.
void RunInTransaction(CTheDocument& document, const std::function<void()>& work);
