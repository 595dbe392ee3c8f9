// The record readers of the job file's people lists and of the foundation's relationship
// table. The first byte picks the reader, the rest is the stored record. A read
// may fail only with the archive failures or a documented CMyException (a repeated field
// name in a record's own field list); a record that reads must write back to bytes that
// read and write again unchanged.

#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "foundation/itemrelationships.h"
#include "roundtrip.h"

#include <cstdint>

namespace {

// A repeated field name in a record's own field list.
bool RepeatedFieldName(const CMyException&)
{
    return true;
}

template <class T>
void check(const uint8_t* data, size_t size)
{
    fuzz::CheckRecord<T>(data, size, RepeatedFieldName);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* record = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 9) {
    case 0: check<CSubjectRecord>(record, length); break;
    case 1: check<CItemsList>(record, length); break;
    case 2: check<CFamilyRecord>(record, length); break;
    case 3: check<CFamiliesList>(record, length); break;
    case 4: check<CFamilySetsTable>(record, length); break;
    case 5: check<CFamilyMemberInfoMap>(record, length); break;
    case 6: check<CFolderRecord>(record, length); break;
    case 7: check<CFoldersList>(record, length); break;
    case 8: check<CItemRelationships>(record, length); break;
    }
    return 0;
}
