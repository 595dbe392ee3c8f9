#include "sql/rows.h"

#include <algorithm>

namespace sql {

CStringW ReadText(Result& row, unsigned column)
{
    Value value;
    return row.GetColumn(column, value) ? value.ToCString() : CStringW();
}

QString ReadQString(Result& row, unsigned column)
{
    Value value;
    return row.GetColumn(column, value) ? value.ToQString() : QString();
}

int ReadInt(Result& row, unsigned column)
{
    Value value;
    return row.GetColumn(column, value) ? value.ToInt() : 0;
}

CObjectID ReadId(Result& row, unsigned column)
{
    Value value;
    return row.GetColumn(column, value) ? CObjectID(value.ToCString()) : CObjectID();
}

QList<CObjectID> ReadIdColumn(Result* result)
{
    QList<CObjectID> ids;
    Value value;
    while (result && result->Next())
        if (result->GetColumn(0, value))
            ids.append(CObjectID(value.ToCString()));
    return ids;
}

CObjectID ReadSingleId(Result* result)
{
    const Value value = Result::GetSingleValue(result);
    return value.IsNull() ? CObjectID() : CObjectID(value.ToCString());
}

void Drain(Result* result)
{
    while (result && result->Next()) {
    }
}

Value IdValue(const CObjectID& id)
{
    return Value::TextOrNull(id.text());
}

Value IntegerIdValue(const CObjectID& id)
{
    const CStringW& text = id.text();
    const bool digits = id.IsNumeric() &&
                        std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    return digits ? Value(static_cast<long long>(id.NumericValue())) : IdValue(id);
}

Value JobValue(int id)
{
    return Value(std::int32_t(id));
}

Value IdOrNull(int id)
{
    return id ? Value(std::uint32_t(id)) : Value();
}

} // namespace sql
