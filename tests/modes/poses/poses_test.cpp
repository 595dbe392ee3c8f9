// The pose settings: the "Sets" blob byte for byte, damaged blobs, the ten profile values,
// the assignment pose list and the events of the setters.

#include "foundation/archive.h"
#include "modes/poses/poses.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// Takes int values so that 0xFF and the like can be written without a cast; each is cut to one
// byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

// A text as the archive stores a short one: a length byte, then the characters without a
// terminator, so "Smile" becomes 5 and five letters. It holds only for lengths below 0xFF, the
// byte that opens the UTF-16 form.
QByteArray Counted(const char* text)
{
    return QByteArray(1, char(qstrlen(text))) + QByteArray(text);
}

// Builds a set in one expression; the id is read as Latin-1.
PoseSet Set(const char* id, const QString& description, const QStringList& poses)
{
    PoseSet set;
    set.ID = CObjectID(QString::fromLatin1(id));
    set.Description = description;
    set.PoseNames = poses;
    return set;
}

class EventLog : public EventSink {
public:
    long OnEvent(EventSource*, Event& event) override
    {
        // The typeid of the reference names the event's actual class, so a derived event is told
        // apart from its base.
        names.push_back(typeid(event).name());
        return 0;
    }
    std::vector<std::string> names;
};

// Each test gets an empty profile in a folder of its own. The folder is declared before the
// override because the override's path is made from it, and it is removed only after the override
// has ended.
class PoseSettings : public ::testing::Test {
protected:
    PoseSettings() : m_profile(m_dir.filePath(QStringLiteral("profile.ini"))) {}

    QTemporaryDir m_dir;
    ProfileFileOverride m_profile;
};

TEST_F(PoseSettings, TheSetsBlobIsTheArchiveLayoutByteForByte)
{
    CPoses poses;
    poses.AddSet(Set("AbCdEfGhIjKlMnOpQrStUv", QStringLiteral("Studio"), {QStringLiteral("1"), QStringLiteral("Smile")}));
    poses.AddSet(Set("7", QStringLiteral("Caf\u00E9"), {QString()}));
    // The header is a schema word with the high byte first (00 01 is 1) and the number of sets in
    // four bytes with the low byte first (02 00 00 00 is 2).
    const QByteArray expected = Bytes({0x00, 0x01, 0x02, 0x00, 0x00, 0x00}) +
                                // the first set: schema, id (schema, text), description, poses
                                Bytes({0x00, 0x01, 0x00, 0x01}) + Counted("AbCdEfGhIjKlMnOpQrStUv") + Counted("Studio") +
                                Bytes({0x02, 0x00, 0x00, 0x00}) + Counted("1") + Counted("Smile") +
                                // the second: a non-ASCII description in UTF-16, one empty pose
                                Bytes({0x00, 0x01, 0x00, 0x01}) + Counted("7") +
                                Bytes({0xFF, 0xFE, 0xFF, 0x04, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0}) +
                                Bytes({0x01, 0x00, 0x00, 0x00, 0x00});
    // Compared as spaced hex, so a failure shows the differing bytes in readable form.
    EXPECT_EQ(poses.SetsBlob().toHex(' '), expected.toHex(' '));

    CPoses read;
    // Reads the bytes written out above and not the blob just made, so reading is checked on its
    // own. The buffer is used in place and has to outlive the archive.
    ArchiveMemory ar(const_cast<char*>(expected.data()), expected.size());
    read.ReadSets(ar);
    EXPECT_EQ(read.Sets(), poses.Sets());
}

