/*
 * Guesses a dialect in two stages and then judges the first row. The first stage looks for quoted
 * fields in a look-ahead buffer and counts the quote and delimiter around each; if that gives no
 * delimiter, the second counts how often each character occurs per line and takes one whose count
 * hardly varies. Buffer offsets are relative, while the quote index keeps absolute positions, so
 * the index survives dropping text from the front. The header test reads rows through CsvReader
 * and lets each consistent column vote. Both public calls remember the stream position first and
 * seek back to it, because every stage reads ahead.
 */
#include "import/csvsniffer.h"

#include "import/csvreader.h"

#include <QMap>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

// The quote-and-delimiter guess tries four patterns under minimal (shortest leftmost)
// matching, `.` matching any character:
//   1  ([^\w\n"'])( ?)(["']).*\3\1            delimiter, space, quote
//   2  (?:^|\n)(["']).*\1([^\w\n"'])( ?)      quote, delimiter (the space never captures)
//   3  ([^\w\n"'])( ?)(["']).*\3(?:$|\n)      delimiter, space, quote
//   4  (?:^|\n)(["']).*\1(?:$|\n)             quote
// A backtracking engine takes quadratic time on unclosed quotes, so they are matched here
// by hand: for a start, the shortest `.*` ends at the first closing quote that is followed
// by what the pattern needs, which an index of such quote positions answers at once.

