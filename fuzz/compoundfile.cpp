// Opens arbitrary bytes as a compound file held in memory, reads every stream of every
// storage, then copies what could be read into a new file and reads that back.

#include "platform/storage/bytestreams.h"
#include "platform/storage/storageapi.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr DWORD ReadElement = STGM_READ | STGM_SHARE_EXCLUSIVE;

void walk(IStorage* storage)
{
    std::vector<STATSTG> elements;
    if (FAILED(storage->EnumElements(&elements)))
        return;
    for (const STATSTG& element : elements) {
        if (element.type == STGTY_STREAM) {
            StreamPtr stream;
            if (FAILED(storage->OpenStream(element.name, ReadElement, &stream)))
                continue;
            char buffer[4096];
            ULONG got = 0;
            while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) {
            }
        } else {
            StoragePtr sub;
            if (SUCCEEDED(storage->OpenStorage(element.name, ReadElement, &sub)))
                walk(sub.get());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    StoragePtr root;
    if (FAILED(StgOpenStorageOnILockBytes(std::make_shared<CBytes_ILockBytes>(&bytes),
                                          STGM_READ | STGM_SHARE_DENY_WRITE, &root)))
        return 0;
    walk(root.get());

    QByteArray copyBytes;
    auto copyLockBytes = std::make_shared<CBytes_ILockBytes>(&copyBytes);
    StoragePtr copy;
    if (FAILED(StgCreateDocfileOnILockBytes(copyLockBytes, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &copy)))
        __builtin_trap();
    if (SUCCEEDED(root->CopyTo(copy.get())) && FAILED(copy->Commit(STGC_DEFAULT)))
        __builtin_trap();  // whatever was read must be writable
    copy.reset();
    StoragePtr reread;
    if (FAILED(StgOpenStorageOnILockBytes(copyLockBytes, STGM_READ | STGM_SHARE_DENY_WRITE, &reread)))
        __builtin_trap();  // and what was written must open
    walk(reread.get());
    return 0;
}
