#pragma once

// Works out how a delimited text file is written: the delimiter, the quote character,
// whether a doubled quote was seen inside a quoted field, whether a space follows the
// delimiter, and whether the first row holds column names. Nobody is asked. Both calls
// leave the stream at the position where they found it; GUI thread only.

#include "import/csvdialect.h"

#include <QList>

class QTextStream;

class CsvSniffer {
public:
    CsvSniffer();

    // The dialect of the text from the stream's position on; an empty list allows any
    // delimiter. The delimiter is 0 when none was found.
    CsvDialect sniff(QTextStream& stream, const QList<QChar>& delimiters) const;
    // Whether the first row is a header; a dialect without delimiter is sniffed first.
    bool hasHeader(QTextStream& stream, const CsvDialect& dialect) const;

    // Comma, tab, semicolon, space, colon: the choice among several equally good ones.
    const QList<QChar>& preferredDelimiters() const { return preferred; }

private:
    QList<QChar> preferred;
};
