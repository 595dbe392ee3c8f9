#pragma once

// How a delimited text file is written, as the sniffer finds it. A delimiter of 0 means
// that none was found; nothing else marks a failed sniff.

#include <QChar>
#include <QString>

struct CsvDialect {
    QChar delimiter;
    QChar quotechar;  // 0: the reader uses the double quote
    QChar escapechar; // always 0
    bool doublequote = false;
    bool skipinitialspace = false;
    QString lineterminator; // always empty
    int quoting = 0;
};
