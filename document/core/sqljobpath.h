#pragma once

// "SQL:" job paths: "SQL:" and the job's name, then ":" and its 8-character key when known.
// Only a final colon followed by exactly 8 characters separates a key, so names may hold
// colons. Opening by path uses the key alone, creating by path the name alone.

#include "platform/wintypes.h"

#include <utility>

inline const CStringW kSqlJobPathPrefix = u"SQL:";

// True when the path begins with "SQL:" in exactly these letters.
bool IsSqlJobPath(const CStringW& path);

// "SQL:" + name, then ":" + key when the key is not empty.
CStringW MakeSqlJobPath(const CStringW& name, const CStringW& key);

// The name and the key of a path (the key empty when the path carries none). A text
// without the "SQL:" prefix is read whole.
std::pair<CStringW, CStringW> SplitSqlJobPath(const CStringW& path);

// Not an "SQL:" path: the recent-file list keeps such paths as files.
inline bool IsNotSqlPath(const CStringW& path)
{
    return !IsSqlJobPath(path);
}
