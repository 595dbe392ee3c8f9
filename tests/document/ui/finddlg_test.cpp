/*
 * Drives the image and subject search dialogs against a job database. A test types the start of a
 * name, id or key, waits for the list to fill in the background, then compares the entries and, in
 * some cases, accepts the dialog and reads the id of the chosen row. The fixture inserts the rows
 * in a fixed order, and both its later statements and the expected results count on the ids which
 * that order gives. Subject searches also depend on rows in Fields, which have to be there before
 * the dialog is built.
 */
#include "document/ui/finddlg.h"

#include "controls/picklist.h"
#include "../core/sqljobfixture.h"
#include "support/printers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using sqljobtest::SqlJobTest;

namespace {

TEST(LikePrefix, TakesTheTypedTextLiterally)
{
    EXPECT_EQ(MakeLikePrefix(u"Smi"), CStringW(u"Smi%"));
    EXPECT_EQ(MakeLikePrefix(u"50%_off\\"), CStringW(u"50\\%\\_off\\\\%"));
    EXPECT_EQ(MakeLikePrefix(u"O'Brien"), CStringW(u"O'Brien%"));
    EXPECT_EQ(MakeLikePrefix(u""), CStringW(u"%"));
}

class FindDialogTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        // Without a database the inserts below would go through a null m_db.
        if (!m_db)
            return;
        m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('KEYAAAA2','School A'),('KEYBBBB3','Old school')");
        // Job 2 is the second row inserted above. Being inactive, its image IMG_0003 and its
        // subject Smith, Old must stay out of the results, though their names match the typed
        // text.
        m_db->Exec("UPDATE Jobs SET IsActive=0 WHERE JobID=2");
        m_db->Exec("INSERT INTO Folders (JobID,Name) VALUES (1,'Class 1'),(2,'Class 9')");
        // 50abc is there to be found wrongly if the % in 50% acted as a wildcard. In the last name
        // the doubled quote and the doubled backslash each reach the table as one character,
        // giving O'Brien\x.
        m_db->Exec("INSERT INTO Images (JobID,Type,Number,Name) VALUES (1,-2,1,'IMG_0001'),(1,-2,2,'IMG_0002'),"
                   "(2,-2,1,'IMG_0003'),(1,-2,3,'50%_off'),(1,-2,4,'50abc'),(1,-2,5,'O''Brien\\\\x')");
        m_db->Exec("INSERT INTO Subjects (JobID,FolderID,SubjectKey) VALUES (1,1,'SK000002'),(1,1,NULL),(2,2,'SK000009')");
        // The columns have to exist before the insert below can name them.
        for (const char* name : {"LastName", "FirstName", "StudentID"})
            sqljobtest::AddSiteDetailColumn(*m_db, "SubjectDetails", QString::fromLatin1(name));
        m_db->Exec("INSERT INTO SubjectDetails (SubjectID,LastName,FirstName,StudentID) VALUES "
                   "(1,'Smith','Anna','S-100'),(2,'Smythe','Ben','S-200'),(3,'Smith','Old','S-300')");
    }

    // Tells the dialog which detail columns hold the last name, first name and student id.
    // LastName is entered twice, and the expected entries still show it once. Call this before
    // building a dialog, as the edits are enabled or disabled by the time the constructor returns.
    void AddSubjectFields()
    {
        m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type,Special) VALUES (3,'StudentID',0,6),(3,'LastName',0,3),"
                   "(3,'FirstName',0,2),(3,'LastName',0,3)");
    }

    // Runs the event loop until the background fill is over and gives false after five seconds.
    // The condition is tested at once, so IsFilling has to be true already when the typing
    // returns; otherwise a test would read the old list.
    static bool Filled(CSqlFindDlg& dialog)
    {
        return QTest::qWaitFor([&dialog] { return !dialog.IsFilling(); }, 5000);
    }

    // Keeps the list's own order, so comparing the result checks the sorting as well as the texts.
    static QStringList Entries(const CPickList& list)
    {
        QStringList texts;
        for (int i = 0; i < list.GetCount(); ++i)
            texts << list.item(i)->text();
        return texts;
    }
};

