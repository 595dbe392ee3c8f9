// A pre-order set named through the main window on a job file and on an SQL job: the Orders
// mode by its key, the paper orders page by its tab, "New order set ..." clicked in the Edit
// menu, the name typed where the keyboard's focus is and Return; then a subject picked in the
// tools pane has its row in the new set selected.

#include "menufixture.h"

#include "controls/gridctrl.h"
#include "document/details/details.h"
#include "modes/orders/ordersframe.h"
#include "modes/orders/orderstoolspane.h"
#include "modes/preorders/preorderspage.h"
#include "platform/variant.h"
#include "support/cancelleddialogs.h"
#include "support/jobofstore.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <deque>

using namespace apptest;

namespace {

constexpr int kPaperOrdersTab = 0;

// The job chooser answered from a queue; every other document dialog is a fault.
class SetDialogs : public testsupport::UnexpectedDialogsFail<> {
public:
    std::deque<CStringW> sqlJobs;

    bool ChooseSqlJob(QWidget*, const QString& title, bool, CStringW& path, NewJobParameters*,
                      const std::function<bool()>&) override
    {
        if (sqlJobs.empty())
            return Unexpected(title);
        path = sqlJobs.front();
        sqlJobs.pop_front();
        return true;
    }
};

class PreOrderSets : public MenuTest, public ::testing::WithParamInterface<storetest::StoreKind> {
protected:
    void SetUp() override
    {
        const bool sql = GetParam().kind == CTheDocument::StoreSql;
        if (sql) {
            if (!sqltest::FindPrivateServer())
                GTEST_SKIP() << sqltest::NoServerMessage();
            m_db = std::make_unique<ProgramJobDatabase>(QStringLiteral("preordersets"));
        }
        ASSERT_NO_FATAL_FAILURE(Start(sql ? kMainlySql : kMainlyJobFiles, m_dialogs));
        Frame().resize(1200, 900);
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
        Press(Qt::Key_unknown);
        if (sql)
            m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Sets"));
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(Document().IsOpen());
        ASSERT_EQ(Document().GetStoreType(), GetParam().kind);
    }
    void TearDown() override
    {
        MenuTest::TearDown();
        m_db.reset();
    }

    // A key pressed in the main window, as the user presses it.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        if (key != Qt::Key_unknown)
            QTest::keyClick(&Frame(), Qt::Key(key), modifiers);
    }
    // Keys typed where the keyboard's focus is.
    void Type(const QString& text)
    {
        for (const QChar c : text) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, c.toLatin1());
        }
    }
    void TypeKey(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        QCoreApplication::processEvents();
    }

    CObjectID AddSubject(const QString& first, const QString& last)
    {
        const CDetailsFields fields = Document().GetItemDetailFields();
        CDetailsValues values;
        values.SetValue(fields.GetByName(QStringLiteral("First")).Id, VariantFromQString(first));
        values.SetValue(fields.GetByName(QStringLiteral("Last")).Id, VariantFromQString(last));
        return Document().AddItemWithValues(CObjectID(), CStringW(), values);
    }

    // The Orders mode by Shift+F4, on the paper orders page by a click on its tab.
    CPreOrdersPage* PaperOrders()
    {
        Press(Qt::Key_F4, Qt::ShiftModifier);
        EXPECT_EQ(Frame().GetCurrentMode(), OrdersMode().number);
        auto* orders = Frame().findChild<COrdersFrame*>();
        if (!orders)
            return nullptr;
        auto* tabs = orders->findChild<QTabBar*>();
        if (!tabs)
            return nullptr;
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(kPaperOrdersTab).center());
        EXPECT_EQ(tabs->currentIndex(), kPaperOrdersTab);
        return orders->findChild<CPreOrdersPage*>();
    }
    // The tree's open label editor, if any.
    static QLineEdit* Editor(CPreOrdersPage& page)
    {
        QCoreApplication::processEvents();
        for (QLineEdit* edit : page.Tree().findChildren<QLineEdit*>()) {
            if (edit->isVisible())
                return edit;
        }
        return nullptr;
    }

    SetDialogs m_dialogs;
    std::unique_ptr<ProgramJobDatabase> m_db;
};

TEST_P(PreOrderSets, ANewSetTakesTheNameTypedAndAPickedSubjectsRowIsSelected)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
    Document().SetItemDetailFields(fields);
    const CObjectID ann = AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));

    CPreOrdersPage* page = PaperOrders();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Document().SupportsOrderSets());
    ASSERT_NO_FATAL_FAILURE(ClickThroughMenus(CPreOrdersPage::CmdNewSet));
    QCoreApplication::processEvents();
    ASSERT_EQ(page->Tree().topLevelItemCount(), 2);
    const CObjectID set = page->CurrentSet();
    ASSERT_FALSE(set.IsEmpty());
    QLineEdit* editor = Editor(*page);
    ASSERT_NE(editor, nullptr) << "the new set's label is being edited";
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the keys go to the label editor";

    editor->selectAll();
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("Retakes")));
    ASSERT_NO_FATAL_FAILURE(TypeKey(Qt::Key_Return));

    EXPECT_EQ(Editor(*page), nullptr) << "Return ends the edit";
    EXPECT_EQ(QString::fromStdU16String(Document().GetOrderSetName(set)), QStringLiteral("Retakes"));
    EXPECT_EQ(page->Tree().topLevelItem(1)->text(0), QStringLiteral("Retakes"));
    EXPECT_EQ(page->CurrentSet(), set);

    // The subject picked by typing part of its name into the tools pane's subject box.
    auto* orders = Frame().findChild<COrdersFrame*>();
    QLineEdit* subjects = orders->Tools().Edit(COrdersToolsDlg::Subjects);
    QTest::mouseClick(subjects, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), subjects);
    subjects->selectAll();
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("arch")));
    ASSERT_NO_FATAL_FAILURE(TypeKey(Qt::Key_Return));
    const int row = page->FindRow({COrderObject::Subject, ann});
    ASSERT_GT(row, 0) << "the picked subject has a row";
    EXPECT_TRUE(page->Grid().IsRowSelected(row));
    EXPECT_EQ(page->GetSelectedObjects(), QList<COrderObject>{COrderObject(COrderObject::Subject, ann)});
    for (const ScriptedPrompts::Asked& asked : m_prompts.asked())
        ADD_FAILURE() << "unexpected message: " << asked.text.toStdString();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, PreOrderSets, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<storetest::StoreKind>& info) {
                             return std::string(info.param.name);
                         });
