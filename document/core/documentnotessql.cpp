// The job notes of an SQL job: the column `Notes` of the job's row, NULL when empty.

#include "document/core/documentsql.h"

#include "sql/rows.h"
#include "sql/statement.h"

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/core/documentnotessql.statements.def"
#undef STATEMENT

} // namespace

CStringW CTheDocumentSQL::GetJobNotes()
{
    // Decoded as the database sends it (UTF-8), so every character of the notes survives.
    return sql::RunForValue(Statements(), kSelectNotes, {sql::JobValue(GetJobId())}).ToCString();
}

void CTheDocumentSQL::SetJobNotes(const CStringW& notes)
{
    sql::Run(Statements(), kUpdateNotes, {sql::Value::TextOrNull(notes), sql::JobValue(GetJobId())});
}
