#pragma once

// What every SQL store of detail values shares: the split of a field list into column fields
// (defined for all jobs: a column of the kind's details table, named like the field) and
// extra fields (every other scope: one row of the kind's extras table per object and field),
// the value column of an extras row, the binding, reading and writing of values, and the
// small statement helpers of the people tables.

#include "document/details/detailkinds.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "foundation/objectid.h"
#include "sql/sql.h"
#include "sql/statement.h"

#include <set>
#include <utility>
#include <vector>

// The fields of a list split for one object's values: column fields and extra fields, each
// in list order. A field is taken when the values have one for it, or always with all.
class CFieldStorageSplit {
public:
    CFieldStorageSplit(const CDetailsFields& fields, const CDetailsValues& values, bool all);

    int GetColumnCount() const { return int(m_columns.size()); }
    int GetExtraCount() const { return int(m_extras.size()); }
    // These raise std::out_of_range past the end.
    const CDetailsField& GetColumnField(int index) const;
    const CDetailsField& GetExtraField(int index) const;
    // The value of the field, an empty VARIANT when the values have none; valid while the
    // values stay as they are.
    const VARIANT& GetColumnValue(int index) const;
    const VARIANT& GetExtraValue(int index) const;

private:
    const CDetailsFields& m_fields;
    const CDetailsValues& m_values;
    std::vector<int> m_columns;
    std::vector<int> m_extras;
};

// The value column of an extras row that holds a value of the field type (its kind's).
DetailExtraColumn DetailExtraColumnOf(LONG fieldType);

// A detail value as it is bound: a date field's value converted to a date first, an empty
// value NULL.
sql::Value DetailBindValue(const CDetailsField& field, const VARIANT& value);

// The value of an extras row: the first column that is not NULL among the five value
// columns starting at firstColumn (TextValue, IntegerValue, FloatValue, DateValue,
// BlobValue); empty when all are NULL.
VARIANT ReadDetailExtraValue(sql::Result& row, unsigned firstColumn);

// Whether an extra value is left out of an insert: empty, NULL, or a text of nothing but
// blanks, tabs and line ends.
bool IsBlankDetailValue(const VARIANT& value);

namespace sql {
class Statement;
class StatementCache;
} // namespace sql

// The quoted names of the split's column fields, comma-separated, each after the prefix
// (a table name and "." for a joined SELECT, or nothing).
CStringA DetailColumnNames(const sql::Server& connection, const char* prefix, const CFieldStorageSplit& split);
// "INSERT INTO <kind>Details SET <kind>ID=?,`a`=?... ON DUPLICATE KEY UPDATE `a`=VALUES(`a`)...":
// the owner's row written with the split's column fields (bound after the owner, in split
// order), or with the one field.
CStringA DetailsUpsertText(const sql::Server& connection, const char* kind, const CFieldStorageSplit& split);
CStringA DetailsUpsertText(const sql::Server& connection, const char* kind, const CDetailsField& field);

// The values of the split's column fields, read from the row's columns from first on in
// split order; NULL cells leave a field without value.
void ReadDetailColumns(sql::Result& row, unsigned first, const CFieldStorageSplit& split, CDetailsValues& values);
// An extras row read from its field column on (the value columns follow): its value when
// the field is one of the list's extra-stored fields and the row holds a value.
void ReadDetailExtraRow(sql::Result& row, unsigned fieldColumn, const CDetailsFields& fields,
                        CDetailsValues& values);
// The extras row of an owner's extra-stored field: the value in its type's column through
// the kind's upsert ("... VALUES (?:7) ON DUPLICATE KEY UPDATE ..."), or no row (the kind's
// delete, owner and field bound) for an empty value.
void WriteDetailExtra(sql::StatementCache& statements, const sql::Statement& upsert, const sql::Statement& remove,
                      const CObjectID& owner, const CDetailsField& field, const VARIANT& value);

// Writes the extra values of the split for one object of the kind as WriteDetailExtra does:
// the values in one multi-row upsert, the rows of empty values gone in one delete.
void WriteDetailExtras(sql::StatementCache& statements, const char* kind, const sql::Statement& upsert,
                       const CObjectID& owner, const CFieldStorageSplit& split);

// Makes the tags of one object (the rows of `table` whose `idColumn` is the owner) exactly
// the set: every tag upserted, the others deleted. The tags are bound, never written into a
// statement. Runs in the caller's transaction.
void ReplaceObjectTags(sql::StatementCache& statements, const char* table, const char* idColumn,
                       const sql::Value& owner, const std::set<CStringW>& tags);

// Writes the detail values of the object the connection inserted last: one row of the kind's
// details table ("<kind>Details", keyed "<kind>ID") for the column fields of the split, one
// row of "<kind>Extras" per extra field with a value. With skipBlank, extra values of
// nothing but blanks are left out as well as empty ones.
void InsertNewObjectDetails(sql::StatementCache& statements, const char* kind, const CFieldStorageSplit& split,
                            bool skipBlank);
// The details of new objects, blank extras skipped as above: their rows are made from the
// splits of their values before the objects have ids (so that they are made while the server
// still writes earlier rows), then inserted with the ids as multi-row inserts: the rows of
// column fields (one per object with column values) and the extras, for any number of
// objects.
class NewObjectsDetails {
public:
    NewObjectsDetails(const sql::Server& connection, const char* kind, const std::vector<const CFieldStorageSplit*>& splits,
                      bool skipBlank);
    // The rows, each with the id (decimal text) of its object, in the order of the splits.
    // Runs once: each row goes to its statement as it was made, not copied; a transaction
    // run again makes its rows again.
    void Insert(sql::StatementCache& statements, const std::vector<CStringW>& ids) &&;

private:
    // The rows of one statement: each row's object and its values, the first left for the
    // object's id.
    struct Statement {
        CStringA text;
        std::vector<std::pair<std::size_t, sql::Params>> rows;
    };
    std::vector<Statement> m_statements;
};

// A new global id: 22 characters of URL-safe base64 over a fresh GUID, "/" written as "-".
CStringA NewObjectGid();
// As many new GIDs at once.
std::vector<CStringA> NewObjectGids(std::size_t count);
