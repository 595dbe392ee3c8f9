/*
 * Builds the SQL conditions that pick scoped rows, one for reading and one for addressing a row.
 * The read condition is first written in a short notation, where =S stands for the season's id, !S
 * for a NULL season, & for AND and | for OR, and is then spelled out by replacement.
 */
#include "sql/scope.h"

#include <string>

namespace sql {

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // cannot loop.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

CStringA BuildScopeCondition(int season, int workspace, int account, int job)
{
    std::string text = "(";
    if (season && workspace && account)
        text += "(=S & =W & =A) | (!S & !W & !A) | (=S & =W & !A) | (=S & !W & =A) | (!S & =W & =A) | "
                "(=S & !W & !A) | (!S & =W & !A) | (!S & !W & =A)";
    else if (season && workspace)
        text += "((=S & =W) | (!S & !W) | (=S & !W) | (!S & =W)) & !A";
    else if (season && account)
        text += "((=S & =A) | (!S & !A) | (=S & !A) | (!S & =A)) & !W";
    else if (workspace && account)
        text += "((=W & =A) | (!W & !A) | (=W & !A) | (!W & =A)) & !S";
    else if (season)
        text += "(=S | !S) & !W & !A";
    else if (workspace)
        text += "!S & (=W | !W) & !A";
    else if (account)
        text += "!S & (=A | !A) & !W";
    else
        text += "!S & !W & !A";
    text += ") & !J";
    // AND binds tighter than OR, so a row of the job itself matches whatever its other scope
    // columns hold. Season 5 and job 9 give "((SeasonID=5 OR SeasonID IS NULL) AND WorkspaceID IS
    // NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=9". The whole has no parentheses, so
    // a caller that joins more with AND must add them.
    if (job)
        text += " | =J";

    ReplaceAll(text, "=S", "SeasonID=" + std::to_string(season));
    ReplaceAll(text, "=W", "WorkspaceID=" + std::to_string(workspace));
    ReplaceAll(text, "=A", "AccountID=" + std::to_string(account));
    ReplaceAll(text, "=J", "JobID=" + std::to_string(job));
    ReplaceAll(text, "!S", "SeasonID IS NULL");
    ReplaceAll(text, "!W", "WorkspaceID IS NULL");
    ReplaceAll(text, "!A", "AccountID IS NULL");
    ReplaceAll(text, "!J", "JobID IS NULL");
    ReplaceAll(text, "&", "AND");
    ReplaceAll(text, "|", "OR");
    return text;
}

// An unset scope is tested with IS NULL, since "=NULL" matches no row. With season and job set
// there are two values to bind, the season first.
CStringA BuildScopeKeyCondition(bool season, bool workspace, bool account, bool job)
{
    CStringA text = "SeasonID";
    text += season ? "=?" : " IS NULL";
    text += " AND WorkspaceID";
    text += workspace ? "=?" : " IS NULL";
    text += " AND AccountID";
    text += account ? "=?" : " IS NULL";
    if (job)
        text += " AND JobID=?";
    return text;
}

} // namespace sql
