// The document's tests of path texts. Either slash separates; a leading "/" also makes a
// path absolute, so that paths of this system count as whole paths.

#include "document/core/document.h"

#include "foundation/pathhelpers.h"

namespace {

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool IsSeparatorAt(const CStringW& text, std::size_t at)
{
    return at < text.size() && IsSeparator(text[at]);
}

} // namespace

bool CTheDocument::IsAbsolutePath(const CStringW& text)
{
    if (!text.empty() && text[0] == u'/')
        return true;
    if (text.size() < 3)
        return false;
    return (IsSeparator(text[0]) && IsSeparator(text[1])) || (text[1] == u':' && IsSeparator(text[2]));
}

bool CTheDocument::IsDriveRelativePath(const CStringW& text)
{
    return text.size() >= 2 && text[1] == u':' && !IsSeparatorAt(text, 2);
}

// "\\", "\\\...", "\\server" and "\\server\\..." name no share yet.
bool CTheDocument::IsIncompleteUncPath(const CStringW& text)
{
    if (!IsSeparatorAt(text, 0) || !IsSeparatorAt(text, 1))
        return false;
    if (text.size() == 2 || IsSeparator(text[2]))
        return true;
    std::size_t end = 2;
    while (end < text.size() && !IsSeparator(text[end]))
        ++end;
    if (end == text.size())
        return true;
    return IsSeparatorAt(text, end + 1);
}

CStringW CTheDocument::StripCurrentDirPrefix(const CStringW& text)
{
    return ::StripCurrentDirPrefix(text);
}
