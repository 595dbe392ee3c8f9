/*
 * Turns order items into one line of text for display. OrderItemsText groups the items by package
 * code and options summary and adds up their copies, while GetOptionsSummary extracts that summary
 * from the tagged options text.
 */
#include "document/orders/ordertexts.h"

#include "document/store/documentimpl.h"

#include <QString>

#include <map>
#include <utility>

namespace {

// The text with each "&comma;" written back as ",".
CStringW WithCommas(const CStringW& text)
{
    // In "A4&comma;matt" the entity is found at 2, "A4" and a comma are written, and the search
    // resumes at 9, after its seven characters.
    static const CStringW kComma = u"&comma;";
    CStringW result;
    std::size_t from = 0;
    for (std::size_t at = text.find(kComma); at != CStringW::npos; at = text.find(kComma, from)) {
        result.append(text, from, at - from);
        result += u',';
        from = at + kComma.size();
    }
    result.append(text, from, CStringW::npos);
    return result;
}

} // namespace

CStringW GetOptionsSummary(const CStringW& options)
{
    CStringW summary;
    // Makes "10x15; matt" of "<size>10x15</size><paper>matt</paper>". The loop header has no step
    // because open moves at the end of the body, past the closing tag; text between sections is
    // skipped.
    for (std::size_t open = options.find(u'<'); open != CStringW::npos;) {
        const std::size_t close = options.find(u'>', open + 1);
        if (close == CStringW::npos)
            break;
        const CStringW tag = options.substr(open + 1, close - open - 1);
        // An empty tag "<>" ends the summary just as an unclosed section does.
        if (tag.empty())
            break;
        const CStringW closingTag = u"</" + tag + u">";
        const std::size_t end = options.find(closingTag, close + 1);
        if (end == CStringW::npos)
            break;
        if (!summary.empty())
            summary += u"; ";
        summary += WithCommas(options.substr(close + 1, end - close - 1));
        open = options.find(u'<', end + closingTag.size());
    }
    return summary;
}

CStringW OrderItemsText(CTheDocumentImpl& store, const QList<COrderItemWithKey>& items)
{
    // Ordinal order of the code, then of the summary.
    std::map<std::pair<CStringW, CStringW>, long long> counts;
    for (const COrderItemWithKey& entry : items)
        counts[{store.GetPackageCode(entry.item.PackageKey), GetOptionsSummary(entry.item.PackageOptions)}] +=
            entry.item.Copies;
    CStringW text;
    // Two items of package A with 2 and 1 copies and equal options, and one copy of B, give "[A] x
    // 3 / [B]" when neither has options.
    for (const auto& [pair, count] : counts) {
        if (!text.empty())
            text += u" / ";
        text += u"[" + pair.first + u"]";
        if (!pair.second.empty())
            text += u" (" + pair.second + u")";
        if (count != 1)
            text += QStringLiteral(" x %1").arg(count).toStdU16String();
    }
    return text;
}
