/*
 * Moves detail values between memory and the SQL tables of a kind, and makes the tag rows and
 * global ids that go with them. CFieldStorageSplit sorts the fields by scope into table columns
 * and extras rows; statement texts, bound values and result columns all follow its order, so they
 * match by index alone. A new object is written either by itself, straight after its own insert,
 * or together with many others through NewObjectsDetails, which prepares the rows first and fills
 * in the ids later. Existing objects go through upserts, where an empty extra value means that its
 * row is deleted.
 */
#include "document/details/sqldetails.h"

#include "document/details/details.h"
#include "foundation/base64.h"
#include "platform/random.h"
#include "platform/variant.h"
#include "sql/rowbatch.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/value.h"


#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/details/sqldetails.statements.def"
#undef STATEMENT

} // namespace

// Keeps references to both lists and only the positions of the fields, so both must outlive the
// split, and the field list must not be reordered or shortened while the split is in use.
CFieldStorageSplit::CFieldStorageSplit(const CDetailsFields& fields, const CDetailsValues& values, bool all)
    : m_fields(fields), m_values(values)
{
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        if (!all && !values.HasValue(field.Id))
            continue;
        (field.Scope == DetailScopeAllJobs ? m_columns : m_extras).push_back(i);
    }
}

const CDetailsField& CFieldStorageSplit::GetColumnField(int index) const
{
    // The cast turns a negative index into a huge one, so at() throws for it too.
    return m_fields.GetAt(m_columns.at(std::size_t(index)));
}

const CDetailsField& CFieldStorageSplit::GetExtraField(int index) const
{
    return m_fields.GetAt(m_extras.at(std::size_t(index)));
}

const VARIANT& CFieldStorageSplit::GetColumnValue(int index) const
{
    return m_values.GetValue(GetColumnField(index).Id);
}

const VARIANT& CFieldStorageSplit::GetExtraValue(int index) const
{
    return m_values.GetValue(GetExtraField(index).Id);
}

DetailExtraColumn DetailExtraColumnOf(LONG fieldType)
{
    return DetailKind(fieldType).sqlColumn;
}

sql::Value DetailBindValue(const CDetailsField& field, const VARIANT& value)
{
    // The date column takes a date only, whatever form the value came in.
    if (DetailKind(field.Type).sqlColumn == DetailExtraDate && value.vt != VT_EMPTY)
        return sql::Value(ConvertDetailValue(value, field.Type));
    return sql::Value(value);
}

VARIANT ReadDetailExtraValue(sql::Result& row, unsigned firstColumn)
{
    VARIANT read;
    sql::Value value;
    // The writers here fill one value column per row and leave the rest NULL, so the first filled
    // cell is the whole value and the field's type is not needed to find it.
    for (unsigned column = firstColumn; column < firstColumn + 5; ++column) {
        if (row.GetColumn(column, value)) {
            value.ToVariant(&read);
            break;
        }
    }
    return read;
}

bool IsBlankDetailValue(const VARIANT& value)
{
    const VARIANT* v = &value;
    // One level of reference is followed, so a variant that points to an empty one or to a blank
    // text is judged by what it points to.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    if (v->vt == VT_EMPTY || v->vt == VT_NULL)
        return true;
    const BSTR* text = nullptr;
    if (v->vt == VT_BSTR)
        text = &v->bstrVal;
    else if (v->vt == (VT_BYREF | VT_BSTR))
        text = v->pbstrVal;
    // A value that is not text, such as a number or a date, is never blank; a zero is kept.
    if (!text)
        return false;
    const QString s = BstrToQString(*text);
    // An empty text has no character to fail the test, so it counts as blank.
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

CStringA NewObjectGid()
{
    return NewObjectGids(1).front();
}

std::vector<CStringA> NewObjectGids(std::size_t count)
{
    // One request to the kernel's random source for all of them: an import makes thousands
    // (drawn word by word from the processor's generator they cost more than their rows).
    std::vector<quint32> words(count * 4);
    SystemRandomSource().Fill(words.data(), words.size() * sizeof(quint32));
    std::vector<CStringA> gids;
    gids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A random (version 4, RFC 4122 variant) GUID in its RFC 4122 byte order.
        unsigned char bytes[16];
        std::memcpy(bytes, &words[i * 4], sizeof bytes);
        // The high half of byte 6 holds the version and the top two bits of byte 8 the variant;
        // the other bits stay random. A drawn 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes
        // 0xBF.
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
        CStringA gid = ToBase64UrlId(bytes);
        std::replace(gid.begin(), gid.end(), '/', '-');
        gids.push_back(std::move(gid));
    }
    return gids;
}

