#pragma once

// A cell of an SQL row read as the order lists have always read prices and times: through
// its VARIANT form, so that the type decides what NULL and an unconvertible value become.

#include "platform/variant.h"
#include "sql/sql.h"
#include "sql/value.h"

template <class T>
T ReadThroughVariant(sql::Result& row, unsigned column)
{
    sql::Value cell;
    row.GetColumn(column, cell);
    VARIANT variant;
    cell.ToVariant(&variant);
    return T(variant);
}
