// The people part's own life: made over the store context, emptied by a reset. The caches
// and the operations of each kind live in the kind's file.

#include "document/people/peoplesql.h"

#include "document/store/sqlstorecontext.h"
#include "foundation/event.h"

CPeopleSql::CPeopleSql(CSqlStoreContext& context) : m_context(context) {}

CPeopleSql::~CPeopleSql() = default;

void CPeopleSql::Reset()
{
    m_folders.reset();
    m_subjects.reset();
    m_families.reset();
}

const CDetailsSetup& CPeopleSql::FieldSets()
{
    return m_context.GetDetailFieldSets();
}

int CPeopleSql::JobId() const
{
    return m_context.GetJobId();
}

void CPeopleSql::Fire(Event&& event)
{
    m_context.FireEvent(event);
}