void ReplaceObjectTags(sql::StatementCache& statements, const char* table, const char* idColumn,
                       const sql::Value& owner, const std::set<CStringW>& tags)
{
    const sql::Hole tagTable{"tagTable", table};
    const sql::Hole ownerColumn{"owner", idColumn};
    // An empty set needs a delete of its own, because the one below lists the tags to keep and
    // would have none to list.
    if (tags.empty()) {
        const std::shared_ptr<sql::PreparedStmt> remove =
            statements.Prepare(sql::FillHoles(kDeleteOwnerTags.Text(), {tagTable, ownerColumn}), 1);
        remove->Bind(0, owner);
        remove->Execute();
        return;
    }
    const std::shared_ptr<sql::PreparedStmt> upsert =
        statements.Prepare(sql::FillHoles(kUpsertOwnerTag.Text(), {tagTable, ownerColumn}), 2);
    for (const CStringW& tag : tags) {
        upsert->Bind(0, owner);
        upsert->Bind(1, sql::Value(tag));
        upsert->Execute();
    }
    // The text depends on the number of tags: three tags make a statement with four parameters,
    // the owner first and then each tag. Tags already stored are kept by the upserts above, so
    // only those outside the set go.
    const std::shared_ptr<sql::PreparedStmt> remove = statements.Prepare(
        sql::FillHoles(kDeleteOtherOwnerTags.Text(), {tagTable, ownerColumn, {"count", std::to_string(tags.size())}}),
        int(tags.size()) + 1);
    remove->Bind(0, owner);
    unsigned index = 1;
    for (const CStringW& tag : tags)
        remove->Bind(index++, sql::Value(tag));
    remove->Execute();
}

void InsertNewObjectDetails(sql::StatementCache& statements, const char* kind, const CFieldStorageSplit& split,
                            bool skipBlank)
{
    // No owner id is passed in or bound, so the call belongs right after the object's own insert
    // on this same connection, before another object is inserted.
    sql::Server& connection = *statements.GetConnection();
    const sql::Hole kindHole{"kind", kind};
    if (split.GetColumnCount() > 0) {
        CStringA columns;
        CStringA values;
        for (int i = 0; i < split.GetColumnCount(); ++i) {
            // Each name and each mark starts with a comma, as both lists continue ones begun in
            // the template. Fields a and b give ",`a`,`b`" and ",?,?".
            columns += "," + connection.QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
            values += ",?";
        }
        // Kept in the cache: the same fields come again for every object added.
        const std::shared_ptr<sql::PreparedStmt> details = statements.Prepare(
            sql::FillHoles(kInsertNewDetails.Text(), {kindHole, {"moreColumns", columns}, {"moreValues", values}}),
            split.GetColumnCount());
        for (int i = 0; i < split.GetColumnCount(); ++i)
            details->Bind(unsigned(i), DetailBindValue(split.GetColumnField(i), split.GetColumnValue(i)));
        details->Execute();
    }
    if (split.GetExtraCount() == 0)
        return;
    const CStringA extrasText = sql::FillHoles(kInsertNewExtra.Text(), {kindHole});
    sql::RowBatch extras(statements, sql::Statement(extrasText.c_str()));
    for (int i = 0; i < split.GetExtraCount(); ++i) {
        const VARIANT& value = split.GetExtraValue(i);
        // A new object has no earlier extras rows, so an empty value needs no delete and is simply
        // left out.
        if (value.vt == VT_EMPTY || (skipBlank && IsBlankDetailValue(value)))
            continue;
        // The value goes to the column of its type; the other value columns are NULL.
        const CDetailsField& field = split.GetExtraField(i);
        sql::Params values(std::size_t(kInsertNewExtra.ParamCount()));
        values.at(0) = sql::IdValue(field.Id);
        // Slot 0 holds the field's id and the value columns follow, text first. A date has column
        // number 3 and so goes to slot 4.
        values.at(1 + std::size_t(DetailExtraColumnOf(field.Type))) = DetailBindValue(field, value);
        extras.Add(std::move(values));
    }
    extras.Flush();
}

