#include "imaging/poolthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace ovuImage;

namespace {

// Pieces of work a thread ran before: a new thread starts at 0.
thread_local int t_ranBefore = 0;

// Work that holds its thread until let go, noting what its thread ran before.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    bool open = false;
    std::multiset<int> ranBefore;

    std::function<void()> Work()
    {
        return [this] {
            std::unique_lock<std::mutex> guard(lock);
            ++arrived;
            ranBefore.insert(t_ranBefore++);
            changed.notify_all();
            changed.wait(guard, [&] { return open; });
        };
    }
    void WaitFor(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return arrived == count; });
    }
    void Open()
    {
        const std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
};

} // namespace

// A pool at work on as much as it may have refuses more, and runs nothing it refused; once the
// work is done its threads take the next work, no new thread made.
TEST(PictureThreads, RefusesWorkBeyondItsThreadsAndKeepsThemForTheNext)
{
    PictureThreads pool(2);
    Gate first;
    ASSERT_TRUE(pool.TryStart(first.Work()));
    ASSERT_TRUE(pool.TryStart(first.Work()));
    first.WaitFor(2);
    EXPECT_EQ(pool.Busy(), 2);
    std::atomic<bool> refusedRan{false};
    EXPECT_FALSE(pool.TryStart([&] { refusedRan = true; }));
    first.Open();
    pool.WaitUntilIdle();
    EXPECT_EQ(pool.Busy(), 0);
    EXPECT_FALSE(refusedRan);

    Gate second;
    ASSERT_TRUE(pool.TryStart(second.Work()));
    ASSERT_TRUE(pool.TryStart(second.Work()));
    second.WaitFor(2);
    EXPECT_EQ(second.ranBefore, (std::multiset<int>{1, 1}));
    second.Open();
    pool.WaitUntilIdle();
}

// Work handed over from several threads at once, each piece taken or refused: every piece
// taken runs once, none is lost between a thread going back to wait and the next handing.
TEST(PictureThreads, RunsEveryPieceItTakesOnceFromManyCallers)
{
    PictureThreads pool(3);
    constexpr int kCallers = 4, kPieces = 2000;
    std::atomic<int> taken{0}, ran{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&] {
            for (int i = 0; i < kPieces; ++i)
                if (pool.TryStart([&] { ++ran; }))
                    ++taken;
                else
                    std::this_thread::yield();
        });
    for (std::thread& caller : callers)
        caller.join();
    pool.WaitUntilIdle();
    EXPECT_GT(taken.load(), 0);
    EXPECT_EQ(ran.load(), taken.load());
    EXPECT_EQ(pool.Busy(), 0);
}

// A plan of fewer bands than threads takes no more threads than bands: one band, or none,
// runs here alone, with no work left on the pool when the call returns.
TEST(PictureThreads, BandsOfAPlanWithOneBandOrNoneRunHereAlone)
{
    for (const int planned : {0, 1}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::thread::id> ranOn;
            BandsOnFreeThreads(
                8, [&](int) { return planned; }, [&](int) { ranOn.push_back(std::this_thread::get_id()); });
            EXPECT_EQ(PicturePool().Busy(), 0) << planned << " bands";
            ASSERT_EQ(int(ranOn.size()), planned);
            for (const std::thread::id& id : ranOn)
                EXPECT_EQ(id, std::this_thread::get_id());
        }
    }
}
