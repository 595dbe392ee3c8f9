/*
 * Tells by spelling alone, without touching the network, whether a path stops short of naming a
 * share.
 */
#include "document/store/searchfolders.h"

namespace {

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

} // namespace

bool IsIncompleteNetworkPath(const QString& path)
{
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return false;
    int i = 2;
    while (i < path.size() && !IsSeparator(path[i]))
        ++i;
    if (i == 2 || i >= path.size())
        return true; // no server name, or a server name alone
    // With "//srv/" i is now 6, the path's size, so it is incomplete; "//srv/x" has a share
    // character there.
    ++i;
    return i >= path.size() || IsSeparator(path[i]);
}
