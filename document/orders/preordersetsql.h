#pragma once

// Statements over the rows of one pre-order set and of one subject, family or folder,
// shared by the SQL parts that keep per-set rows (pre-orders, payments, the orders filter).
// The default set (empty text) is the rows whose PreOrderSetID is NULL; a named set is bound.

#include "document/store/orderobject.h"
#include "sql/statement.h"

#include <memory>

namespace orders {

// The job's pre-orders as a derived table "jp" of their PreOrderID, each once: those of the
// job's subjects, then of its families and of its folders (by the first object a pre-order
// names), with three placeholders for the job. It is read from the job's own rows, so a
// statement that locks what it reads locks no other job's pre-orders.
extern const char* const kJobPreOrders;

// The statement's text for the set: "{setCondition}" becomes "IS NULL" or "=?",
// "{setValue}" NULL or "?", and "{jobPreOrders}" kJobPreOrders.
CStringA ForSet(const sql::Statement& statement, const CStringW& set);
// The set's value, when it is named.
void AddSet(sql::Params& values, const CStringW& set);
// The job, then the set when it is named, once for each of a statement's subject, family
// and folder parts.
sql::Params JobAndSetThrice(int job, const CStringW& set);

// The three object columns (SubjectID, FamilyID, FolderID): the key in the kind's column,
// NULL in the others.
void AddObject(sql::Params& values, const COrderObject& object);
// Only a subject, family or folder with a key has rows; a row inserted for anything else
// would belong to nothing.
bool NamesAnObject(const COrderObject& object);
// The object of a row whose subject, family and folder ids stand in three columns: the
// first of them that is not NULL; none when all are.
COrderObject RowObject(sql::Result& row, unsigned subject = 0, unsigned family = 1, unsigned folder = 2);

// Runs a filled text, prepared through the cache, with the values in placeholder order.
std::unique_ptr<sql::Result> RunText(sql::StatementCache& statements, const CStringA& text, const sql::Params& values);

} // namespace orders
