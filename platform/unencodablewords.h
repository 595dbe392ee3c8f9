#pragma once

// The words of texts that the program's code page cannot hold: what a text file written in
// the code page would show with "?".

#include <QSet>
#include <QString>
#include <QStringList>

namespace ansi {

// Gathers the words of the texts added (parted by blanks, commas, semicolons and quotes)
// that the code page cannot hold, each once, in the order met.
class UnencodableWords {
public:
    void Add(const QString& text);
    const QStringList& Words() const { return m_words; }

private:
    QSet<QString> m_seen;
    QStringList m_words;
};

} // namespace ansi
