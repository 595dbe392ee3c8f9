#include "faces/facetemplates.h"

#include "foundation/md5.h"
#include "foundation/myexception.h"
#include "foundation/scrambler.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kDigestSize = 16;

QByteArray Digest(const QByteArray& bytes)
{
    unsigned char digest[kDigestSize];
    MD5Digest(digest, bytes.constData(), std::size_t(bytes.size()));
    return QByteArray(reinterpret_cast<const char*>(digest), kDigestSize);
}

// The scrambling only keeps a template from being read at a glance in a job's tables and
// streams: the key comes from bytes stored right beside it and from a constant in the
// program, so anyone with the program can undo it. It is obfuscation, not protection -
// nothing may treat a stored template as secret or rely on this to keep it so.
std::uint64_t KeyOf(const QByteArray& digest)
{
    const QByteArray salted = digest + QByteArrayLiteral("Quillmar face template");
    const QByteArray keyDigest = Digest(salted);
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i)
        key |= std::uint64_t(static_cast<unsigned char>(keyDigest[i])) << (8 * i);
    return key;
}

} // namespace

QByteArray FaceTemplateToStored(const QByteArray& plain)
{
    if (plain.isEmpty())
        return QByteArray();
    const QByteArray digest = Digest(plain);
    CTextScrambler scrambler(KeyOf(digest));
    const QByteArray scrambled = scrambler.Scramble(plain);
    if (scrambler.GetLastError() != CTextScrambler::ErrorNone)
        THROW_MY(E_UNEXPECTED, "face template not scrambled");
    return digest + scrambled;
}

QByteArray FaceTemplateFromStored(const QByteArray& stored)
{
    if (stored.size() < kDigestSize)
        return QByteArray();
    const QByteArray digest = stored.left(kDigestSize);
    CTextScrambler scrambler(KeyOf(digest));
    const QByteArray plain = scrambler.Unscramble(stored.mid(kDigestSize));
    if (scrambler.GetLastError() != CTextScrambler::ErrorNone || Digest(plain) != digest)
        THROW_MY(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "damaged face template");
    return plain;
}
