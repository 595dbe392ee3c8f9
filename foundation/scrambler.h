#pragma once

// A small symmetric scrambler for byte arrays keyed by a 64-bit number, with optional
// compression and an integrity check.
//
// This is obfuscation, not encryption: the keys are built into the program, so it keeps
// stored values from being read at a glance and protects no secret. Never use it for
// passwords or other secrets.
//
// Scrambled form: version byte 3, flags byte (0x01 compressed, 0x02 checksum, 0x04 SHA-1),
// then the chained bytes of: one random byte, the integrity bytes, the payload. The random
// byte comes from the program's random source (platform/random.h).

#include <QByteArray>

#include <cstdint>

class CTextScrambler {
public:
    enum CompressionMode { CompressionAuto = 0, CompressionAlways = 1, CompressionNever = 2 };
    enum ProtectionMode { ProtectionNone = 0, ProtectionChecksum = 1, ProtectionHash = 2 };
    enum Error { ErrorNone = 0, ErrorNoKeySet = 1, ErrorUnknownVersion = 2, ErrorIntegrityFailed = 3 };

    // Without a key every call fails with ErrorNoKeySet.
    CTextScrambler();
    explicit CTextScrambler(std::uint64_t key);

    // An empty result with GetLastError() 1 when no key is set.
    QByteArray Scramble(const QByteArray& plain);
    // An empty result with the last error set when the bytes cannot be had back.
    QByteArray Unscramble(const QByteArray& scrambled);

    // Any mode value other than 0 and 1 means never compress.
    void SetCompressionMode(int mode) { m_compressionMode = mode; }
    int GetCompressionMode() const { return m_compressionMode; }
    void SetProtectionMode(int mode) { m_protectionMode = mode; }
    int GetProtectionMode() const { return m_protectionMode; }
    int GetLastError() const { return m_lastError; }

private:
    QByteArray m_keyBytes; // the key, least significant byte first; empty without a key
    int m_compressionMode = CompressionAuto;
    int m_protectionMode = ProtectionChecksum;
    int m_lastError = ErrorNone;
};
