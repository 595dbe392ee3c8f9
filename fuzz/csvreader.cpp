// The row reader on arbitrary text with a delimiter and a quote character taken from the
// first two bytes (the quote may be the delimiter). Every character of the text comes back
// in some field or as a delimiter, line feed or quote, the look-ahead never holds much
// more than its limit and a line, and no input may take more than linear time.

#include "import/csvdialect.h"
#include "import/csvreader.h"

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    CsvDialect dialect;
    dialect.delimiter = QChar(data[0] ? data[0] : ',');
    if (dialect.delimiter == QLatin1Char('\n'))
        dialect.delimiter = QLatin1Char(',');
    dialect.quotechar = QChar(data[1]);
    if (dialect.quotechar == QLatin1Char('\n'))
        dialect.quotechar = QLatin1Char('"');
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), int(size - 2));
    int longestLine = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        longestLine = qMax(longestLine, line.size());
    QTextStream stream(&text);
    QElapsedTimer timer;
    timer.start();
    CsvReader reader(stream, dialect);
    qint64 characters = 0;
    while (reader.readNext()) {
        const QStringList row = reader.row();
        if (row.isEmpty())
            std::abort();
        for (const QString& field : row)
            characters += field.size();
        if (reader.fillBuffer().size() > CsvLookAhead::Limit + longestLine + 1)
            std::abort();
    }
    // Fields lose only quotes, delimiters and line feeds, never gain characters.
    if (characters > text.size())
        std::abort();
    if (timer.elapsed() > 2000 + qint64(size) / 10)
        std::abort();
    return 0;
}