namespace {

// Combining marks and the underscore count as word characters, so neither can be taken for a
// delimiter.
bool IsWord(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

bool IsQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// [^\w\n"']
bool IsDelimiterClass(QChar c)
{
    return !IsWord(c) && c != QLatin1Char('\n') && !IsQuote(c);
}

using Positions = std::vector<qint64>;

// A binary search, so the positions must be ascending; Extend keeps them so by appending as it
// walks forward. Gives -1 when no position is left.
qint64 NextAt(const Positions& positions, qint64 from)
{
    const auto it = std::lower_bound(positions.begin(), positions.end(), from);
    return it == positions.end() ? -1 : *it;
}

// Absolute positions of the quotes of the look-ahead buffer, by what follows them.
class QuoteIndex {
public:
    // Has to run after each TopUp and before the next search, or quotes in the new lines are not
    // found. With base 0 and the text "a", including its quotes and comma, positions 0 to 2 are
    // indexed: the quote at 2 is filed under its follower, the comma, and before a delimiter.
    void Extend(const CsvLookAhead& buffer)
    {
        const QChar* p = buffer.Data();
        const qint64 base = buffer.Base();
        const qint64 last = base + buffer.Size() - 1; // the last character waits for its follower
        // Starting at m_indexedTo keeps a quote from being entered twice when the same text is
        // seen again; starting no lower than base keeps the read inside the buffer after a drop.
        for (qint64 j = std::max(m_indexedTo, base); j < last; ++j) {
            const QChar q = p[j - base];
            if (!IsQuote(q))
                continue;
            const QChar next = p[j + 1 - base];
            const int which = q == QLatin1Char('"') ? 0 : 1;
            m_byFollower[Key(which, next)].push_back(j);
            if (IsDelimiterClass(next))
                m_beforeDelimiter[which].push_back(j);
            if (next == QLatin1Char('\n'))
                m_beforeLineFeed[which].push_back(j);
        }
        // Never moves back, even when the buffer is empty and last lies before base.
        m_indexedTo = std::max(m_indexedTo, last);
    }

    // The first quote q at or after from followed by the character.
    qint64 Followed(QChar q, QChar next, qint64 from) const
    {
        const auto it = m_byFollower.find(Key(Which(q), next));
        return it == m_byFollower.end() ? -1 : NextAt(it->second, from);
    }
    qint64 BeforeDelimiter(QChar q, qint64 from) const { return NextAt(m_beforeDelimiter[Which(q)], from); }
    qint64 BeforeLineFeed(QChar q, qint64 from) const { return NextAt(m_beforeLineFeed[Which(q)], from); }

private:
    static int Which(QChar q) { return q == QLatin1Char('"') ? 0 : 1; }
    // The quote kind sits above the follower's 16 bits, so the pairs cannot collide: an apostrophe
    // (1) followed by a comma (0x2C) gives 0x1002C.
    static quint32 Key(int which, QChar next) { return quint32(which) << 16 | next.unicode(); }

    // Absolute position of the first character not yet indexed.
    qint64 m_indexedTo = 0;
    std::unordered_map<quint32, Positions> m_byFollower;
    std::array<Positions, 2> m_beforeDelimiter;
    std::array<Positions, 2> m_beforeLineFeed;
};

// A match relative to the buffer's first character. The length takes in the closing delimiter or
// line feed, and the delimiter stays null for pattern 4, which has none.
struct PatternMatch {
    int position = -1;
    int length = 0;
    QChar quote;
    QChar delimiter;
    bool space = false;
};

// The first quote q at or after from (relative) that ends a line or the buffer; -1 if none.
int ClosingAtLineEnd(const CsvLookAhead& buffer, const QuoteIndex& index, QChar q, int from)
{
    // The index leaves out the buffer's last character because its follower is unknown, so a quote
    // standing there is checked by hand, and only when no earlier quote ends a line.
    const qint64 base = buffer.Base();
    const int n = buffer.Size();
    const qint64 atFeed = index.BeforeLineFeed(q, base + from);
    int found = atFeed < 0 ? -1 : int(atFeed - base);
    if (found < 0 && n - 1 >= from && buffer.Data()[n - 1] == q)
        found = n - 1;
    return found;
}

// Finds the leftmost match starting at or after offset. The index must already cover the buffer,
// as it alone tells where a quote can close.
bool SearchPattern(int pattern, const CsvLookAhead& buffer, const QuoteIndex& index, int offset, PatternMatch& match)
{
    const QChar* p = buffer.Data();
    const int n = buffer.Size();
    const qint64 base = buffer.Base();
    if (pattern == 1 || pattern == 3) {
        for (int i = offset; i < n; ++i) {
            if (!IsDelimiterClass(p[i]))
                continue;
            // Position of the opening quote: directly after the delimiter, or after exactly one
            // space. Two spaces fail for this start, but the second space may then match as the
            // delimiter itself.
            int k;
            if (i + 1 < n && IsQuote(p[i + 1]))
                k = i + 1;
            else if (i + 2 < n && p[i + 1] == QLatin1Char(' ') && IsQuote(p[i + 2]))
                k = i + 2;
            else
                continue;
            const QChar q = p[k];
            int end;
            if (pattern == 1) {
                // The closing quote must be followed by the same character that stood before the
                // opening one. In a,"b",c the start is 1, the opening quote 2 and j is 4, so end
                // is 6 and the length 5 covers both commas.
                const qint64 j = index.Followed(q, p[i], base + k + 1);
                if (j < 0)
                    continue;
                end = int(j - base) + 2;
            } else {
                const int j = ClosingAtLineEnd(buffer, index, q, k + 1);
                if (j < 0)
                    continue;
                // The line feed belongs to the match if there is one; at the end of the buffer the
                // quote is the last character taken.
                end = j + 1 < n ? j + 2 : j + 1;
            }
            match.position = i;
            match.length = end - i;
            match.quote = q;
            match.delimiter = p[i];
            match.space = k == i + 2;
            return true;
        }
        return false;
    }
    // Patterns 2 and 4 start at the very beginning of the buffer or at a line feed.
    auto tryStart = [&](int start, int k) {
        // start is where the match begins, k where its quote must stand. They differ by one after
        // a line feed, which is part of the match, and are equal at the beginning of the buffer.
        if (k >= n || !IsQuote(p[k]))
            return false;
        const QChar q = p[k];
        int end;
        QChar delimiter;
        if (pattern == 2) {
            // Any delimiter character may follow the closing quote here, since nothing before the
            // opening quote tells which one to expect.
            const qint64 j = index.BeforeDelimiter(q, base + k + 1);
            if (j < 0)
                return false;
            delimiter = p[j - base + 1];
            end = int(j - base) + 2;
        } else {
            const int j = ClosingAtLineEnd(buffer, index, q, k + 1);
            if (j < 0)
                return false;
            end = j + 1 < n ? j + 2 : j + 1;
        }
        match.position = start;
        match.length = end - start;
        match.quote = q;
        match.delimiter = delimiter;
        match.space = false;
        return true;
    };
    // Offset 0 holds only for a pattern's first search; after a match the front of the buffer is
    // no longer the beginning of the text.
    if (offset == 0 && tryStart(0, 0))
        return true;
    for (int i = offset; i < n; ++i) {
        if (p[i] == QLatin1Char('\n') && tryStart(i, i + 1))
            return true;
    }
    return false;
}

template <class Counts>
QChar MostCounted(const Counts& counts, int* best = nullptr)
{
    // On an empty map the winner stays null and best becomes -1. Only a strictly larger count
    // replaces the winner, so a tie goes to the lower character code: the double quote wins over
    // the apostrophe at equal counts.
    QChar winner;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            winner = it.key();
        }
    }
    if (best)
        *best = most;
    return winner;
}

