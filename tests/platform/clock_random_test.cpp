#include "platform/clock.h"
#include "platform/random.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(TickClockTest, SteadyClockNeverGoesBack)
{
    SteadyTickClock clock;
    qint64 last = clock.NowMs();
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = clock.NowMs();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(TickClockTest, ManualClockIsTheCurrentClockWhileInstalled)
{
    ManualTickClock manual(1000);
    {
        ScopedTickClock use(manual);
        EXPECT_EQ(TickCountMs(), 1000);
        manual.Advance(250);
        EXPECT_EQ(TickCountMs(), 1250);
        manual.Set(5);
        EXPECT_EQ(CurrentTickClock().NowMs(), 5);
    }
    EXPECT_NE(&CurrentTickClock(), static_cast<TickClock*>(&manual));
}

TEST(RandomSourceTest, SeededSourcesRepeatTheirSequence)
{
    SeededRandomSource a(42);
    SeededRandomSource b(42);
    SeededRandomSource c(43);
    std::array<unsigned char, 37> x{}, y{}, z{};
    a.Fill(x.data(), x.size());
    b.Fill(y.data(), y.size());
    c.Fill(z.data(), z.size());
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
    // The next draw continues the sequence rather than repeating it.
    std::array<unsigned char, 37> next{};
    a.Fill(next.data(), next.size());
    EXPECT_NE(x, next);
}

TEST(RandomSourceTest, SystemSourceFillsEveryByte)
{
    // Two 4 KiB draws that agree, or a draw that leaves a long run of zeros, would mean
    // bytes were skipped.
    std::vector<unsigned char> a(4096, 0), b(4096, 0);
    SystemRandomSource source;
    source.Fill(a.data(), a.size());
    source.Fill(b.data(), b.size());
    EXPECT_NE(a, b);
    int zeros = 0;
    int longest = 0;
    for (unsigned char v : a) {
        zeros = v == 0 ? zeros + 1 : 0;
        longest = std::max(longest, zeros);
    }
    EXPECT_LT(longest, 8);
}

TEST(RandomSourceTest, ScopedSourceReplacesTheCurrentOneAndRestoresIt)
{
    RandomSource* before = &CurrentRandomSource();
    SeededRandomSource seeded(7);
    SeededRandomSource reference(7);
    {
        ScopedRandomSource use(seeded);
        std::array<unsigned char, 16> got{}, expected{};
        CurrentRandomSource().Fill(got.data(), got.size());
        reference.Fill(expected.data(), expected.size());
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(&CurrentRandomSource(), before);
}

TEST(RandomSourceTest, SeededSourceIsSafeAcrossThreads)
{
    SeededRandomSource shared(1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            unsigned char buffer[64];
            for (int i = 0; i < 1000; ++i)
                shared.Fill(buffer, sizeof buffer);
        });
    for (auto& t : threads)
        t.join();
    // 4 x 1000 draws of 8 blocks each: the sequence position is deterministic afterwards.
    SeededRandomSource replay(1);
    unsigned char skip[64];
    for (int i = 0; i < 4000; ++i)
        replay.Fill(skip, sizeof skip);
    unsigned char a[8], b[8];
    shared.Fill(a, sizeof a);
    replay.Fill(b, sizeof b);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
}

} // namespace
