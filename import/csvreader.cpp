#include "import/csvreader.h"

#include "import/csvsniffer.h"

#include <QTextStream>

#include <utility>

void CsvLookAhead::TopUp()
{
    while (Size() < Limit && !m_stream.atEnd()) {
        if (!m_firstLine)
            m_text += QLatin1Char('\n');
        m_text += m_stream.readLine();
        m_firstLine = false;
    }
}

bool CsvLookAhead::Grow()
{
    if (m_stream.atEnd())
        return false;
    if (!m_firstLine)
        m_text += QLatin1Char('\n');
    m_text += m_stream.readLine();
    m_firstLine = false;
    return true;
}

void CsvLookAhead::Clear()
{
    m_base += m_text.size();
    m_text.clear();
    m_start = 0;
    ++m_generation;
}

void CsvLookAhead::Drop(int count)
{
    m_start += qMin(count, Size());
    // Moving the rest only once the dropped part outweighs it keeps dropping linear.
    if (m_start >= Limit && m_start * 2 >= m_text.size()) {
        m_text.remove(0, m_start);
        m_base += m_start;
        m_start = 0;
    }
}

CsvReader::CsvReader(QTextStream& stream, const CsvDialect& dialect) : m_buffer(stream)
{
    CsvDialect used = dialect;
    if (used.delimiter.isNull())
        used = CsvSniffer().sniff(stream, {});
    m_delimiter = used.delimiter.isNull() ? QLatin1Char(',') : used.delimiter;
    m_quote = used.quotechar.isNull() ? QLatin1Char('"') : used.quotechar;
}

QString CsvReader::fillBuffer()
{
    m_buffer.TopUp();
    return m_buffer.Text();
}

bool CsvReader::readNext()
{
    m_buffer.TopUp();
    if (std::exchange(m_endedAtBufferEnd, false) && m_buffer.Size() > 0 && m_buffer.Data()[0] == QLatin1Char('\n')) {
        m_buffer.Drop(1);
        m_buffer.TopUp();
    }
    if (m_buffer.Size() == 0)
        return false;
    ReadRow();
    return !m_row.isEmpty();
}

void CsvReader::ReadRow()
{
    m_row.clear();
    m_unclosed.clear();
    const QString quote(m_quote);
    const QString doubled = quote + quote;
    for (;;) {
        m_buffer.TopUp();
        if (m_buffer.Size() == 0)
            break;
        const Field field = MatchField();
        if (field.matchLength == 0)
            break;
        QString text(m_buffer.Data(), field.textLength);
        if (field.unclosed) {
            // The stray quote is no part of the value; the row is told instead.
            text.remove(0, 1);
            m_unclosed << m_row.size();
        } else if (text.size() >= 2 && text.front() == m_quote && text.back() == m_quote) {
            text = text.mid(1, text.size() - 2);
        }
        text.replace(doubled, quote);
        m_row << text;
        m_buffer.Drop(field.matchLength);
        if (!field.delimited) {
            m_endedAtBufferEnd = field.matchLength == field.textLength;
            break;
        }
    }
}

bool CsvReader::Terminates(const QChar* p, int n, int at) const
{
    return at == n || p[at] == m_delimiter || p[at] == QLatin1Char('\n');
}

// The field at the front of the buffer, as the field pattern
//   (Q(?:[^Q]|QQ)*Q|[^D\n]*)(?:(D)|\n|$)
// matches it with ordinary greedy matching: a quoted field when one closes before a
// delimiter, a line feed or the end, else the run up to the next delimiter or line feed.
CsvReader::Field CsvReader::MatchField()
{
    const QChar* p = m_buffer.Data();
    int n = m_buffer.Size();
    Field field;
    int end = -1;
    if (n > 0 && p[0] == m_quote) {
        // A quoted field longer than the buffer is read whole: the buffer takes lines until
        // a quote that may close it comes, or the file ends.
        for (;;) {
            bool open = false;
            const int closing = ClosingQuote(p, n, 1, &open);
            if (closing >= 0) {
                end = closing + 1;
                break;
            }
            if (!open || !m_buffer.Grow()) {
                // A lone quote character is a value of its own, not an opening quote.
                field.unclosed = n > 1 && p[1] != QLatin1Char('\n') && p[1] != m_delimiter;
                break;
            }
            p = m_buffer.Data();
            n = m_buffer.Size();
        }
    }
    if (end < 0) {
        end = 0;
        while (end < n && p[end] != m_delimiter && p[end] != QLatin1Char('\n'))
            ++end;
    }
    field.textLength = end;
    field.matchLength = end;
    if (end < n) {
        field.delimited = p[end] == m_delimiter;
        ++field.matchLength;
    }
    return field;
}

