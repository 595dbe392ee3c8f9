// The record readers of group pages: a whole page, its names, one name position, its copies,
// its image list, and the job file's list of pages. The first byte picks the reader, the rest is the stored bytes. A read
// may fail only with the archive failures; what reads must write back to bytes that read
// and write again unchanged.

#include "document/groups/group.h"
#include "document/groups/groupslist.h"
#include "roundtrip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 6) {
    case 0:
        fuzz::CheckRecord<CGroupPage>(bytes, length);
        break;
    case 1:
        fuzz::CheckRecord<CGroupNames>(bytes, length);
        break;
    case 2:
        fuzz::CheckRecord<CGroupNamePosition>(bytes, length);
        break;
    case 3:
        fuzz::CheckRecord<CGroupCopies>(bytes, length);
        break;
    case 4:
        fuzz::CheckRecord<QList<CGroupImage>>(bytes, length);
        break;
    default:
        fuzz::CheckRecord<CGroupsList>(bytes, length);
        break;
    }
    return 0;
}