// Runs no statement: the connection serves only to quote names. Each row remembers the position of
// its object in splits, which Insert later uses to look up the id.
NewObjectsDetails::NewObjectsDetails(const sql::Server& connection, const char* kind,
                                     const std::vector<const CFieldStorageSplit*>& splits, bool skipBlank)
{
    const sql::Hole kindHole{"kind", kind};
    // Objects with other column fields given take other statements: one per set.
    std::map<CStringA, std::size_t> columnStatements;
    // Extra values by the column of their type, one statement each.
    static const char* const kValueColumns[] = {"TextValue", "IntegerValue", "FloatValue", "DateValue"};
    std::size_t extras[std::size(kValueColumns)];
    std::fill(std::begin(extras), std::end(extras), std::size_t(-1));
    // The statement at index, made with its text on its first row.
    const auto statementOf = [&](std::size_t& index, const auto& text) -> Statement& {
        // The value -1 marks a statement not made yet. The index is taken by reference, so the map
        // or array entry remembers the new position for the following rows.
        if (index == std::size_t(-1)) {
            index = m_statements.size();
            m_statements.push_back({text(), {}});
        }
        // The reference holds only until the next statement is added, as that may move the
        // vector's elements; each caller adds its row before asking again.
        return m_statements[index];
    };
    for (std::size_t object = 0; object < splits.size(); ++object) {
        const CFieldStorageSplit& split = *splits[object];
        if (split.GetColumnCount() > 0) {
            CStringA columns;
            CStringA values;
            for (int i = 0; i < split.GetColumnCount(); ++i) {
                columns += "," + connection.QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
                values += ",?";
            }
            // The quoted names in split order are the key. Three objects with the fields a, then a
            // and b, then a again make two statements, the first with two rows.
            const auto found = columnStatements.emplace(columns, std::size_t(-1)).first;
            Statement& statement = statementOf(found->second, [&] {
                return sql::FillHoles(kInsertDetailsOf.Text(),
                                      {kindHole, {"moreColumns", columns}, {"moreValues", values}});
            });
            // The row starts with one empty slot for the object's id, which is not known yet; the
            // values are added after it.
            sql::Params row(1);
            row.reserve(std::size_t(split.GetColumnCount()) + 1);
            for (int i = 0; i < split.GetColumnCount(); ++i)
                row.push_back(DetailBindValue(split.GetColumnField(i), split.GetColumnValue(i)));
            statement.rows.emplace_back(object, std::move(row));
        }
        for (int i = 0; i < split.GetExtraCount(); ++i) {
            const VARIANT& value = split.GetExtraValue(i);
            if (value.vt == VT_EMPTY || (skipBlank && IsBlankDetailValue(value)))
                continue;
            const CDetailsField& field = split.GetExtraField(i);
            const int column = DetailExtraColumnOf(field.Type);
            Statement& statement = statementOf(extras[std::size_t(column)], [&] {
                return sql::FillHoles(kInsertExtraOf.Text(), {kindHole, {"valueColumn", kValueColumns[column]}});
            });
            statement.rows.emplace_back(object,
                                        sql::Params{sql::Value(), sql::IntegerIdValue(field.Id), DetailBindValue(field, value)});
        }
    }
}

// The ids must be in the order of the splits given to the constructor. The rows are moved out,
// which is why the method can be called only on an object that is being given up.
void NewObjectsDetails::Insert(sql::StatementCache& statements, const std::vector<CStringW>& ids) &&
{
    std::vector<sql::Value> objects;
    objects.reserve(ids.size());
    for (const CStringW& id : ids)
        objects.push_back(sql::IntegerIdValue(CObjectID(id)));
    for (Statement& statement : m_statements) {
        sql::RowBatch batch(statements, sql::Statement(statement.text.c_str()));
        for (auto& [object, row] : statement.rows) {
            // Fills the slot left free for the id. A row whose object has no id in the list makes
            // at() throw instead of being stored under a wrong owner.
            row.front() = objects.at(object);
            batch.Add(std::move(row));
        }
        batch.Flush();
    }
}

CStringA DetailColumnNames(const sql::Server& connection, const char* prefix, const CFieldStorageSplit& split)
{
    CStringA names;
    // The prefix is repeated before every name: "d." with the fields a and b gives "d.`a`,d.`b`".
    // A split without column fields gives an empty text, so a caller that adds these names to
    // others must mind the comma.
    for (int i = 0; i < split.GetColumnCount(); ++i)
        names += (i ? "," : "") + CStringA(prefix) +
                 connection.QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
    return names;
}

namespace {

// At least one field is needed, as the text would otherwise end right after UPDATE.
CStringA UpsertText(const sql::Server& connection, const char* kind, const std::vector<const CDetailsField*>& fields)
{
    CStringA sql = "INSERT INTO " + CStringA(kind) + "Details SET " + kind + "ID=?";
    CStringA update;
    for (const CDetailsField* field : fields) {
        const CStringA q = connection.QuoteIdentifier(field->Name.toStdU16String());
        sql += "," + q + "=?";
        // VALUES(column) means the value offered to the insert, so each value is bound once and
        // serves both the insert and the update.
        update += (update.empty() ? "" : ",") + q + "=VALUES(" + q + ")";
    }
    return sql + " ON DUPLICATE KEY UPDATE " + update;
}

} // namespace

