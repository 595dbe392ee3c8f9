#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Bytes from a text of hex pairs such as "03 41 42 43"; blanks are ignored.
QByteArray hex(const char* text);

// The same bytes as upper-case hex pairs separated by blanks, for readable failures.
QString hexText(const QByteArray& bytes);

// The source folder, for fixtures kept beside the tests.
QString sourceDir();

} // namespace testsupport
