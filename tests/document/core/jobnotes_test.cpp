// Job notes: the "@Notes" stream of the job file.

#include "documentwkz_testing.h"

#include "foundation/archive.h"
#include "support/testsupport.h"

using namespace wkztest;

namespace {

CStringW W(const QString& text) { return text.toStdU16String(); }

} // namespace

class JobNotes : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        const CStringW file = W(path("notes.wkz"));
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        ASSERT_TRUE(document.SaveFile());
    }
    Contents Reopened()
    {
        EXPECT_TRUE(document.CloseFile());
        const Contents contents = FileContents(path("notes.wkz"));
        EXPECT_TRUE(document.OpenFile(W(path("notes.wkz")), 9));
        return contents;
    }

    CTheDocument document{CTheDocument::StoreJobFile};
};

TEST_F(JobNotes, NotesAreWrittenOnlyAfterAChange)
{
    EXPECT_TRUE(document.GetJobNotes().empty());
    ASSERT_TRUE(document.SaveFile());
    EXPECT_FALSE(Reopened().count(QStringLiteral("@Notes")));
    EXPECT_TRUE(document.GetJobNotes().empty());

    const CStringW notes = u"Zoë's class\r\nretake on Friday";
    document.SetJobNotes(notes);
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.SaveFile());
    const Contents contents = Reopened();
    EXPECT_EQ(contents.at(QStringLiteral("@Notes")), Record([&](Archive& ar) {
                  ar.WriteSchema(0x0100);
                  ar << notes;
              }));
    EXPECT_EQ(document.GetJobNotes(), notes);

    // Shorter notes leave nothing of the longer ones behind.
    document.SetJobNotes(u"ok");
    ASSERT_TRUE(document.SaveFile());
    EXPECT_EQ(Reopened().at(QStringLiteral("@Notes")), testsupport::hex("00 01 02 6F 6B"));
}

TEST_F(JobNotes, ClosingForgetsTheNotes)
{
    document.SetJobNotes(u"unsaved notes");
    ASSERT_TRUE(document.CloseFile());
    EXPECT_TRUE(document.GetJobNotes().empty());
    ASSERT_TRUE(document.OpenFile(W(path("notes.wkz")), 9));
    EXPECT_TRUE(document.GetJobNotes().empty());
}
