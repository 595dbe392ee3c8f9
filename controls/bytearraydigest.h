#pragma once

// The content digest of pictures kept in memory streams.

#include <QByteArray>

// The 16-byte MD5 digest (RFC 1321) of every byte of the array, NUL bytes included.
QByteArray ByteArrayDigest(const QByteArray& bytes);