// ((D)|^)\W*Q[^D\n]*Q[^D\n]*Q\W*((D)|$) anywhere in the text, run as a small automaton so
// that runs of quotes cost linear time.
bool HasDoubledQuote(const QChar* p, int n, QChar d, QChar q)
{
    // The states are bits because several partial matches can be alive at once. In ,"a""b", the
    // second and third quotes set InTail, the b clears it, the fourth quote sets it again and the
    // last comma completes the match. In "a","b" the comma drops both field states, so InTail is
    // never reached.
    enum { InLead = 1, AfterFirst = 2, AfterSecond = 4, InTail = 8 };
    int states = InLead; // ^
    for (int i = 0; i < n; ++i) {
        const QChar c = p[i];
        const bool nonWord = !IsWord(c);
        const bool inField = c != d && c != QLatin1Char('\n');
        int next = 0;
        if (states & InTail) {
            if (c == d)
                return true;
            if (nonWord)
                next |= InTail;
        }
        // Up to the third quote each state stays on its own characters and a quote moves it on.
        const struct {
            int state;
            bool stays;
            int onQuote;
        } steps[] = {{InLead, nonWord, AfterFirst}, {AfterFirst, inField, AfterSecond}, {AfterSecond, inField, InTail}};
        for (const auto& step : steps) {
            if (!(states & step.state))
                continue;
            if (step.stays)
                next |= step.state;
            if (c == q)
                next |= step.onQuote;
        }
        // A delimiter can begin a new match anywhere, so the lead state is set again whatever the
        // other states did.
        if (c == d)
            next |= InLead;
        states = next;
    }
    return states & InTail; // $
}

// Windows of whole lines from the very beginning of the stream, not overlapping.
bool DoubledQuoteSeen(QTextStream& stream, QChar d, QChar q)
{
    // Looks from the start of the stream, not from where the guess began; sniff seeks back
    // afterwards. The buffer is made after the seek so that it reads from there.
    stream.seek(0);
    CsvLookAhead buffer(stream);
    for (;;) {
        buffer.TopUp();
        if (buffer.Size() == 0)
            return false;
        if (HasDoubledQuote(buffer.Data(), buffer.Size(), d, q))
            return true;
        if (stream.atEnd())
            return false;
        buffer.Clear();
    }
}

// An empty list puts no restriction on the delimiter.
bool Allowed(const QList<QChar>& allowed, QChar c)
{
    return allowed.isEmpty() || allowed.contains(c);
}

// Runs the patterns in order and stays with the first that matches at all, counting its matches. A
// pattern that finds nothing has dropped nothing from the buffer, so the next one starts on the
// same text.
CsvDialect GuessQuoteAndDelimiter(QTextStream& stream, const QList<QChar>& allowed)
{
    CsvLookAhead buffer(stream);
    QuoteIndex index;
    QMap<QChar, int> quotes;
    QMap<QChar, int> delimiters;
    int spaces = 0;
    bool matched = false;
    for (int pattern = 1; pattern <= 4 && !matched; ++pattern) {
        int offset = 0;
        for (;;) {
            buffer.TopUp();
            index.Extend(buffer);
            PatternMatch match;
            if (!SearchPattern(pattern, buffer, index, offset, match))
                break;
            matched = true;
            ++quotes[match.quote];
            if (!match.delimiter.isNull()) {
                // A delimiter that is not allowed is left out of the count, though its quote still
                // counts. One already in the map passed the test when it was entered.
                if (delimiters.contains(match.delimiter) || Allowed(allowed, match.delimiter))
                    ++delimiters[match.delimiter];
            }
            if (match.space)
                ++spaces;
            buffer.Drop(match.length);
            offset = match.position + match.length;
        }
    }
    CsvDialect dialect;
    if (!matched)
        return dialect;
    dialect.quotechar = MostCounted(quotes);
    if (!delimiters.isEmpty()) {
        int count = 0;
        dialect.delimiter = MostCounted(delimiters, &count);
        // True only when the winner was counted as often as a space was seen after a delimiter:
        // three matches of comma, space, quote give 3 and 3. Pattern 2 records no spaces, so it
        // always ends with false here.
        dialect.skipinitialspace = count == spaces;
        if (dialect.delimiter == QLatin1Char('\n'))
            dialect.delimiter = QChar();
    }
    // Without a delimiter the frequency guess replaces the whole dialect anyway.
    if (!dialect.delimiter.isNull())
        dialect.doublequote = DoubledQuoteSeen(stream, dialect.delimiter, dialect.quotechar);
    return dialect;
}