// The greedy run of non-quotes and doubled quotes after the opening quote ends at the first
// lone quote; backing off from there, the closing quote is the last place where a quote
// is followed by a terminator. Only when the quote is also the delimiter can that be the
// first quote of a doubled pair.
int CsvReader::ClosingQuote(const QChar* p, int n, int x, bool* open)
{
    const bool quoteDelimits = m_quote == m_delimiter;
    *open = false;
    int oddEnd = -1, oddLength = 0, evenEnd = -1;
    int y = x;
    if (y < n && p[y] == m_quote) {
        int run = 0;
        while (y + run < n && p[y + run] == m_quote)
            ++run;
        if (run % 2) {
            oddEnd = y + run - 1;
            oddLength = run;
        } else {
            evenEnd = y + run - 1;
            y += run;
        }
    }
    if (oddEnd < 0) {
        qint64 odd = -1, even = -1;
        FirstOddRun(p, n, y, odd, even);
        const qint64 base = m_buffer.Base();
        if (odd >= 0) {
            oddEnd = int(odd - base);
            // The run started at or after y; whether it holds three or more is all that counts.
            oddLength = oddEnd - 2 >= y && p[oddEnd - 1] == m_quote && p[oddEnd - 2] == m_quote ? 3 : 1;
        }
        if (even >= 0)
            evenEnd = int(even - base);
    }
    *open = oddEnd < 0 && !quoteDelimits;
    if (oddEnd >= 0 && Terminates(p, n, oddEnd + 1))
        return oddEnd;
    if (!quoteDelimits)
        return -1;
    if (oddEnd >= 0 && oddLength >= 3)
        return oddEnd - 2;
    return evenEnd >= 0 ? evenEnd - 1 : -1;
}

// From y (no quote run goes through it), the end of the first run of an odd number of
// quotes and the end of the last even run before it, as absolute positions (-1: none).
// Rows read forward, so what one scan found serves the following fields until they pass it.
void CsvReader::FirstOddRun(const QChar* p, int n, int y, qint64& oddEnd, qint64& evenEnd)
{
    const qint64 base = m_buffer.Base();
    const qint64 from = base + y;
    const qint64 end = base + n;
    QuoteRuns& memo = m_runs;
    oddEnd = evenEnd = -1;
    qint64 evenStart = -1;
    qint64 scan = from;
    if (memo.generation == m_buffer.Generation() && memo.from <= from) {
        if (memo.oddStart >= 0 && from <= memo.oddStart) {
            oddEnd = memo.oddEnd;
            if (memo.lastEvenStart >= from)
                evenEnd = memo.lastEvenEnd;
            return;
        }
        if (memo.oddStart < 0 && from <= memo.scannedTo) {
            scan = memo.scannedTo;
            if (memo.lastEvenStart >= from) {
                evenStart = memo.lastEvenStart;
                evenEnd = memo.lastEvenEnd;
            }
        }
    }
    memo.generation = m_buffer.Generation();
    memo.from = from;
    memo.oddStart = -1;
    while (scan < end) {
        if (p[scan - base] != m_quote) {
            ++scan;
            continue;
        }
        qint64 run = 0;
        while (scan + run < end && p[scan + run - base] == m_quote)
            ++run;
        if (scan + run == end) {
            // A run at the end of the buffer may grow with the next line: answer with it as it
            // stands, remember only what lies before it.
            memo.scannedTo = scan;
            memo.lastEvenStart = evenStart;
            memo.lastEvenEnd = evenEnd;
            if (run % 2)
                oddEnd = scan + run - 1;
            else
                evenEnd = scan + run - 1;
            return;
        }
        if (run % 2) {
            oddEnd = scan + run - 1;
            memo.oddStart = scan;
            memo.oddEnd = oddEnd;
            memo.lastEvenStart = evenStart;
            memo.lastEvenEnd = evenEnd;
            return;
        }
        evenStart = scan;
        evenEnd = scan + run - 1;
        scan += run;
    }
    memo.scannedTo = end;
    memo.lastEvenStart = evenStart;
    memo.lastEvenEnd = evenEnd;
}
