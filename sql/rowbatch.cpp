#include "sql/rowbatch.h"

#include "sql/rows.h"
#include "sql/statementcache.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace sql {

namespace {

// The server refuses a statement with more placeholders than this.
constexpr std::size_t kMaxPlaceholders = 65535;

bool IsWordAt(const CStringA& text, std::size_t at, const char* word)
{
    const std::size_t length = std::char_traits<char>::length(word);
    if (at + length > text.size())
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    const auto boundary = [&](std::size_t i) {
        return i >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_');
    };
    return (at == 0 || boundary(at - 1)) && boundary(at + length);
}

// Where the word first stands outside quotes and parentheses; npos when nowhere.
std::size_t FindTopLevel(const CStringA& text, const char* word)
{
    return ScanOutsideQuotes(text, 0, [&](std::size_t i, char c, int depth) {
        return depth == 0 && c != ')' && IsWordAt(text, i, word);
    });
}

// The end (one past the closing parenthesis) of the group opening at open.
std::size_t GroupEnd(const CStringA& text, std::size_t open)
{
    const std::size_t close =
        ScanOutsideQuotes(text, open, [](std::size_t, char c, int depth) { return c == ')' && depth == 0; });
    return close == CStringA::npos ? close : close + 1;
}

} // namespace

RowBatch::Shape RowBatch::ShapeOf(const CStringA& oneRow)
{
    const CStringA text = ExpandParameterShorthand(oneRow);
    Shape shape;
    const std::size_t values = FindTopLevel(text, "VALUES");
    if (values != CStringA::npos) {
        const std::size_t open = text.find('(', values);
        const std::size_t end = open == CStringA::npos ? open : GroupEnd(text, open);
        if (end == CStringA::npos)
            throw std::invalid_argument("no row after VALUES: " + text);
        shape.head = text.substr(0, open);
        shape.row = text.substr(open, end - open);
        shape.tail = text.substr(end);
        return shape;
    }
    const std::size_t select = FindTopLevel(text, "SELECT");
    if (select == CStringA::npos || !IsWordAt(text, text.find_first_not_of(" \n\t"), "INSERT"))
        throw std::invalid_argument("neither INSERT ... VALUES nor INSERT ... SELECT: " + text);
    shape.head = text.substr(0, select);
    shape.row = text.substr(select);
    shape.separator = " UNION ALL ";
    return shape;
}

RowBatch::RowBatch(StatementCache& statements, const Statement& oneRow, std::size_t rowsPerStatement)
    : m_statements(statements),
      m_shape(ShapeOf(oneRow.Text())),
      m_rowParams(CountPlaceholders(m_shape.row.c_str()))
{
    if (CountPlaceholders(m_shape.head.c_str()) + CountPlaceholders(m_shape.tail.c_str()) != 0)
        throw std::invalid_argument(std::string("placeholders outside the row: ") + oneRow.Text());
    m_rowsPerStatement =
        std::max<std::size_t>(1, std::min(rowsPerStatement, kMaxPlaceholders / std::max(1, m_rowParams)));
}

RowBatch::~RowBatch() = default;

void RowBatch::ReadIdsBy(const Statement& select, std::size_t keyIndex)
{
    m_readBack = select.Text();
    m_keyIndex = keyIndex;
}

void RowBatch::Add(Params values)
{
    if (values.size() != std::size_t(m_rowParams))
        throw std::invalid_argument(std::to_string(values.size()) + " values for a row of " +
                                    std::to_string(m_rowParams) + ": " + m_shape.row);
    if (m_pending.empty())
        m_pending.reserve(std::min(m_rowsPerStatement, std::size_t(1024)) * values.size());
    for (Value& value : values)
        m_pending.push_back(std::move(value));
    m_ids.emplace_back();
    if (m_ids.size() - m_firstPending >= m_rowsPerStatement)
        Send();
}

void RowBatch::Flush()
{
    if (m_ids.size() > m_firstPending)
        Send();
}

int RowBatch::ConsecutiveIdStep() const
{
    // Only a plain INSERT of its rows adds every row it names, so that one id falls to each.
    const std::size_t start = m_shape.head.find_first_not_of(" \n\t");
    if (std::string_view(m_shape.separator) != "," || start == CStringA::npos ||
        !IsWordAt(m_shape.head, start, "INSERT") || FindTopLevel(m_shape.head, "IGNORE") != CStringA::npos ||
        FindTopLevel(m_shape.tail, "DUPLICATE") != CStringA::npos)
        return 0;
    return m_serverIdStep >= 0 ? m_serverIdStep : ServerIdStep(m_statements);
}