// Per character, how many lines hold it how many times, with the most common count kept
// as lines come in (ties to the smaller count).
struct Frequency {
    // Maps a count per line to the number of lines that have it.
    std::map<int, int> lines;
    int total = 0;
    int bestCount = 0;
    int bestLines = 0;
    bool hasMode = false;
    int modeCount = 0;
    int modeScore = 0;

    void Add(int count)
    {
        // Only the entry just raised can overtake the best one, so comparing it alone is enough.
        // For lines with 2, 3 and 3 occurrences the best is 2 after two lines, by the tie rule,
        // and 3 after the third.
        const int m = ++lines[count];
        ++total;
        if (m > bestLines || (m == bestLines && count < bestCount)) {
            bestLines = m;
            bestCount = count;
        }
    }
    void UpdateMode()
    {
        // With a single distinct count the score is the number of lines. A character absent from
        // every line gets no mode at all.
        if (lines.size() == 1) {
            if (lines.begin()->first == 0)
                return;
            modeCount = lines.begin()->first;
            modeScore = lines.begin()->second;
        } else {
            // Lines that agree minus lines that do not: 29 of 30 lines agreeing score 58 - 30 =
            // 28.
            modeCount = bestCount;
            modeScore = 2 * bestLines - total;
        }
        hasMode = true;
    }
};

// Needs the stream at the first line to judge. Adds chunks of lines until some character is
// regular enough, or gives the default dialect when the text ends first.
CsvDialect GuessByFrequency(QTextStream& stream, const QList<QChar>& allowed, const QList<QChar>& preferred)
{
    constexpr int Candidates = 127; // codes 1 to 126
    // Lines are read a chunk at a time: the count of lines matters only up to the first chunk.
    auto readChunk = [&stream](int most) {
        QStringList chunk;
        while (chunk.size() < most && !stream.atEnd())
            chunk << stream.readLine();
        return chunk;
    };
    QStringList lines = readChunk(10);
    if (lines.isEmpty())
        return CsvDialect();
    const QString firstLine = lines.first();
    const int chunk = lines.size();
    // Kept across the passes, so each chunk refines the counts of all lines read so far.
    std::vector<Frequency> frequency(Candidates);
    struct Mode {
        int count;
        int score;
    };
    std::map<int, Mode> chosen;
    int pass = 0;
    while (!lines.isEmpty()) {
        ++pass;
        for (const QString& line : lines) {
            std::array<int, Candidates> counts{};
            for (QChar c : line) {
                if (c.unicode() >= 1 && c.unicode() < Candidates)
                    ++counts[c.unicode()];
            }
            // Zero counts are added too; otherwise a character missing from some lines would look
            // perfectly regular.
            for (int c = 1; c < Candidates; ++c)
                frequency[c].Add(counts[c]);
        }
        for (int c = 1; c < Candidates; ++c)
            frequency[c].UpdateMode();
        const int total = chunk * pass;
        // Lowers the demand in steps and stops at the first level that any character meets, so
        // less regular characters do not compete with better ones. A score of 28 over 30 lines,
        // about 0.933, is taken when the level reaches 0.93.
        for (double consistency = 1.0; chosen.empty() && consistency >= 0.9; consistency -= 0.01) {
            for (int c = 1; c < Candidates; ++c) {
                const Frequency& f = frequency[c];
                if (f.hasMode && f.modeCount > 0 && f.modeScore > 0 && double(f.modeScore) / total >= consistency
                    && Allowed(allowed, QChar(c)))
                    chosen[c] = Mode{f.modeCount, f.modeScore};
            }
        }
        // Once chosen, later lines cannot change the choice.
        if (!chosen.empty())
            break;
        lines = readChunk(chunk);
    }
    CsvDialect dialect;
    if (chosen.empty())
        return dialect;
    int delimiter = 0;
    if (chosen.size() == 1) {
        delimiter = chosen.begin()->first;
    } else {
        // The order of the preferred list decides, not the scores.
        for (QChar c : preferred) {
            if (chosen.count(c.unicode())) {
                delimiter = c.unicode();
                break;
            }
        }
        if (delimiter == 0) {
            const Mode* best = nullptr;
            for (const auto& [c, mode] : chosen) {
                // Higher score first, then the higher count per line; a full tie keeps the lower
                // character code, because the map is walked in that order. mode refers to the
                // map's own element, so its address stays valid after the step.
                if (!best || mode.score > best->score || (mode.score == best->score && mode.count > best->count)) {
                    best = &mode;
                    delimiter = c;
                }
            }
        }
    }
    dialect.delimiter = QChar(delimiter);
    // Judged on the first line alone: a, b, c gives 2 of 2 and true, while a, b,c gives 1 of 2 and
    // false.
    int withSpace = 0, all = 0;
    for (int i = 0; i < firstLine.size(); ++i) {
        if (firstLine[i] == dialect.delimiter) {
            ++all;
            if (i + 1 < firstLine.size() && firstLine[i + 1] == QLatin1Char(' '))
                ++withSpace;
        }
    }
    dialect.skipinitialspace = withSpace == all;
    return dialect;
}

