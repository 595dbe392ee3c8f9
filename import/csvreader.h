#pragma once

// Rows of field texts from a delimited text file, read through a look-ahead buffer of
// whole lines, so that about 16,384 characters and one line are held besides the current
// row whatever the file's size; only a quoted field longer than that makes it hold more,
// up to the field's closing quote. Quoted fields may hold the delimiter and line breaks;
// doubled quotes are always halved, spaces after a delimiter stay in the field. A field
// that opens a quote which does not close is read up to the next delimiter or line feed,
// without that quote, and its column is told with the row.

#include "import/csvdialect.h"

#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

class QTextStream;

// Whole lines of a stream joined by line feeds. Characters dropped from the front are only
// skipped until they are worth moving, so dropping costs nothing per field; positions
// counted from the first character ever appended (absolute) stay valid until Clear.
class CsvLookAhead {
public:
    static constexpr int Limit = 16384;

    explicit CsvLookAhead(QTextStream& stream) : m_stream(stream) {}

    // Appends lines while the stream has some and fewer than Limit characters are held;
    // the buffer ends at the end of a line, never with a line feed.
    void TopUp();
    // Appends the stream's next line whatever the buffer holds; false at the stream's end.
    bool Grow();
    void Clear();
    void Drop(int count);
    // The first line appended afterwards gets no line feed before it.
    void RestartLines() { m_firstLine = true; }

    int Size() const { return m_text.size() - m_start; }
    const QChar* Data() const { return m_text.constData() + m_start; }
    QString Text() const { return m_text.mid(m_start); }
    // Absolute position of the buffer's first character.
    qint64 Base() const { return m_base + m_start; }
    // Grows whenever the content is cleared, so memos over absolute positions can tell.
    int Generation() const { return m_generation; }
    QTextStream& Stream() { return m_stream; }

private:
    QTextStream& m_stream;
    QString m_text;
    int m_start = 0;
    qint64 m_base = 0;
    int m_generation = 0;
    bool m_firstLine = true;
};

class CsvReader {
public:
    // A dialect without delimiter is sniffed from the stream first (which is left where it
    // was); the stream must stand at the first row to read.
    CsvReader(QTextStream& stream, const CsvDialect& dialect);

    // False once the stream and the buffer are both empty; else reads a row and answers
    // whether it holds a field.
    bool readNext();
    QStringList row() const { return m_row; }
    // The columns of the last row read whose opening quote does not close, in order.
    const QList<int>& unclosedColumns() const { return m_unclosed; }
    QString fillBuffer();

    QChar delimiter() const { return m_delimiter; }
    QChar quotechar() const { return m_quote; }

private:
    struct Field {
        int textLength = 0;  // group 1
        int matchLength = 0; // the field and its delimiter or line feed
        bool delimited = false;
        bool unclosed = false; // opens a quote that does not close
    };
    // Where the first run of an odd number of quotes starting at or after a position ends.
    struct QuoteRuns {
        int generation = -1;
        qint64 from = -1;
        qint64 scannedTo = -1;
        qint64 oddStart = -1, oddEnd = -1;
        qint64 lastEvenStart = -1, lastEvenEnd = -1;
    };

    void ReadRow();
    Field MatchField();
    // -1 when the quote does not close in the buffer; *open then says whether the buffer
    // holds no quote at all that could still close it.
    int ClosingQuote(const QChar* p, int n, int x, bool* open);
    void FirstOddRun(const QChar* p, int n, int y, qint64& oddEnd, qint64& evenEnd);
    bool Terminates(const QChar* p, int n, int at) const;

    CsvLookAhead m_buffer;
    QChar m_delimiter;
    QChar m_quote;
    QStringList m_row;
    QList<int> m_unclosed;
    QuoteRuns m_runs;
    // The last row ended at the end of the buffer: the line feed the next top-up puts
    // before its first line ends that row, not a row of its own.
    bool m_endedAtBufferEnd = false;
};