TEST_F(FindDialogTest, FindImageListsImagesOfActiveJobsByTheStartOfTheirName)
{
    CSqlFindImageDlg dialog(nullptr, m_connection);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find image"));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("IMG"));
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(Entries(*dialog.List()), (QStringList{"IMG_0001, School A", "IMG_0002, School A"}));
    // Two matches leave the choice to the user, so OK stays off until a row is selected.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    // The key goes to the edit, not the list: the selection can be moved without leaving the text
    // field.
    QTest::keyClick(dialog.NameEdit(), Qt::Key_Down);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("_0002"));
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(dialog.List()->GetCurSel(), 0);
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // IMG_0002 was the second image inserted, so its id is 2.
    EXPECT_EQ(dialog.GetResult(), 2);
}

TEST_F(FindDialogTest, TheTypedTextIsALiteralPrefix)
{
    CSqlFindImageDlg dialog(nullptr, m_connection);
    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("50%"));
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(Entries(*dialog.List()), QStringList{"50%_off, School A"});
    // Ends in a single backslash. Unescaped, it would turn the closing % of the pattern into a
    // plain character and the name would not be found.
    dialog.NameEdit()->setText(QStringLiteral("O'Brien\\"));
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(Entries(*dialog.List()), QStringList{"O'Brien\\x, School A"});
    // As a wildcard the last underscore would match IMG_0001 and IMG_0002; taken literally it
    // matches nothing.
    dialog.NameEdit()->setText(QStringLiteral("IMG_000_"));
    ASSERT_TRUE(Filled(dialog));
    EXPECT_TRUE(Entries(*dialog.List()).isEmpty());

    dialog.NameEdit()->clear();
    // No wait is needed here: empty text clears the list at once instead of searching for a bare
    // %, which would list all images of active jobs.
    EXPECT_EQ(dialog.List()->GetCount(), 0);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.accept(); // nothing chosen: as Cancel
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_EQ(dialog.GetResult(), 0);
}

TEST_F(FindDialogTest, AnImageOfAJobWithoutANameShowsNoSeparator)
{
    m_db->Exec("INSERT INTO Jobs (JobID,JobKey,Name) VALUES (3,'KEYCCCC4','')");
    m_db->Exec("INSERT INTO Images (JobID,Type,Number,Name) VALUES (3,-2,1,'Nameless_1')");
    CSqlFindImageDlg dialog(nullptr, m_connection);
    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Nameless"));
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(Entries(*dialog.List()), QStringList{"Nameless_1"});
}

TEST_F(FindDialogTest, FindSubjectSearchesByNameIdOrKey)
{
    AddSubjectFields();
    CSqlFindItemDlg dialog(nullptr, m_connection);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find subject"));
    EXPECT_EQ(dialog.LastNameColumn(), CStringW(u"LastName"));
    EXPECT_TRUE(dialog.NameEdit()->isEnabled());
    EXPECT_TRUE(dialog.IdEdit()->isEnabled());

    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Sm"));
    ASSERT_TRUE(Filled(dialog));
    // A name search shows last name, first name, id, folder and job, with the key after two
    // spaces. Smythe has a NULL key, so his entry ends with the job.
    EXPECT_EQ(Entries(*dialog.List()),
              (QStringList{"Smith, Anna, S-100 (Class 1) School A  SK000002", "Smythe, Ben, S-200 (Class 1) School A"}));

    // Typing in one edit empties the others, so one criterion applies at a time. The entry then
    // starts with the value searched for, here the id.
    QTest::keyClicks(dialog.IdEdit(), QStringLiteral("S-2"));
    EXPECT_TRUE(dialog.NameEdit()->text().isEmpty());
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(Entries(*dialog.List()), QStringList{"S-200, Ben, Smythe (Class 1) School A"});
    // A single match is selected without any key press, which is why the accept further down
    // yields a subject.
    EXPECT_EQ(dialog.List()->GetCurSel(), 0);

    QTest::keyClicks(dialog.KeyEdit(), QStringLiteral("SK"));
    EXPECT_TRUE(dialog.IdEdit()->text().isEmpty());
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(Entries(*dialog.List()), QStringList{"SK000002: Smith, Anna, S-100 (Class 1) School A"});
    dialog.accept();
    EXPECT_EQ(dialog.GetResult(), 1);
}

