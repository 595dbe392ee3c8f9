#pragma once

// Stored pictures of an SQL job damaged as a write broken off leaves them; the job-file side
// is testsupport::damageBitmapRecord.

#include "sql/value.h"
#include "sqltest/testdatabase.h"

#include <QString>

#include <memory>

namespace damagetest {

// A table of the job database's companion database, quoted: "`db_aux`.Masks".
inline CStringA CompanionTable(sqltest::TestDatabase& db, const char* table)
{
    return db.Admin().QuoteIdentifier((db.Name() + QStringLiteral("_aux")).toStdU16String()) + "." + table;
}

// Cuts a blob column of the rows `where` (one bound value) picks to three fifths of its bytes.
inline void CutBlob(sqltest::TestDatabase& db, const CStringA& table, const CStringA& column, const CStringA& where,
                    const QString& value)
{
    const std::unique_ptr<sql::PreparedStmt> cut = db.Admin().Prepare(
        "UPDATE " + table + " SET " + column + "=LEFT(" + column + ",LENGTH(" + column + ")*3 DIV 5) WHERE " + where, 1);
    cut->Bind(0, sql::Value(value.toStdU16String()));
    cut->Execute();
}

// A mask's draft (job database) and full picture (companion database) cut short.
inline void CutStoredMask(sqltest::TestDatabase& db, const QString& mask)
{
    CutBlob(db, "Masks", "Image", "MaskID=?", mask);
    CutBlob(db, CompanionTable(db, "Masks"), "Image", "MaskID=?", mask);
}

} // namespace damagetest
