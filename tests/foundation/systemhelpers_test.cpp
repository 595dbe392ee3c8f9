/*
 * Checks the random number, user name and system message helpers against known inputs. The random
 * tests install a RandomSource through a scoped object, so RandomInt draws from a script or a
 * seeded source for the length of one test. The name test changes USER and LOGNAME for the whole
 * process and has to put them back before it ends.
 */
#include "foundation/systemhelpers.h"

#include "foundation/myexception.h"
#include "platform/random.h"
#include "support/printers.h"

#include <QByteArray>
#include <QSysInfo>

#include <cstdint>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

namespace {

// Hands out the 32-bit values it was given, in order.
class ScriptedSource final : public RandomSource {
public:
    explicit ScriptedSource(std::vector<std::int32_t> values) : m_values(std::move(values)) {}
    // RandomInt has to ask for exactly one 32-bit value per draw; another length fails the test
    // and leaves the buffer untouched. A draw beyond the script makes at() throw.
    void Fill(void* buffer, std::size_t length) override
    {
        ASSERT_EQ(length, sizeof(std::int32_t));
        std::memcpy(buffer, &m_values.at(m_next++), length);
    }

private:
    std::vector<std::int32_t> m_values;
    std::size_t m_next = 0;
};

struct RandomIntCase {
    std::int32_t drawn;
    int n;
    bool fromOne;
    int expected;
};

void PrintTo(const RandomIntCase& c, std::ostream* out)
{
    *out << c.drawn << " of " << c.n << (c.fromOne ? " from one" : "");
}

class RandomIntTest : public ::testing::TestWithParam<RandomIntCase> {};

TEST_P(RandomIntTest, ScalesTheDrawnMagnitude)
{
    const RandomIntCase& c = GetParam();
    ScriptedSource source({c.drawn});
    ScopedRandomSource use(source);
    EXPECT_EQ(RandomInt(c.n, c.fromOne), c.expected);
}

// The magnitude is scaled to n and rounded to the nearest integer: 178956970 * 6 is 1073741820,
// just under half of INT32_MAX, and gives 0, while 178956971 * 6 is 1073741826, just over half,
// and gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, RandomIntTest,
                         ::testing::Values(RandomIntCase{0, 6, false, 0}, RandomIntCase{INT32_MAX, 6, false, 6},
                                           RandomIntCase{-INT32_MAX, 6, false, 6},
                                           // The most negative value stays within 0 to n.
                                           RandomIntCase{INT32_MIN, 6, false, 6},
                                           RandomIntCase{INT32_MIN, 6, true, 6},
                                           // Half of the range rounds up: 3.0000000007.
                                           RandomIntCase{1073741824, 6, false, 3},
                                           RandomIntCase{0, 6, true, 1}, RandomIntCase{INT32_MAX, 6, true, 6},
                                           RandomIntCase{178956970, 6, false, 0},
                                           RandomIntCase{178956971, 6, false, 1}),
                         testsupport::PrintedName());

TEST(RandomIntTest, DieRollsCoverOneToSixOnly)
{
    SeededRandomSource seeded(99);
    ScopedRandomSource use(seeded);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = RandomInt(6, true);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(NamesTest, UserAtComputerJoinsBothNames)
{
    const QByteArray user = qgetenv("USER");
    const QByteArray logName = qgetenv("LOGNAME");
    qputenv("USER", "ann");
    EXPECT_EQ(GetUserName(), QStringLiteral("ann"));
    EXPECT_EQ(GetComputerName(), QSysInfo::machineHostName());
    EXPECT_EQ(GetUserAtComputer(), QStringLiteral("ann@") + QSysInfo::machineHostName());
    qunsetenv("USER");
    qunsetenv("LOGNAME");
    // The account of the process answers when the environment does not.
    EXPECT_FALSE(GetUserName().isEmpty());
    // A null array means the variable was not set, which the unset above already restores; a
    // variable set to an empty string is put back.
    if (!user.isNull())
        qputenv("USER", user);
    if (!logName.isNull())
        qputenv("LOGNAME", logName);
}

TEST(SystemMessageTest, GivesTheTextWithoutItsLineBreak)
{
    EXPECT_EQ(FormatSystemMessage(2), QStringLiteral("The system cannot find the file specified."));
    // 0x80070005 is an HRESULT that wraps Win32 error 5, so it gives the same text as the plain 5
    // below.
    EXPECT_EQ(FormatSystemMessage(0x80070005u), QStringLiteral("Access is denied."));
    QByteArray text;
    EXPECT_TRUE(FormatSystemMessageA(text, 5));
    EXPECT_EQ(text, QByteArray("Access is denied."));
}

TEST(SystemMessageTest, AnUnknownNumberRaisesOrFails)
{
    EXPECT_THROW(FormatSystemMessage(0xFFFE), CMyException);
    QByteArray text("stale");
    // Failure is a return value here, and the old content must go so that a caller cannot take it
    // for the message.
    EXPECT_FALSE(FormatSystemMessageA(text, 0xFFFE));
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
