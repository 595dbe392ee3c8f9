#pragma once

// MD5 digests (RFC 1321), the base of the content keys and derived global identifiers.

#include <cstddef>
#include <memory>

class QCryptographicHash;

class CMD5 {
public:
    CMD5();
    ~CMD5();
    CMD5(const CMD5&) = delete;
    CMD5& operator=(const CMD5&) = delete;

    void Init();
    void Update(const void* bytes, std::size_t count);
    // Writes the 16-byte digest and starts the context afresh.
    void Final(unsigned char digest[16]);

private:
    std::unique_ptr<QCryptographicHash> m_hash;
};

void MD5Digest(unsigned char digest[16], const void* bytes, std::size_t count);
