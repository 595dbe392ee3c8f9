#pragma once

// The one 8-bit code page of the program ("ANSI"): 8-bit texts in job files and settings
// are decoded and encoded with it. Windows-1252 unless changed at start-up.

#include <QByteArray>
#include <QString>

class QTextCodec;

namespace ansi {

QTextCodec* codec();
// Selects the code page by its name (for example "windows-1250"); false when unknown.
bool setCodecName(const QByteArray& name);

QString toUnicode(const char* bytes, int length);
inline QString toUnicode(const QByteArray& bytes) { return toUnicode(bytes.constData(), bytes.size()); }
inline QString toUnicode(const std::string& bytes) { return toUnicode(bytes.data(), int(bytes.size())); }
QByteArray fromUnicode(const QString& text);
std::string toStd(const QString& text);

} // namespace ansi
