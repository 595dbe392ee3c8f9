#include "foundation/workahead.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Waits until the count reaches `value`; false after a second.
bool Reaches(const std::atomic<int>& count, int value)
{
    QElapsedTimer waited;
    waited.start();
    while (count.load() < value && waited.elapsed() < 1000)
        QThread::msleep(1);
    return count.load() >= value;
}

// ---------------------------------------------------------------------------------------
// Numbered pieces: rows read ahead of the thread that takes them.

TEST(WorkAhead, RowsComeInOrderAndNoMoreThanTheBoundWaits)
{
    std::atomic<int> reads{0};
    WorkAhead<std::string> reader(8, 100, [&](int row) {
        ++reads;
        return "row " + std::to_string(row);
    });
    ASSERT_TRUE(Reaches(reads, 8));
    QThread::msleep(20);
    EXPECT_EQ(reads.load(), 8) << "the worker read past its bound";
    for (int row = 0; row < 100; ++row)
        ASSERT_EQ(reader.Take(), "row " + std::to_string(row));
    EXPECT_EQ(reads.load(), 100);
    EXPECT_THROW(reader.Take(), std::logic_error) << "an answer was taken past the last row";
}

// A row that fails to read fails where it is taken, after the rows before it; nothing
// after it is read.
TEST(WorkAhead, AFailureIsRaisedAtItsRowAndEndsTheReading)
{
    std::atomic<int> reads{0};
    WorkAhead<int> reader(16, 50, [&](int row) {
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
TEST(WorkAhead, AReaderLeftEarlyStopsItsWorker)
{
    std::atomic<int> reads{0};
    {
        WorkAhead<int> reader(4, 100000, [&](int row) {
            ++reads;
            return row;
        });
        EXPECT_EQ(reader.Take(), 0);
        ASSERT_TRUE(Reaches(reads, 5));
    }
    const int readWhenGone = reads.load();
    QThread::msleep(20);
    EXPECT_EQ(reads.load(), readWhenGone);
    EXPECT_LE(readWhenGone, 5);
}

// A taker waiting on a slow reader gets every row, also the last few of a file shorter than
// the rows a waiting taker is woken for, and never a row before it is read.
TEST(WorkAhead, ATakerWaitingOnASlowReaderGetsEveryRow)
{
    for (const int count : {1, 5, 45}) {
        std::atomic<int> reads{0};
        WorkAhead<int> reader(4096, count, [&](int row) {
            QThread::msleep(1);
            ++reads;
            return row;
        });
        QElapsedTimer took;
        took.start();
        for (int row = 0; row < count; ++row) {
            ASSERT_EQ(reader.Take(), row) << count << " rows";
            EXPECT_GE(reads.load(), row + 1);
        }
        EXPECT_LT(took.elapsed(), 5000) << count << " rows";
    }
}

TEST(WorkAhead, NoRowsStartsNoWork)
{
    std::atomic<bool> read{false};
    WorkAhead<int> reader(4, 0, [&](int) {
        read = true;
        return 0;
    });
    reader.Wait();
    QThread::msleep(5);
    EXPECT_FALSE(read.load());
}

// ---------------------------------------------------------------------------------------
// Pieces handed over: statements sent ahead of the thread that makes the next ones.

// The thread that hands over waits while the bound is full, and the pieces run in the order
// they came.
TEST(WorkAhead, HandedPiecesRunInOrderAndAFullBoundHoldsTheGiver)
{
    std::atomic<bool> open{false};
    std::atomic<int> given{0};
    std::vector<int> ran;
    WorkAhead<> ahead(3);
    ahead.Give([&] {
        while (!open.load())
            QThread::msleep(1);
        ran.push_back(0);
    });
    std::thread giver([&] {
        for (int piece = 1; piece <= 5; ++piece) {
            ahead.Give([&ran, piece] { ran.push_back(piece); });
            ++given;
        }
    });
    // The first piece holds the worker: three more wait, the fourth is held back.
    ASSERT_TRUE(Reaches(given, 3));
    QThread::msleep(20);
    EXPECT_EQ(given.load(), 3) << "the giver went past the bound";
    open = true;
    giver.join();
    ahead.Wait();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(ahead.HasFailure());
}

// A failure drops the pieces after it and what is handed over until it is taken, once.
TEST(WorkAhead, AFailureOfAHandedPieceDropsTheRestUntilItIsTaken)
{
    std::vector<int> ran;
    WorkAhead<> ahead(8);
    ahead.Give([&] { ran.push_back(1); });
    ahead.Give([] { throw std::runtime_error("duplicate key"); });
    ahead.Give([&] { ran.push_back(3); });
    ahead.Wait();
    ahead.Give([&] { ran.push_back(4); });
    ahead.Wait();
    EXPECT_EQ(ran, std::vector<int>{1});
    ASSERT_TRUE(ahead.HasFailure());
    const std::exception_ptr failure = ahead.TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    EXPECT_FALSE(ahead.TakeFailure()) << "a failure was handed out twice";

    ahead.Give([&] { ran.push_back(5); });
    ahead.Wait();
    EXPECT_EQ(ran, (std::vector<int>{1, 5}));
}

// A piece may wait for the work it belongs to (a statement that runs through the same
// connection): on the worker, Wait answers at once instead of waiting for itself.
TEST(WorkAhead, WaitOnTheWorkerDoesNotWaitForItself)
{
    std::atomic<bool> onWorker{false};
    WorkAhead<> ahead(2);
    ahead.Give([&] {
        onWorker = ahead.OnWorker();
        ahead.Wait();
    });
    ahead.Wait();
    EXPECT_TRUE(onWorker.load());
    EXPECT_FALSE(ahead.OnWorker());
}

} // namespace
