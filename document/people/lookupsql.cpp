// The subject lookup of the SQL job: one UNION statement, a part per matched attribute, each
// a prefix match on its column. The search text only ever travels as bound LIKE patterns,
// with the pattern characters escaped, so "%", "_", "\" and quotes in it match themselves.

#include "document/people/peoplesql.h"

#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"

#include <QStringList>

#include <vector>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/people/lookupsql.statements.def"
#undef STATEMENT

constexpr const char* kJobFilter = "s.JobID=?";
constexpr const char* kAllJobs = "TRUE";
// By rank, then by the part's own sort keys, then in the order the subjects were made.
constexpr const char* kLookupOrder = " ORDER BY 1,10,11,2";
// The columns a match is read from: the rank and the eight that follow it in a part.
constexpr unsigned kLookupColumnCount = 9;

constexpr int kMinimumTextLength = 2;

// The whole statement with its parameters, in placeholder order.
struct LookupStatement {
    CStringA text;
    std::vector<sql::Value> parameters;
};

// Builds the parts of the statement; each part repeats the job filter.
class LookupStatementBuilder {
public:
    // The detail columns of the identifying, last-name and first-name fields ("NULL" for none).
    LookupStatementBuilder(std::vector<sql::Hole> columns, int job) : m_columns(std::move(columns)), m_job(job) {}

    // One part: conditions are "<column> LIKE ?" prefix matches with their patterns.
    void AddPart(int rank, const std::vector<std::pair<CStringA, QString>>& conditions, const CStringA& sort1,
                 const CStringA& sort2)
    {
        CStringA where;
        if (m_job != 0) {
            where += kJobFilter;
            m_statement.parameters.emplace_back(std::int32_t(m_job));
        } else {
            where += kAllJobs;
        }
        for (const auto& condition : conditions) {
            where += " AND " + condition.first + sql::kLikePrefix;
            m_statement.parameters.emplace_back(sql::LikePrefixPattern(condition.second));
        }
        const CStringA part = sql::FillHoles(kLookupPart.Text(), {{"rank", std::to_string(rank)},
                                                                  m_columns[0],
                                                                  m_columns[1],
                                                                  m_columns[2],
                                                                  {"sortKeys", sort1 + "," + sort2},
                                                                  {"conditions", where}});
        if (!m_statement.text.empty())
            m_statement.text += " UNION ";
        m_statement.text += part;
    }

    LookupStatement Finish()
    {
        m_statement.text += kLookupOrder;
        return std::move(m_statement);
    }

private:
    std::vector<sql::Hole> m_columns;
    int m_job;
    LookupStatement m_statement;
};

class LookupSubjectQueryImpl : public LookupSubjectQuery {
public:
    LookupSubjectQueryImpl(bool idText, bool lastName, bool firstName)
        : m_idText(idText), m_lastName(lastName), m_firstName(firstName)
    {
    }

    bool HasIdText() override { return m_idText; }
    bool HasLastName() override { return m_lastName; }
    bool HasFirstName() override { return m_firstName; }

    LookupSubjectMatch Next() override
    {
        if (m_position >= m_matches.size())
            return LookupSubjectMatch();
        return m_matches[m_position++];
    }

    // Takes every row at once: the statement is shared through the statement cache, and its
    // next execution (another lookup with the same fields) would end a result still held.
    void ReadRows(sql::Result& result)
    {
        const auto text = [&result](unsigned column) { return sql::ReadQString(result, column); };
        while (result.Next()) {
            LookupSubjectMatch match;
            match.rank = sql::ReadInt(result, 0);
            if (match.rank == LookupSubjectMatch::RankNone)
                continue;
            match.subject = text(1).toStdU16String();
            match.job = text(2).toStdU16String();
            match.folder = text(3).toStdU16String();
            match.key = text(4);
            match.idText = text(5);
            match.lastName = text(6);
            match.firstName = text(7);
            match.folderName = text(8);
            m_matches.push_back(std::move(match));
        }
    }

private:
    bool m_idText;
    bool m_lastName;
    bool m_firstName;
    std::vector<LookupSubjectMatch> m_matches;
    std::size_t m_position = 0;
};

} // namespace

QSharedPointer<LookupSubjectQuery> CPeopleSql::CreateLookupSubjectQuery(const CStringW& text)
{
    // The column of a recognised field: only fields stored for every job are columns of
    // SubjectDetails; an extras-stored field takes no part.
    const CDetailsFields& fields = FieldSets().ItemFields;
    const auto columnOf = [&](const CObjectID& id) -> CStringA {
        if (id.IsEmpty() || !fields.HasId(id))
            return CStringA();
        const CDetailsField& field = fields.GetById(id);
        if (field.Scope != DetailScopeAllJobs)
            return CStringA();
        return "d." + m_context.Connection().QuoteIdentifier(field.Name.toStdU16String());
    };
    const CStringA idColumn = columnOf(GetIdFieldId(fields));
    const CStringA lastColumn = columnOf(GetLastNameFieldId(fields));
    const CStringA firstColumn = columnOf(GetFirstNameFieldId(fields));

    const auto query = QSharedPointer<LookupSubjectQueryImpl>::create(!idColumn.empty(), !lastColumn.empty(),
                                                                      !firstColumn.empty());
    const QString search = QString::fromStdU16String(text);
    if (search.size() < kMinimumTextLength)
        return query;

    const auto orNull = [](const CStringA& column) { return column.empty() ? CStringA("NULL") : column; };
    LookupStatementBuilder builder(
        {{"id", orNull(idColumn)}, {"lastname", orNull(lastColumn)}, {"firstname", orNull(firstColumn)}}, JobId());
    builder.AddPart(LookupSubjectMatch::RankKey, {{"s.SubjectKey", search}}, "s.SubjectKey", "NULL");
    const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 2 && !lastColumn.empty() && !firstColumn.empty()) {
        builder.AddPart(LookupSubjectMatch::RankLastFirst, {{lastColumn, words[0]}, {firstColumn, words[1]}},
                        lastColumn, firstColumn);
        builder.AddPart(LookupSubjectMatch::RankFirstLast, {{firstColumn, words[0]}, {lastColumn, words[1]}},
                        firstColumn, lastColumn);
    }
    if (!idColumn.empty())
        builder.AddPart(LookupSubjectMatch::RankIdText, {{idColumn, search}}, idColumn, "NULL");
    if (!lastColumn.empty())
        builder.AddPart(LookupSubjectMatch::RankLastName, {{lastColumn, search}}, lastColumn, "NULL");
    if (!firstColumn.empty())
        builder.AddPart(LookupSubjectMatch::RankFirstName, {{firstColumn, search}}, firstColumn, "NULL");
    builder.AddPart(LookupSubjectMatch::RankFolderName, {{"f.Name", search}}, "f.Name", "NULL");
    const LookupStatement statement = builder.Finish();

    const std::shared_ptr<sql::PreparedStmt> prepared =
        m_context.Statements().Prepare(statement.text, int(statement.parameters.size()));
    prepared->ClearBindings();
    for (std::size_t i = 0; i < statement.parameters.size(); ++i)
        prepared->Bind(unsigned(i), statement.parameters[i]);
    const std::unique_ptr<sql::Result> result = prepared->Execute();
    if (result && result->HasResultSet() && result->GetColumnCount() >= kLookupColumnCount)
        query->ReadRows(*result);
    return query;
}