CStringA DetailsUpsertText(const sql::Server& connection, const char* kind, const CFieldStorageSplit& split)
{
    std::vector<const CDetailsField*> fields;
    for (int i = 0; i < split.GetColumnCount(); ++i)
        fields.push_back(&split.GetColumnField(i));
    return UpsertText(connection, kind, fields);
}

CStringA DetailsUpsertText(const sql::Server& connection, const char* kind, const CDetailsField& field)
{
    return UpsertText(connection, kind, {&field});
}

void ReadDetailColumns(sql::Result& row, unsigned first, const CFieldStorageSplit& split, CDetailsValues& values)
{
    sql::Value value;
    for (int i = 0; i < split.GetColumnCount(); ++i) {
        // Column first + i must be the one that the SELECT listed for field i of this same split.
        // A NULL cell is skipped and leaves whatever the values already hold for the field.
        if (row.GetColumn(first + unsigned(i), value)) {
            VARIANT read;
            value.ToVariant(&read);
            values.SetValue(split.GetColumnField(i).Id, read);
        }
    }
}

void ReadDetailExtraRow(sql::Result& row, unsigned fieldColumn, const CDetailsFields& fields,
                        CDetailsValues& values)
{
    const CObjectID field = sql::ReadId(row, fieldColumn);
    // Skips rows of fields that the list no longer has, and of fields now stored as columns, whose
    // value comes from the details table. HasId comes before GetById so that only a known field is
    // looked up.
    if (field.IsEmpty() || !fields.HasId(field) || fields.GetById(field).Scope == DetailScopeAllJobs)
        return;
    const VARIANT value = ReadDetailExtraValue(row, fieldColumn + 1);
    if (value.vt != VT_EMPTY)
        values.SetValue(field, value);
}

void WriteDetailExtra(sql::StatementCache& statements, const sql::Statement& upsert, const sql::Statement& remove,
                      const CObjectID& owner, const CDetailsField& field, const VARIANT& value)
{
    if (value.vt == VT_EMPTY) {
        sql::Run(statements, remove, {sql::IdValue(owner), sql::IdValue(field.Id)});
        return;
    }
    // The value goes to the column of its type; the other value columns are NULL.
    sql::Params values(std::size_t(upsert.ParamCount()));
    values.at(0) = sql::IdValue(owner);
    values.at(1) = sql::IdValue(field.Id);
    // Owner and field take slots 0 and 1, so an integer, column number 1, goes to slot 3.
    values.at(2 + std::size_t(DetailExtraColumnOf(field.Type))) = DetailBindValue(field, value);
    sql::Run(statements, upsert, values);
}

void WriteDetailExtras(sql::StatementCache& statements, const char* kind, const sql::Statement& upsert,
                       const CObjectID& owner, const CFieldStorageSplit& split)
{
    // The values go in as one multi-row upsert, the rows of the empty ones go in one delete.
    sql::RowBatch rows(statements, upsert);
    // The list starts with the owner, so a size of 1 means that no empty value was met. That
    // decides both the comma before the next mark and whether a delete is run at all.
    sql::Params emptied{sql::IdValue(owner)};
    CStringA list;
    for (int i = 0; i < split.GetExtraCount(); ++i) {
        const CDetailsField& field = split.GetExtraField(i);
        const VARIANT& value = split.GetExtraValue(i);
        // A field without a value is in the split only when it was made with all; from any other
        // split such a field is missing, and its stored row stays.
        if (value.vt == VT_EMPTY) {
            list += emptied.size() == 1 ? "?" : ",?";
            emptied.push_back(sql::IdValue(field.Id));
            continue;
        }
        sql::Params values(std::size_t(upsert.ParamCount()));
        values.at(0) = sql::IdValue(owner);
        values.at(1) = sql::IdValue(field.Id);
        values.at(2 + std::size_t(DetailExtraColumnOf(field.Type))) = DetailBindValue(field, value);
        rows.Add(std::move(values));
    }
    rows.Flush();
    if (emptied.size() > 1) {
        // Two empty values give the ids "?,?" and three bound values, the owner and the two
        // fields, in the order they were met.
        const CStringA text = sql::FillHoles(kDeleteExtras.Text(), {{"kind", kind}, {"ids", list}});
        sql::Run(statements, sql::Statement(text.c_str()), emptied);
    }
}
