#pragma once

// The SQL part of details: detail fields, tag sets and the job's own values and tags in the
// job database.
//
// Definitions live in `Fields`, one row per definition, made for all jobs, for a season,
// workspace or account, or for one job; the rows that apply to the job are merged per field
// set into the job's setup, later rows of a name replacing earlier ones. A field made for
// all jobs is a column of the kind's details table, every other field rows of its extras
// table. Tag sets live in `AsTags`, one row per job and field set. The job's values are
// `JobDetails` (columns) and `JobExtras` (rows), its tags `JobTags`.
//
// The setup and the job's values and tags are read once after each reset; the part's own
// writes reach the database first and the cached copies only after they succeeded. The
// part works over the SQL store's context (document/store/sqlstorecontext.h).

#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "document/details/sqldetails.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <memory>
#include <set>

class CSqlStoreContext;
class QWidget;

class CDetailsSql : CStorePartOn<CSqlStoreContext> {
public:
    // The field sets of `Fields` and `AsTags`.
    enum FieldSetCode { FieldSetJob = 1, FieldSetFolders = 2, FieldSetSubjects = 3, FieldSetImages = 4, FieldSetFamilies = 5 };

    // The job's own detail values and tags, read once after each reset.
    struct JobDetails {
        CDetailsValues values;
        CDetailsFieldsValues fieldsValues; // left empty by this store
        std::set<CStringW> tags;
    };

    explicit CDetailsSql(CSqlStoreContext& context);
    ~CDetailsSql();

    // Forgets everything read: the next use reads again.
    void Reset();

    // The definitions of the field set that apply to that scope (0: none), and its tag set
    // when tags is given; on failure the caller's list and tags stay as they were.
    void LoadDetailFields(CDetailsFields& fields, CDetailsTagSet* tags, int fieldSet, int season, int workspace,
                          int account, int job);
    // Makes the job's own definitions of the field set the list's (the fields made for all
    // jobs are left alone); only a job's list is saved: raises std::invalid_argument for a
    // scope or no job.
    void SaveDetailFields(const CDetailsFields& fields, int fieldSet, int season, int workspace, int account,
                          int job);
    // The tag set of the job, or with job 0 the one made for all jobs; the default set is
    // no row.
    void SaveTagSet(const CDetailsTagSet& tags, int fieldSet, int season, int workspace, int account, int job);
    // The setup of the open job, read once after each reset.
    const CDetailsSetup& GetDetailsSetup();
    // The definitions and tags made for all jobs, read once per process.
    const CDetailsSetup& GetGlobalDetailsSetup();
    // Saves the job's own definitions of the field set, then reads its list (and tag set)
    // again; the setup changes only when the save succeeded.
    void SetDetailFields(int fieldSet, const CDetailsFields& fields);
    // The field set's tag set of the job; the setup takes it after it was written.
    void SetTagSet(int fieldSet, const CDetailsTagSet& tags);
    // The store's field list of the field set split for the values.
    CFieldStorageSplit SplitFields(int fieldSet, const CDetailsValues& values, bool all);

    // The operations of the store interface that the part answers, as their tables list
    // them, each on its field set. Of these:
    // SetDetailFieldSets: the detail-fields dialog over the job's setup; what the user changed
    // is written.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/detailfields.def"
#include "document/store/ops/jobdetails.def"
#include "document/store/ops/end.def"

    // The job's own values and tags.
    const JobDetails& GetJobDetails();

private:
    struct Cache;
    Cache& Cached();
    // Writes one of the job's values: its JobDetails column or its JobExtras row (none for
    // an empty value).
    void WriteJobDetailValue(const CDetailsField& field, const VARIANT& value);

    // The store's field sets: its own answer, which a store may give its own way.
    const CDetailsSetup& StoreFieldSets();

    std::unique_ptr<Cache> m_cache;
};