// Class of a header candidate's column: none yet, integer, floating point, or text of a
// length (0 and up).
enum : int { ClassNone = -3, ClassInteger = -2, ClassReal = -1 };

bool IsInteger(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok, 10);
    return ok;
}

bool IsReal(const QString& text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// The integer test comes first because integers also read as floating point. "12" gives -2, "1.5"
// gives -1 and "abc" its length 3; digits too long for 64 bits fall through to ClassReal.
int ClassOf(const QString& text)
{
    if (IsInteger(text))
        return ClassInteger;
    if (IsReal(text))
        return ClassReal;
    return text.size();
}

} // namespace

CsvSniffer::CsvSniffer()
    : preferred{QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(' '), QLatin1Char(':')}
{
}

CsvDialect CsvSniffer::sniff(QTextStream& stream, const QList<QChar>& delimiters) const
{
    const qint64 position = stream.pos();
    CsvDialect dialect = GuessQuoteAndDelimiter(stream, delimiters);
    stream.seek(position);
    // The first guess has moved the stream, so it is put back before this and again after the
    // second guess.
    if (dialect.delimiter.isNull()) {
        dialect = GuessByFrequency(stream, delimiters, preferred);
        stream.seek(position);
    }
    return dialect;
}

// Votes by column: with the rows Ann;31 and Bob;27 under Name;Age, the first column is text of
// length 3 and the second integer. "Name" has 4 characters and "Age" is no integer, so the vote is
// 2 and the row is a header.
bool CsvSniffer::hasHeader(QTextStream& stream, const CsvDialect& dialect) const
{
    CsvDialect used = dialect;
    if (used.delimiter.isNull())
        used = sniff(stream, {});
    if (used.delimiter.isNull())
        return false;
    const qint64 position = stream.pos();
    QStringList header;
    std::map<int, int> classes;
    {
        CsvReader reader(stream, used);
        if (!reader.readNext()) {
            stream.seek(position);
            return false;
        }
        header = reader.row();
        const int columns = header.size();
        for (int c = 0; c < columns; ++c)
            classes[c] = ClassNone;
        int examined = 0;
        while (reader.readNext()) {
            // Up to 21 rows are examined; rows with another number of columns are passed over
            // without counting.
            if (examined > 20)
                break;
            const QStringList row = reader.row();
            if (row.size() != columns)
                continue;
            ++examined;
            for (auto it = classes.begin(); it != classes.end();) {
                const QString& field = row[it->first];
                // One empty field takes the column out of the vote for good.
                if (field.isEmpty()) {
                    it = classes.erase(it);
                    continue;
                }
                const int found = ClassOf(field);
                // The first examined row fixes the class and any later difference removes the
                // column. For text this means that all values must have the same length.
                if (it->second == ClassNone)
                    it->second = found;
                else if (it->second != found) {
                    it = classes.erase(it);
                    continue;
                }
                ++it;
            }
        }
    }
    stream.seek(position);
    // When no column kept a single class, the first row is taken for a header without a vote.
    if (classes.empty())
        return true;
    int vote = 0;
    for (const auto& [column, kind] : classes) {
        const QString& name = header[column];
        // No row could be compared with the first one, which speaks for a header.
        if (kind == ClassNone)
            vote += 1;
        else if (kind >= 0)
            vote += name.size() != kind ? 1 : -1;
        else if (kind == ClassInteger)
            vote += IsInteger(name) ? -1 : 1;
        else
            vote += IsReal(name) ? -1 : 1;
    }
    // A tied vote means no header.
    return vote > 0;
}
