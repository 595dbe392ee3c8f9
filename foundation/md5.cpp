#include "foundation/md5.h"

#include <QCryptographicHash>

#include <climits>
#include <cstring>

CMD5::CMD5()
    : m_hash(std::make_unique<QCryptographicHash>(QCryptographicHash::Md5))
{
}

CMD5::~CMD5() = default;

void CMD5::Init()
{
    m_hash->reset();
}

void CMD5::Update(const void* bytes, std::size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const int chunk = count > std::size_t(INT_MAX) ? INT_MAX : int(count);
        m_hash->addData(p, chunk);
        p += chunk;
        count -= std::size_t(chunk);
    }
}

void CMD5::Final(unsigned char digest[16])
{
    const QByteArray result = m_hash->result();
    std::memcpy(digest, result.constData(), 16);
    m_hash->reset();
}

void MD5Digest(unsigned char digest[16], const void* bytes, std::size_t count)
{
    CMD5 md5;
    md5.Update(bytes, count);
    md5.Final(digest);
}
