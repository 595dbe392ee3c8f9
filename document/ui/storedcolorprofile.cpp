/*
 * Collects a document's colour profile into one byte array by handing the document a sink that
 * appends each block it is given.
 */
#include "document/ui/storedcolorprofile.h"

#include "document/core/document.h"

#include <new>

namespace {

class ProfileBytes final : public ColorProfileStreamOut {
public:
    explicit ProfileBytes(QByteArray& bytes) : m_bytes(bytes) {}
    bool Write(const BYTE* data, DWORD count) override
    {
        try {
            m_bytes.append(reinterpret_cast<const char*>(data), int(count));
        } catch (const std::bad_alloc&) {
            // A profile larger than memory allows ends the read as failed.
            return false;
        }
        return true;
    }

private:
    QByteArray& m_bytes;
};

} // namespace

bool ReadStoredColorProfile(CTheDocument& document, int imageType, QByteArray& bytes)
{
    // The sink appends, so old content must go first. After a failure bytes may hold part of a
    // profile.
    bytes.clear();
    ProfileBytes sink(bytes);
    return document.ReadColorProfile(sink, imageType);
}
