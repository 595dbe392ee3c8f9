// The lookups of the SQL store: the find dialog on the store's connection, and the job of
// the chosen object opened.

#include "../core/openobjectfixture.h"

#include "document/ui/finddlg.h"
#include "sql/connection.h"

#include <QLineEdit>
#include <QTest>

using openobjecttest::OpenObjectJobTest;

namespace {

// Runs the image lookup twice on the SQL store's connection, with a scripted runner in place of
// the modal find dialog. A rejected dialog must open nothing, and an accepted one must open the
// job of the object found.
TEST_F(OpenObjectJobTest, TheLookupShowsTheFindDialogOnTheStoresConnection)
{
    std::shared_ptr<sql::MySql> previous = sql::GetMySqlServer();
    sql::GetMySqlServer() = m_connection;
    EXPECT_TRUE(m_document->CanLookupImage());
    EXPECT_TRUE(m_document->CanLookupSubject());

    SqlFindDialogRunner runner = SetSqlFindDialogRunner([](CSqlFindDlg&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(m_document->LookupImage());
    EXPECT_TRUE(m_seen.seen.empty());

    SetSqlFindDialogRunner([](CSqlFindDlg& dialog) {
        auto& find = dynamic_cast<CSqlFindImageDlg&>(dialog);
        QTest::keyClicks(find.NameEdit(), QStringLiteral("b2"));
        // Typing starts a fill that ends only while events are processed, so the row is awaited
        // for up to 5000 ms before OK is given.
        EXPECT_TRUE(QTest::qWaitFor([&find] { return !find.IsFilling(); }, 5000));
        find.accept();
        return find.result();
    });
    EXPECT_TRUE(m_document->LookupImage());
    EXPECT_EQ(m_seen.seen, (std::vector<std::string>{"open", "image 3/1", "subject 2/3"}));
    // The runner and the server outlive the test, so both are put back.
    SetSqlFindDialogRunner(runner);
    sql::GetMySqlServer() = previous;
}

} // namespace