TEST_F(FindDialogTest, WithoutSubjectFieldsTheirEditsAreDisabled)
{
    // The detail table still has its name columns; what disables the name edit is the absence of
    // their rows in Fields.
    m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type,Special) VALUES (3,'StudentID',0,6)");
    CSqlFindItemDlg dialog(nullptr, m_connection);
    EXPECT_FALSE(dialog.NameEdit()->isEnabled());
    EXPECT_TRUE(dialog.IdEdit()->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), dialog.IdEdit());
    // The key search still works with the missing columns left empty.
    QTest::keyClicks(dialog.KeyEdit(), QStringLiteral("SK000002"));
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(Entries(*dialog.List()), QStringList{"SK000002: S-100 (Class 1) School A"});
}

struct SparseCase {
    const char* name;
    // Any text other than "name" or "id" selects the key edit.
    const char* edit; // "name", "id" or "key"
    const char* typed;
    const char* entry;
};
void PrintTo(const SparseCase& c, std::ostream* out) { *out << c.name; }

class FindSparseSubjectTest : public FindDialogTest, public ::testing::WithParamInterface<SparseCase> {};

// Subjects with fields, a folder or a key missing or blank: what is missing adds no separator.
TEST_P(FindSparseSubjectTest, AFieldWithoutAValueAddsNoSeparator)
{
    const SparseCase& c = GetParam();
    AddSubjectFields();
    // The ids are given outright because the detail rows below refer to them. Subject 4 has no
    // folder, an empty key and an id of two blanks; 5 has no detail row at all; 6 has a first name
    // and no folder.
    m_db->Exec("INSERT INTO Subjects (SubjectID,JobID,FolderID,SubjectKey) VALUES (4,1,NULL,''),(5,1,1,'SK000005'),"
               "(6,1,NULL,'SK000006')");
    m_db->Exec("INSERT INTO SubjectDetails (SubjectID,LastName,FirstName,StudentID) VALUES (4,'Solo',NULL,'  '),"
               "(6,NULL,'Cid',NULL)");
    CSqlFindItemDlg dialog(nullptr, m_connection);
    const QString edit = QString::fromLatin1(c.edit);
    QLineEdit* typedInto = edit == "name" ? dialog.NameEdit() : edit == "id" ? dialog.IdEdit() : dialog.KeyEdit();
    QTest::keyClicks(typedInto, QString::fromLatin1(c.typed));
    ASSERT_TRUE(Filled(dialog));
    EXPECT_EQ(Entries(*dialog.List()), QStringList{QString::fromLatin1(c.entry)});
}

// The colon after a key depends on details being there: subject 5 has none and shows "SK000005
// (Class 1) School A", while subject 6 shows "SK000006: Cid School A". An id of blanks counts as
// missing, so Solo is followed directly by the job.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindSparseSubjectTest,
    ::testing::Values(SparseCase{"NoFirstNameBlankIdNoFolderEmptyKey", "name", "Solo", "Solo School A"},
                      SparseCase{"KeyWithoutDetailsRow", "key", "SK000005", "SK000005 (Class 1) School A"},
                      SparseCase{"KeyWithOnlyAFirstName", "key", "SK000006", "SK000006: Cid School A"},
                      SparseCase{"IdOfAFullSubject", "id", "S-100", "S-100, Anna, Smith (Class 1) School A  SK000002"}),
    testsupport::CaseNameFromField(&SparseCase::name));

} // namespace
