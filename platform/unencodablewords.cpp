/*
 * Finds the words of a text that the program's code page cannot hold, splitting only texts that
 * fail as a whole and using a set to skip repeats.
 */
#include "platform/unencodablewords.h"

#include "platform/ansi.h"

#include <QRegularExpression>
#include <QTextCodec>

namespace ansi {

void UnencodableWords::Add(const QString& text)
{
    QTextCodec& page = *codec();
    if (page.canEncode(text))
        return;
    static const QRegularExpression separators(QStringLiteral("[\\s,;\"]+"));
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
        if (!page.canEncode(word) && !m_seen.contains(word)) {
            m_seen.insert(word);
            m_words << word;
        }
    }
}

} // namespace ansi
