// The document's way to the busy indicator: the factory the program installs, or a plain
// progress that shows nothing.

#include "document/store/busyindicator.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

class CancelledProgress : public CProgress {
public:
    bool IsCancelled() override { return true; }
};

TEST(BusyIndicator, WithoutAFactoryTheIndicatorIsAPlainProgress)
{
    const BusyIndicatorFactory previous = SetBusyIndicatorFactory({});
    const std::unique_ptr<CProgress> busy = BeginBusy(QStringLiteral("Working"));
    ASSERT_NE(busy, nullptr);
    busy->SetText(QStringLiteral("Still working"));
    busy->SetPercent(50);
    EXPECT_FALSE(busy->IsCancelled());
    SetBusyIndicatorFactory(previous);
}

TEST(BusyIndicator, TheInstalledFactoryMakesItWithTheTextAndSeconds)
{
    QString asked;
    int seconds = -1;
    const BusyIndicatorFactory previous =
        SetBusyIndicatorFactory([&](const QString& text, int wait) -> std::unique_ptr<CProgress> {
            asked = text;
            seconds = wait;
            return std::make_unique<CancelledProgress>();
        });
    EXPECT_TRUE(BeginBusy(QStringLiteral("Saving"))->IsCancelled());
    EXPECT_EQ(asked, QStringLiteral("Saving"));
    EXPECT_EQ(seconds, 1);
    EXPECT_TRUE(BeginBusy(QStringLiteral("Later"), 3)->IsCancelled());
    EXPECT_EQ(seconds, 3);

    // A factory that makes nothing still leaves the caller a progress to report to.
    SetBusyIndicatorFactory([](const QString&, int) { return std::unique_ptr<CProgress>(); });
    const std::unique_ptr<CProgress> busy = BeginBusy(QStringLiteral("Nothing"));
    ASSERT_NE(busy, nullptr);
    EXPECT_FALSE(busy->IsCancelled());
    SetBusyIndicatorFactory(previous);
}

} // namespace