int RowBatch::ServerIdStep(StatementCache& statements)
{
    const std::shared_ptr<Server>& connection = statements.GetConnection();
    if (!connection || connection->IsSqlite())
        return 0;
    // InnoDB's traditional (0) and consecutive (1) lock modes give the rows of such an
    // INSERT consecutive ids, stepping by the session's increment; the interleaved mode (2),
    // which a cluster node runs in, may give other sessions' rows ids in between.
    const std::unique_ptr<Result> row = connection->Query("SELECT @@innodb_autoinc_lock_mode,@@auto_increment_increment");
    Value mode;
    Value step;
    if (!row || !row->Next() || !row->GetColumn(0, &mode) || !row->GetColumn(1, &step))
        return 0;
    return mode.ToInt() <= 1 && step.ToInt() > 0 ? step.ToInt() : 0;
}

CStringA RowBatch::TextOf(std::size_t rows) const
{
    CStringA text = m_shape.head;
    text.reserve(m_shape.head.size() + rows * (m_shape.row.size() + 11) + m_shape.tail.size());
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0)
            text += m_shape.separator;
        text += m_shape.row;
    }
    return text + m_shape.tail;
}

void RowBatch::Send()
{
    const std::size_t count = m_ids.size() - m_firstPending;
    const Params& values = m_pending;
    // Full slices, most of them, share one text, made once.
    if (count == m_rowsPerStatement && m_fullText.empty())
        m_fullText = TextOf(count);
    const CStringA partText = count == m_rowsPerStatement ? CStringA() : TextOf(count);
    const CStringA& text = count == m_rowsPerStatement ? m_fullText : partText;
    const std::shared_ptr<PreparedStmt> statement = m_statements.Prepare(text, int(values.size()));
    if (!m_readBack) {
        // Nothing is read from the answer: the connection may send the rows while the next
        // ones are made. Run at once (on the connection's worker), the values leave their
        // room for the next slice.
        statement->ExecuteAhead(std::move(m_pending));
        m_pending.clear();
        m_firstPending += count;
        return;
    }
    const std::unique_ptr<Result> inserted = statement->ExecuteWith(values);
    // The first id the statement gave, from the server's answer to it.
    const CStringW firstId = m_statements.GetLastInsertId();

    if (m_readBack && m_idStep < 0)
        m_idStep = ConsecutiveIdStep();
    const long long first = QString::fromStdU16String(firstId).toLongLong();
    if (m_readBack && m_idStep > 0 && first > 0 && inserted && inserted->GetAffectedRows() == int(count)) {
        for (std::size_t i = 0; i < count; ++i)
            m_ids[m_firstPending + i] = QString::number(first + static_cast<long long>(i) * m_idStep).toStdU16String();
    } else if (m_readBack) {
        // Each key's rows in the order they were added; the key's ids come back ascending.
        std::map<CStringW, std::deque<std::size_t>> rowsOfKey;
        Params keys{Value(firstId.empty() ? CStringW(u"0") : firstId)};
        for (std::size_t i = 0; i < count; ++i) {
            const Value& key = values[i * std::size_t(m_rowParams) + m_keyIndex];
            std::deque<std::size_t>& rows = rowsOfKey[key.ToCString()];
            if (rows.empty())
                keys.push_back(key);
            rows.push_back(m_firstPending + i);
        }
        CStringA list;
        for (std::size_t i = 1; i < keys.size(); ++i)
            list += i == 1 ? "?" : ",?";
        const CStringA select = FillHoles(m_readBack, {{"ids", list}});
        const std::unique_ptr<Result> rows = Run(m_statements, Statement(select.c_str()), keys);
        std::vector<std::pair<long long, CStringW>> found; // id, key
        while (rows && rows->Next())
            found.emplace_back(ReadQString(*rows, 0).toLongLong(), ReadText(*rows, 1));
        std::sort(found.begin(), found.end());
        for (const auto& [id, key] : found) {
            const auto rowsOf = rowsOfKey.find(key);
            if (id == 0 || rowsOf == rowsOfKey.end() || rowsOf->second.empty())
                continue;
            m_ids[rowsOf->second.front()] = QString::number(id).toStdU16String();
            rowsOf->second.pop_front();
        }
    }
    m_firstPending += count;
    m_pending.clear();
}

} // namespace sql
