#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// Bytes from a text of hex pairs such as "03 41 42 43"; blanks are ignored.
QByteArray hex(const char* text);

// The same bytes as upper-case hex pairs separated by blanks, for readable failures.
QString hexText(const QByteArray& bytes);

// The source folder, for fixtures kept beside the tests.
QString sourceDir();

// A compound file as Debian's Python and olefile read it: "path<TAB>size<TAB>hex of the first
// 8 bytes" per stream, "path/" per storage, sorted. Adds a test failure and answers nothing
// when the reader fails.
QStringList olefileListing(const QString& file);

// Overwrites bytes of a stream of a closed compound file at an offset; the path names the
// storages down to the stream. Adds a test failure when the file does not take them.
void patchStream(const QString& file, const QStringList& path, int offset, const QByteArray& bytes);

// The bytes of a stream of a closed compound file; empty, with a test failure, when it does
// not open.
QByteArray readStream(const QString& file, const QStringList& path);

// Damages the pictures of the bitmap record (schema word, preview size and preview, picture
// size and picture) that starts at `recordAt` of a stream of a closed job file: the width in
// the head of the engine's form of the preview, of the whole picture, or of both is
// overwritten, so that the pixels no longer fit it.
enum class Damaged { Preview, Whole, Both };
void damageBitmapRecord(const QString& file, const QStringList& path, int recordAt, Damaged which);

} // namespace testsupport

#include <ostream>

// Readable QString values in assertion failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << bytes.toHex(' ').toStdString(); }
QT_END_NAMESPACE
