#pragma once

// One open root storage of a compound file: its tree, its transaction and where its changed
// bytes are held, shared by the storages and streams opened below it. Internal to
// platform/storage.

#include "platform/storage/compoundfileio.h"
#include "platform/storage/compoundformat.h"
#include "platform/storage/storageapi.h"

#include <QByteArray>

#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace cfb {

class MemorySink : public Sink {
public:
    explicit MemorySink(QByteArray* out) : m_out(out) { m_out->fill('\0', int(HeaderSize)); }
    quint64 start() const override { return HeaderSize; }
    HRESULT write(const void* data, size_t count) override
    {
        if (quint64(m_out->size()) + count > MaxStreamSize)
            return STG_E_MEDIUMFULL;
        m_out->append(static_cast<const char*>(data), int(count));
        return S_OK;
    }
    HRESULT writeHeader(const void* header) override
    {
        std::memcpy(m_out->data(), header, HeaderSize);
        return S_OK;
    }

private:
    QByteArray* m_out;
};

// One open root storage and everything below it.
class Document {
public:
    std::shared_ptr<Node> root;
    std::shared_ptr<const Image> image;  // the file as last read or committed
    DWORD mode = 0;
    bool writable = false;
    bool transacted = false;
    bool dirty = false;
    bool closed = false;
    // Where changed stream bytes are held; over a file they spill to a scratch file.
    std::shared_ptr<PageCache> cache;
    // Over a file:
    QByteArray path;
    struct stat status = {};
    ShareMode share;
    std::unique_ptr<ShareLock> lock;
    // Over a byte array:
    LockBytesPtr bytes;

    HRESULT commit();
    HRESULT revert();
    void close();
};

bool wantsWrite(DWORD mode);
HRESULT writeToLockBytes(ILockBytes& bytes, const QByteArray& data);
// The root storage of the document over the image read from its file or bytes.
HRESULT openDocument(const std::shared_ptr<Document>& doc, const std::shared_ptr<const Image>& image,
                     StoragePtr* storage);

} // namespace cfb