TEST_F(PoseSettings, AllTenValuesComeBackInTheNextSession)
{
    {
        // This instance ends with its block, so the next one can get the values only from the
        // profile.
        CPoses poses;
        poses.AddSet(Set("A1", QStringLiteral("Outdoor"), {}));
        poses.AddSet(Set("B2", QStringLiteral("Indoor"), {QStringLiteral("Full"), QString()}));
        poses.SetCurrentSet(poses.Sets().at(1));
        poses.SetAssign(2);
        poses.SetAssignToNumber(12);
        // In the order primary, pose, retouching, mismatched, eyesClosed. All but pose differ from
        // the defaults, so those four cannot come out right without being loaded.
        poses.SetFindRequirements({false, true, false, true, true});
        poses.SetAutoFindNext(false);
        EXPECT_TRUE(poses.Save());
    }
    CPoses poses;
    EXPECT_TRUE(poses.Load());
    ASSERT_EQ(poses.Sets().size(), 2);
    EXPECT_TRUE(poses.Sets().at(0).PoseNames.isEmpty());
    EXPECT_EQ(poses.Sets().at(1).PoseNames, QStringList({QStringLiteral("Full"), QString()}));
    EXPECT_EQ(poses.CurrentSet(), CObjectID(u"B2"));
    EXPECT_EQ(poses.Assign(), 2);
    EXPECT_EQ(poses.AssignToNumber(), 12);
    EXPECT_FALSE(poses.FindRequirements().primary);
    EXPECT_TRUE(poses.FindRequirements().pose);
    EXPECT_FALSE(poses.FindRequirements().retouching);
    EXPECT_TRUE(poses.FindRequirements().mismatched);
    EXPECT_TRUE(poses.FindRequirements().eyesClosed);
    EXPECT_FALSE(poses.AutoFindNext());
    // Looks past the class at the stored value; the default of -1 tells a missing entry from a
    // stored 0.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Poses"), QStringLiteral("FindEyesClosed"), -1), 1);
}

