#pragma once

// The scope of the job database's settings tables (`Paths`, `Fields`, `ImageSizes`,
// `Offers` ...): a row is made for all jobs, for a season, workspace or account, or for one
// job, and a job sees the rows whose scope columns are each NULL or its own.

#include "platform/wintypes.h"

namespace sql {

// The condition that selects the rows that apply to a job of that season, workspace,
// account and job id (0 for none): each scope column NULL or the job's, and `JobID` NULL
// or the job's. The ids are numbers and written into the text.
CStringA BuildScopeCondition(int season, int workspace, int account, int job);
// The condition that addresses one scoped row exactly; the caller binds the ids of the set
// flags in the same order.
CStringA BuildScopeKeyCondition(bool season, bool workspace, bool account, bool job);

} // namespace sql
