// Feeds arbitrary bytes to the readers of stored identifiers and link tables. The first byte
// picks the reader. A table that reads without failure must write out and read back to the
// same content.

#include "foundation/archive.h"
#include "foundation/objectid.h"
#include "foundation/objectlinksmanymany.h"
#include "foundation/objectlinksonemany.h"
#include "foundation/objectlinksoneone.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <class Value>
std::vector<BYTE> written(const Value& value)
{
    ArchiveMemory ar(4000);
    ar << value;
    return std::vector<BYTE>(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
}

template <class Value>
Value readBack(std::vector<BYTE> bytes)
{
    bytes.reserve(bytes.size() + 1);
    ArchiveMemory ar(bytes.data(), int(bytes.size()));
    Value value;
    ar >> value;
    return value;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// Reads one value; false when the reader refused the bytes with an archive failure.
template <class Value>
bool readFrom(std::vector<BYTE>& bytes, Value& value)
{
    ArchiveMemory ar(bytes.data(), int(bytes.size()));
    try {
        ar >> value;
        return true;
    } catch (const Archive::Exception&) {
        return false; // malformed input is refused this way
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 0x100000)
        return 0;
    std::vector<BYTE> bytes(data + 1, data + size);
    bytes.reserve(bytes.size() + 1); // a buffer even for no bytes
    switch (data[0] % 4) {
    case 0: {
        CObjectID id;
        if (readFrom(bytes, id))
            check(readBack<CObjectID>(written(id)) == id);
        break;
    }
    case 1: {
        CObjectLinksManyMany links;
        if (readFrom(bytes, links))
            check(readBack<CObjectLinksManyMany>(written(links)).LeftToRight() == links.LeftToRight());
        break;
    }
    case 2: {
        CObjectLinksOneMany links;
        // A child named twice leaves a stale node behind; only the map is written.
        if (readFrom(bytes, links))
            check(readBack<CObjectLinksOneMany>(written(links)).ChildToParent() == links.ChildToParent());
        break;
    }
    default: {
        CObjectLinksOneOne links;
        if (readFrom(bytes, links))
            check(readBack<CObjectLinksOneOne>(written(links)).LeftToRight() == links.LeftToRight());
        break;
    }
    }
    return 0;
}
