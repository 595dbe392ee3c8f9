#include "import/rowsreadahead.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace {

// Waits until the worker has read `rows` rows; false after a second.
bool ReadsReach(const std::atomic<int>& reads, int rows)
{
    QElapsedTimer waited;
    waited.start();
    while (reads.load() < rows && waited.elapsed() < 1000)
        QThread::msleep(1);
    return reads.load() >= rows;
}

TEST(RowsReadAhead, RowsComeInOrderAndNoMoreThanTheBoundWaits)
{
    std::atomic<int> reads{0};
    RowsReadAhead<std::string> reader(100, 8, [&](int row) {
        ++reads;
        return "row " + std::to_string(row);
    });
    ASSERT_TRUE(ReadsReach(reads, 8));
    QThread::msleep(20);
    EXPECT_EQ(reads.load(), 8) << "the worker read past its bound";
    for (int row = 0; row < 100; ++row)
        ASSERT_EQ(reader.Take(), "row " + std::to_string(row));
    EXPECT_EQ(reads.load(), 100);
}

// A row that fails to read fails where it is taken, after the rows before it; nothing
// after it is read.
TEST(RowsReadAhead, AFailureIsRaisedAtItsRowAndEndsTheReading)
{
    std::atomic<int> reads{0};
    RowsReadAhead<int> reader(50, 16, [&](int row) {
        ++reads;
        if (row == 3)
            throw std::runtime_error("row 4 could not be read");
        return row * 10;
    });
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(reader.Take(), row * 10);
    try {
        reader.Take();
        ADD_FAILURE() << "the failed row was taken as read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "row 4 could not be read");
    }
    QThread::msleep(20);
    EXPECT_EQ(reads.load(), 4);
}

// The storing loop ended early (a failure of the server): the reader goes with rows
// unread and waiting, and its worker stops instead of reading the rest.
TEST(RowsReadAhead, AReaderLeftEarlyStopsItsWorker)
{
    std::atomic<int> reads{0};
    {
        RowsReadAhead<int> reader(100000, 4, [&](int row) {
            ++reads;
            return row;
        });
        EXPECT_EQ(reader.Take(), 0);
        ASSERT_TRUE(ReadsReach(reads, 5));
    }
    const int readWhenGone = reads.load();
    QThread::msleep(20);
    EXPECT_EQ(reads.load(), readWhenGone);
    EXPECT_LE(readWhenGone, 5);
}

TEST(RowsReadAhead, NoRowsStartsNoWork)
{
    bool read = false;
    RowsReadAhead<int> reader(0, 4, [&](int) {
        read = true;
        return 0;
    });
    QThread::msleep(5);
    EXPECT_FALSE(read);
}

} // namespace
