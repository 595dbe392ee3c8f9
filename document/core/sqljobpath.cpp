#include "document/core/sqljobpath.h"

#include "foundation/texthelpers.h"

namespace {

constexpr std::size_t kKeyLength = 8;

} // namespace

bool IsSqlJobPath(const CStringW& path)
{
    return path.compare(0, kSqlJobPathPrefix.size(), kSqlJobPathPrefix) == 0;
}

CStringW MakeSqlJobPath(const CStringW& name, const CStringW& key)
{
    CStringW path = kSqlJobPathPrefix + name;
    if (!key.empty())
        path += u":" + key;
    return path;
}

std::pair<CStringW, CStringW> SplitSqlJobPath(const CStringW& path)
{
    CStringW rest = path;
    if (IsSqlJobPath(path))
        ExtractToken(rest, u':');
    if (rest.size() >= kKeyLength + 1 && rest[rest.size() - kKeyLength - 1] == u':')
        return {rest.substr(0, rest.size() - kKeyLength - 1), rest.substr(rest.size() - kKeyLength)};
    return {rest, CStringW()};
}
