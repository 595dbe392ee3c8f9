#include "foundation/collation.h"

#include "foundation/localehelpers.h"

#include <QCollator>

#include <optional>

int CollateNoCase(const QString& a, const QString& b)
{
    // Building a collator is costly; one is kept per thread for the current user locale.
    thread_local std::optional<QLocale> locale;
    thread_local QCollator collator;
    const QLocale current = UserLocale();
    if (!locale || *locale != current) {
        locale = current;
        // English collates by the language-neutral order.
        collator = QCollator(current.language() == QLocale::C ? QLocale(QLocale::English) : current);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    const int order = collator.compare(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CollateNoCase(const CStringW& a, const CStringW& b)
{
    return CollateNoCase(QString::fromStdU16String(a), QString::fromStdU16String(b));
}
