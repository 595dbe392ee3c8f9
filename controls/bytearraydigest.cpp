/*
 * Returns a byte array's MD5 as 16 raw bytes, copied by length because a digest may contain zeros.
 */
#include "controls/bytearraydigest.h"

#include "foundation/md5.h"

#include <cstddef>

QByteArray ByteArrayDigest(const QByteArray& bytes)
{
    constexpr int kDigestSize = 16;
    unsigned char digest[kDigestSize];
    MD5Digest(digest, bytes.constData(), std::size_t(bytes.size()));
    return QByteArray(reinterpret_cast<const char*>(digest), kDigestSize);
}
