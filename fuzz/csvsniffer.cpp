// The dialect sniffer and the header question on arbitrary text. Whatever the text, the
// stream is left where it was found, a line feed is never the delimiter, and no input may
// take more than linear time: each input has a budget of time in proportion to its size.

#include "import/csvdialect.h"
#include "import/csvsniffer.h"

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QTextStream stream(&text);
    // Start after the first line sometimes: the doubled-quote check goes back to the start.
    if (size && data[0] & 1)
        stream.readLine();
    const qint64 start = stream.pos();
    QElapsedTimer timer;
    timer.start();
    const CsvSniffer sniffer;
    const CsvDialect dialect = sniffer.sniff(stream, {});
    if (stream.pos() != start || dialect.delimiter == QLatin1Char('\n'))
        std::abort();
    if (!dialect.delimiter.isNull() && !dialect.quotechar.isNull() && dialect.quotechar != QLatin1Char('"')
        && dialect.quotechar != QLatin1Char('\''))
        std::abort();
    sniffer.hasHeader(stream, CsvDialect());
    if (stream.pos() != start)
        std::abort();
    // Sanitizers slow everything down; the budget only catches growth faster than linear.
    if (timer.elapsed() > 2000 + qint64(size) / 10)
        std::abort();
    return 0;
}