// One way to damage a blob and the number of sets that should still be read from it.
struct BadBlob {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    QByteArray (*make)(const QByteArray& good);
    int setsKept;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BadBlob; a
// failure then shows the case's name.
void PrintTo(const BadBlob& blob, std::ostream* out)
{
    *out << blob.name;
}

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DamagedSets : public PoseSettings, public ::testing::WithParamInterface<BadBlob> {};

// A damaged blob keeps the sets read before the fault, fails the load and still reads the
// other values.
TEST_P(DamagedSets, KeepTheSetsReadBeforeTheFaultAndTheOtherValues)
{
    // Each set takes 18 bytes: two schema words (4), id (3), description (3), number of poses (4)
    // and two poses of 2 bytes each. The offsets in the table of cases rely on this.
    CPoses good;
    for (const char* id : {"S1", "S2", "S3"})
        good.AddSet(Set(id, QString::fromLatin1(id), {QStringLiteral("1"), QStringLiteral("2")}));
    WriteProfileBinary(QStringLiteral("Poses"), QStringLiteral("Sets"), GetParam().make(good.SetsBlob()));
    // Written beside the damaged blob to show that loading goes on to the other values after the
    // fault.
    WriteProfileInt(QStringLiteral("Poses"), QStringLiteral("AssignToNumber"), 7);
    WriteProfileString(QStringLiteral("Poses"), QStringLiteral("CurrentSet"), QStringLiteral("S2"));

    CPoses poses;
    EXPECT_FALSE(poses.Load());
    ASSERT_EQ(poses.Sets().size(), GetParam().setsKept);
    for (int i = 0; i < GetParam().setsKept; ++i)
        EXPECT_EQ(poses.Sets().at(i), good.Sets().at(i));
    EXPECT_EQ(poses.AssignToNumber(), 7);
    EXPECT_EQ(poses.CurrentSet(), CObjectID(u"S2"));
}

// The good blob has 6 + 3 * 18 = 60 bytes. Without the last three it ends right after the length
// byte of the third set's first pose, so two sets are kept. An empty blob counts as damaged and
// fails the load, unlike a missing one.
INSTANTIATE_TEST_SUITE_P(
    Blobs, DamagedSets,
    ::testing::Values(
        BadBlob{"SchemaTwo", [](const QByteArray& good) { return Bytes({0x00, 0x02}) + good.mid(2); }, 0},
        BadBlob{"EndsInsideTheThirdSet", [](const QByteArray& good) { return good.left(good.size() - 3); }, 2},
        // the second set's own schema word (after the header and the first set's 18 bytes)
        BadBlob{"SecondSetSchemaTwo",
                [](const QByteArray& good) {
                    // Offset 25 is the low byte of the second set's schema word, so the word
                    // becomes 2 and only the first set is read.
                    QByteArray bad = good;
                    bad[6 + 18 + 1] = char(0x02);
                    return bad;
                },
                1},
        BadBlob{"Empty", [](const QByteArray&) { return QByteArray(); }, 0}),
    [](const ::testing::TestParamInfo<BadBlob>& info) { return std::string(info.param.name); });

TEST_F(PoseSettings, ANewInstanceHasTheDefaultsAndAMissingValueKeepsWhatIsInMemory)
{
    CPoses poses;
    EXPECT_EQ(poses.Assign(), 1);
    EXPECT_EQ(poses.AssignToNumber(), 1);
    const PoseFindRequirements& find = poses.FindRequirements();
    EXPECT_TRUE(find.primary && find.pose && find.retouching);
    EXPECT_FALSE(find.mismatched || find.eyesClosed);
    EXPECT_TRUE(poses.AutoFindNext());
    // Differs from the default of 1, so a load that put defaults in place of missing values would
    // show.
    poses.SetAssignToNumber(5);
    // With nothing stored the load still succeeds.
    EXPECT_TRUE(poses.Load());
    EXPECT_EQ(poses.AssignToNumber(), 5);
    EXPECT_TRUE(poses.Sets().isEmpty());
}

// An assign mode, a number and the id of the current set, with the poses they should give.
struct PoseListCase {
    const char* name;
    int assign;
    int number;
    const char* current;
    QStringList expected;
};

void PrintTo(const PoseListCase& c, std::ostream* out)
{
    *out << c.name;
}

class AssignmentPoseList : public ::testing::TestWithParam<PoseListCase> {};

TEST_P(AssignmentPoseList, FollowsTheAssignModeAndTheCurrentSet)
{
    CPoses poses;
    poses.AddSet(Set("A", QStringLiteral("first"), {QStringLiteral("Front"), QStringLiteral("Side")}));
    poses.AddSet(Set("B", QStringLiteral("second"), {QStringLiteral("Smile")}));
    // Repeats the id of the first set to show that the first match is the one used.
    poses.AddSet(Set("A", QStringLiteral("same id"), {QStringLiteral("Other")}));
    poses.SetAssign(GetParam().assign);
    poses.SetAssignToNumber(GetParam().number);
    // Only the id is filled in, so the poses have to come from the stored set with that id.
    poses.SetCurrentSet(Set(GetParam().current, QString(), {}));
    EXPECT_EQ(poses.AssignmentPoseList(), GetParam().expected);
}

// Mode 1 gives the poses of the current set and ignores the number; mode 2 counts from 1 up to the
// number, so 0 gives none; the other modes tried, 0 and 5, give an empty list.
INSTANTIATE_TEST_SUITE_P(
    Modes, AssignmentPoseList,
    ::testing::Values(PoseListCase{"FromTheFirstSetOfTheId", 1, 3, "A", {"Front", "Side"}},
                      PoseListCase{"IdsAreCaseSensitive", 1, 3, "a", {}},
                      PoseListCase{"NoSetOfTheId", 1, 3, "Z", {}},
                      PoseListCase{"NumberedToZero", 2, 0, "A", {}},
                      PoseListCase{"NumberedToTwelve", 2, 12, "A",
                                   {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
                      PoseListCase{"Off", 0, 3, "A", {}}, PoseListCase{"UnknownMode", 5, 3, "A", {}}),
    [](const ::testing::TestParamInfo<PoseListCase>& info) { return std::string(info.param.name); });

TEST_F(PoseSettings, EverySetterFiresItsOwnEventThenOneChange)
{
    CPoses poses;
    EventLog log;
    poses.Subscribe(&log);
    poses.SetFindRequirements({false, false, true, true, false});
    poses.SetAssign(2);
    poses.SetAssignToNumber(4);
    poses.SetCurrentSet(Set("X", QString(), {}));
    poses.SetAutoFindNext(false);
    // Five setters give ten events, each pair in the order of the calls above.
    const std::vector<std::string> expected = {
        typeid(PosesFindReqChange).name(),      typeid(PosesChangeEvent).name(),
        typeid(PosesAssignChange).name(),       typeid(PosesChangeEvent).name(),
        typeid(PosesToNumberChange).name(),     typeid(PosesChangeEvent).name(),
        typeid(PosesCurrentSetChange).name(),   typeid(PosesChangeEvent).name(),
        typeid(PosesAutoFindNextChange).name(), typeid(PosesChangeEvent).name(),
    };
    EXPECT_EQ(log.names, expected);
    // The log is declared after the poses and so destroyed before them; it has to be unsubscribed
    // first.
    poses.Unsubscribe(&log);
}

} // namespace
