/*
 * Checks how a QxFile opened in text mode turns lone carriage returns into line ends while leaving
 * carriage return and line feed pairs for Qt to reduce, and that the bytes stay as they are
 * without the Text flag. Each test writes raw bytes through the fixture's Write into a temporary
 * directory, opens the same path again and compares what comes out through readAll, readLine, a
 * QTextStream or fixed-size chunks. RecordingFile sits between the translation and Qt's own text
 * handling, so it shows where one read of the file ended and the next began.
 */
#include "controls/qxfile.h"

#include "support/printers.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

class TextFileTest : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes)
    {
        // The counter rises before it is used, so a test that writes several files gets
        // input1.txt, input2.txt and so on, and no call overwrites an earlier file.
        const QString path = m_dir.filePath(QStringLiteral("input%1.txt").arg(++m_files));
        // The local QFile closes when Write returns, which flushes the bytes before the caller
        // opens the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

// Every byte the device hands on, read chunk by chunk as a caller with a small buffer does.
QByteArray ReadInChunks(QIODevice& device, int chunk)
{
    QByteArray all;
    QByteArray buffer(chunk, '\0');
    qint64 count = 0;
    // Both 0 at the end and -1 on an error stop the loop, so a failed read shows up as missing
    // bytes in the caller's comparison.
    while ((count = device.read(buffer.data(), chunk)) > 0)
        all += buffer.left(int(count));
    return all;
}

// Keeps what each read of the file answered, after the translation.
class RecordingFile : public QxFile {
public:
    using QxFile::QxFile;
    QList<QByteArray> reads;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = QxFile::readData(data, maxSize);
        if (count > 0)
            reads.append(QByteArray(data, int(count)));
        return count;
    }
};

struct LineCase {
    const char* label;
    QByteArray content;
    QStringList lines;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// LineCase.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.label; }

class QxFileLines : public TextFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(QxFileLines, ReadAsTextGivesTheLines)
{
    const LineCase& c = GetParam();
    const QString path = Write(c.content);

    QxFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray all = whole.readAll();
    // One final line feed is cut off because split would otherwise add an empty last line: "\n\n"
    // becomes "\n" and gives two empty lines. Empty content skips the split, which would give one
    // empty string instead of no lines.
    QStringList lines;
    if (!all.isEmpty())
        lines = QString::fromLatin1(all.endsWith('\n') ? all.chopped(1) : all).split(QLatin1Char('\n'));
    EXPECT_EQ(lines, c.lines) << testsupport::hexText(all).toStdString();

    QxFile byLine(path);
    ASSERT_TRUE(byLine.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream stream(&byLine);
    QStringList streamed;
    while (!stream.atEnd())
        streamed.append(stream.readLine());
    EXPECT_EQ(streamed, c.lines);

    // without lone carriage returns the text reads exactly as through QFile
    if (!QByteArray(c.content).replace("\r\n", "").contains('\r')) {
        QFile plain(path);
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly | QIODevice::Text));
        EXPECT_EQ(all, plain.readAll());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QxFileLines,
    ::testing::Values(
        LineCase{"lone carriage return", "a\rb", {"a", "b"}},
        LineCase{"carriage return and line feed pairs", "a\r\nb\r\n", {"a", "b"}},
        LineCase{"line feeds", "a\nb\n", {"a", "b"}},
        LineCase{"lone carriage return before a pair", "a\r\r\nb", {"a", "", "b"}},
        LineCase{"carriage return ending the file", "a\rb\r", {"a", "b"}},
        LineCase{"carriage returns only", "\r\r", {"", ""}},
        LineCase{"empty file", "", {}}),
    testsupport::CaseNameFromField(&LineCase::label));

TEST_F(TextFileTest, WithoutTheTextFlagTheBytesPassUnchanged)
{
    const QByteArray content("a\rb\r\nc\r");
    QxFile file(Write(content));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadInChunks(file, 3), content);
}

// Qt fills its read buffer 16384 bytes at a time, so a carriage return at offset 16383 ends
// one read of the file and what follows it starts the next.
TEST_F(TextFileTest, ACarriageReturnEndingAReadLooksAtTheNextByteOfTheFile)
{
    const QByteArray head(16383, 'x');
    struct Split {
        QByteArray after;
        char lastOfFirstRead;
        QByteArray expected;
    };
    const Split splits[] = {
        {"\nyz", '\r', head + "\nyz"}, // the pair stays a pair for Qt to drop the carriage return
        {"yz", '\n', head + "\nyz"},   // a lone carriage return becomes a line end
    };
    for (const Split& split : splits) {
        RecordingFile file(Write(head + '\r' + split.after));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        EXPECT_EQ(ReadInChunks(file, 100), split.expected);
        // An assertion that stops the test, since at(1) below needs a second read.
        ASSERT_GE(file.reads.size(), 2);
        EXPECT_EQ(file.reads.at(0).size(), 16384);
        EXPECT_EQ(file.reads.at(0).back(), split.lastOfFirstRead);
        // The byte looked at to judge the carriage return is not used up: it still comes first in
        // the next read.
        EXPECT_EQ(file.reads.at(1).front(), split.after.front());
        EXPECT_TRUE(file.atEnd());
    }
}

TEST_F(TextFileTest, SmallUnbufferedReadsSplitBetweenThePairReadAsOneLineEnd)
{
    RecordingFile file(Write("a\r\nb\rc\r"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text | QIODevice::Unbuffered));
    EXPECT_EQ(ReadInChunks(file, 2), QByteArray("a\nb\nc\n"));
    ASSERT_FALSE(file.reads.isEmpty());
    // The carriage return is still present here though the result above has none, because Qt drops
    // it after readData returns.
    EXPECT_EQ(file.reads.at(0), QByteArray("a\r"));
    EXPECT_EQ(file.reads.at(1).front(), '\n');
}

TEST_F(TextFileTest, ReadLineEndsALineAtALoneCarriageReturn)
{
    QxFile file(Write("one\rtwo\r\nthree"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(file.readLine(), QByteArray("one\n"));
    EXPECT_EQ(file.readLine(), QByteArray("two\n"));
    EXPECT_EQ(file.readLine(), QByteArray("three"));
}

} // namespace
