// The job notes of an SQL job: the column `Notes` of the job's row, NULL when empty.

#include "document/core/documentsql.h"

namespace {

constexpr const char* kSelectNotes = "SELECT Notes FROM Jobs WHERE JobID=? ";
constexpr const char* kUpdateNotes = "UPDATE Jobs SET Notes=? WHERE JobID=?";

} // namespace

CStringW CTheDocumentSQL::GetJobNotes()
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectNotes, 1);
    statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
    const std::unique_ptr<sql::Result> result = statement->Execute();
    // Decoded as the database sends it (UTF-8), so every character of the notes survives.
    return sql::Result::GetSingleValue(result.get()).ToCString();
}

void CTheDocumentSQL::SetJobNotes(const CStringW& notes)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kUpdateNotes, 2);
    statement->Bind(0, sql::Value::TextOrNull(notes));
    statement->Bind(1, sql::Value(std::int32_t(GetJobId())));
    statement->Execute();
}
