#include "foundation/scrambler.h"

#include "platform/random.h"

#include <QCryptographicHash>
#include <QtDebug>

namespace {

const char kVersion = 3;
const char kFlagCompressed = 0x01;
const char kFlagChecksum = 0x02;
const char kFlagHash = 0x04;
const int kChecksumSize = 2;
const int kHashSize = 20;

quint16 checksumOf(const QByteArray& data)
{
    return qChecksum(data.constData(), uint(data.size()), Qt::ChecksumIso3309);
}

QByteArray sha1Of(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

char randomByte()
{
    char byte = 0;
    CurrentRandomSource().Fill(&byte, 1);
    return byte;
}

} // namespace

CTextScrambler::CTextScrambler() = default;

CTextScrambler::CTextScrambler(std::uint64_t key)
{
    m_keyBytes.resize(8);
    for (int i = 0; i < 8; ++i)
        m_keyBytes[i] = char(key >> (8 * i));
}

QByteArray CTextScrambler::Scramble(const QByteArray& plain)
{
    if (m_keyBytes.isEmpty()) {
        qWarning("No key set.");
        m_lastError = ErrorNoKeySet;
        return QByteArray();
    }

    char flags = 0;
    QByteArray data = plain;
    if (m_compressionMode == CompressionAlways) {
        data = qCompress(data, 9);
        flags |= kFlagCompressed;
    } else if (m_compressionMode == CompressionAuto) {
        QByteArray compressed = qCompress(data, 9);
        if (compressed.size() < data.size()) {
            data = compressed;
            flags |= kFlagCompressed;
        }
    }

    QByteArray integrity;
    if (m_protectionMode == ProtectionChecksum) {
        const quint16 sum = checksumOf(data);
        integrity.append(char(sum >> 8));
        integrity.append(char(sum & 0xFF));
        flags |= kFlagChecksum;
    } else if (m_protectionMode == ProtectionHash) {
        integrity = sha1Of(data);
        flags |= kFlagHash;
    }

    QByteArray sequence;
    sequence.reserve(1 + integrity.size() + data.size());
    sequence.append(randomByte());
    sequence.append(integrity);
    sequence.append(data);

    QByteArray result;
    result.reserve(2 + sequence.size());
    result.append(kVersion);
    result.append(flags);
    char previous = 0;
    for (int i = 0; i < sequence.size(); ++i) {
        const char scrambled = char(sequence[i] ^ m_keyBytes[i % 8] ^ previous);
        result.append(scrambled);
        previous = scrambled;
    }
    m_lastError = ErrorNone;
    return result;
}

QByteArray CTextScrambler::Unscramble(const QByteArray& scrambled)
{
    if (m_keyBytes.isEmpty()) {
        qWarning("No key set.");
        m_lastError = ErrorNoKeySet;
        return QByteArray();
    }
    if (scrambled.size() < 3)
        return QByteArray();
    if (scrambled[0] != kVersion) {
        qWarning("Invalid version or not a cyphertext.");
        m_lastError = ErrorUnknownVersion;
        return QByteArray();
    }

    const char flags = scrambled[1];
    QByteArray data(scrambled.size() - 2, Qt::Uninitialized);
    char previous = 0;
    for (int i = 0; i < data.size(); ++i) {
        const char current = scrambled[i + 2];
        data[i] = char(current ^ m_keyBytes[i % 8] ^ previous);
        previous = current;
    }
    data.remove(0, 1); // the random byte

    if (flags & kFlagChecksum) {
        if (data.size() < kChecksumSize) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        const quint16 stored = quint16(quint8(data[0]) << 8 | quint8(data[1]));
        data.remove(0, kChecksumSize);
        if (stored != checksumOf(data)) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    } else if (flags & kFlagHash) {
        if (data.size() < kHashSize) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        const QByteArray stored = data.left(kHashSize);
        data.remove(0, kHashSize);
        if (stored != sha1Of(data)) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    }

    if (flags & kFlagCompressed) {
        QByteArray uncompressed = qUncompress(data);
        // An empty result is right only for a compressed empty payload (a zero length
        // header); otherwise the payload was damaged, which must not pass as success.
        const bool emptyPayload = data.size() >= 4 && data.startsWith(QByteArray(4, '\0'));
        if (uncompressed.isEmpty() && !emptyPayload) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        data = uncompressed;
    }
    m_lastError = ErrorNone;
    return data;
}
