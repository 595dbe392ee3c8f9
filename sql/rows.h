#pragma once

// The small conversions every store's SQL code shares: reading cells of result rows,
// making the values that are bound for ids, and moving texts between the program's wide
// strings and Qt's.

#include "foundation/objectid.h"
#include "platform/widetext.h"
#include "sql/sql.h"

#include <QList>
#include <QString>

namespace sql {

// Cells of the current row; a NULL cell reads as the empty text, 0 or the empty id.
CStringW ReadText(Result& row, unsigned column);
QString ReadQString(Result& row, unsigned column);
int ReadInt(Result& row, unsigned column);
CObjectID ReadId(Result& row, unsigned column);

// Every id of column 0 of the result, in row order; NULL cells are left out.
QList<CObjectID> ReadIdColumn(Result* result);
// Column 0 of the first row as an id; empty for NULL or no row.
CObjectID ReadSingleId(Result* result);
// Reads the rows left, so that the statement is free for its next run.
void Drain(Result* result);

// An object or field id as it is bound: its text, NULL for the empty id.
Value IdValue(const CObjectID& id);
// An id of an integer column bound as the integer, so that the server converts no text for
// each of thousands of rows; any other id as IdValue binds it.
Value IntegerIdValue(const CObjectID& id);
// A job, season, workspace or account id as it is bound: a 32-bit integer.
Value JobValue(int id);
// A scope id that may be absent: 0 is bound as NULL.
Value IdOrNull(int id);

// Store code names the text conversions as sql's own.
using ::AsCString;
using ::AsQString;

} // namespace sql
