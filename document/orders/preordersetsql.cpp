// Statements over the rows of one pre-order set and of one subject, family or folder.

#include "document/orders/preordersetsql.h"

#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/value.h"

namespace orders {

// Each part is led by the job's objects, by the job's index, and reaches their pre-orders
// by the index of its own column: left to itself, the server may start from every
// subjectless pre-order, or read a small table whole, and lock what it reads.
const char* const kJobPreOrders =
    "(SELECT po2.PreOrderID FROM Subjects s FORCE INDEX (Subjects_Key) STRAIGHT_JOIN PreOrders po2 FORCE INDEX "
    "(PreOrders_Subject) ON po2.SubjectID=s.SubjectID WHERE s.JobID=? UNION ALL SELECT po2.PreOrderID FROM Families f "
    "FORCE INDEX (Families_Key) STRAIGHT_JOIN PreOrders po2 FORCE INDEX (PreOrders_Family) ON po2.FamilyID=f.FamilyID "
    "WHERE f.JobID=? AND po2.SubjectID IS NULL UNION ALL SELECT po2.PreOrderID FROM Folders g FORCE INDEX (Folders_Key) "
    "STRAIGHT_JOIN PreOrders po2 FORCE INDEX (PreOrders_Folder) ON po2.FolderID=g.FolderID WHERE g.JobID=? AND "
    "po2.SubjectID IS NULL AND po2.FamilyID IS NULL) jp";

CStringA ForSet(const sql::Statement& statement, const CStringW& set)
{
    const bool named = !set.empty();
    return sql::FillHoles(statement.Text(),
                          {{"setCondition", named ? "=?" : "IS NULL"},
                           {"setValue", named ? "?" : "NULL"},
                           {"jobPreOrders", kJobPreOrders}});
}

void AddSet(sql::Params& values, const CStringW& set)
{
    if (!set.empty())
        values.push_back(sql::Value(set));
}

sql::Params JobAndSetThrice(int job, const CStringW& set)
{
    sql::Params values;
    for (int part = 0; part < 3; ++part) {
        values.push_back(sql::JobValue(job));
        AddSet(values, set);
    }
    return values;
}

void AddObject(sql::Params& values, const COrderObject& object)
{
    for (const int kind : {COrderObject::Subject, COrderObject::Family, COrderObject::Folder})
        values.push_back(object.kind == kind ? sql::IdValue(object.key) : sql::Value());
}

bool NamesAnObject(const COrderObject& object)
{
    return !object.key.IsEmpty() && (object.kind == COrderObject::Subject || object.kind == COrderObject::Family ||
                                     object.kind == COrderObject::Folder);
}

COrderObject RowObject(sql::Result& row, unsigned subject, unsigned family, unsigned folder)
{
    if (row.GetColumn(subject, nullptr))
        return COrderObject(COrderObject::Subject, sql::ReadId(row, subject));
    if (row.GetColumn(family, nullptr))
        return COrderObject(COrderObject::Family, sql::ReadId(row, family));
    if (row.GetColumn(folder, nullptr))
        return COrderObject(COrderObject::Folder, sql::ReadId(row, folder));
    return COrderObject();
}

std::unique_ptr<sql::Result> RunText(sql::StatementCache& statements, const CStringA& text, const sql::Params& values)
{
    return sql::Run(statements, sql::Statement(text.c_str()), values);
}

} // namespace orders
