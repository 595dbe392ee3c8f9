// Paid marks and payment comments in the Details grid, on a job file and on an SQL job: the
// grid follows a mark or a comment set in any mode, and Ctrl+Num+ and Ctrl+Num- mark the
// selected subjects paid and unpaid when the keys arrive as X11 delivers them.

#include "detailsjob.h"

#include "document/orders/packages.h"
#include "foundation/localehelpers.h"
#include "document/store/orderobject.h"
#include "modes/details/detailscolumns.h"
#include "modes/details/detailsfoldersview.h"
#include "support/x11keypad.h"

#include <QKeyEvent>

using namespace detailstest;

namespace {

class DetailsPayments : public DetailsJobTest {
protected:
    // Ann and Ben, each with a pre-order in the default set, listed under "All".
    void ShowTwoOrderedSubjects()
    {
        CPackages packages;
        packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
        Document().SetPackages(packages);
        m_ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
        m_ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
        for (const CObjectID& subject : {m_ann, m_ben})
            ASSERT_FALSE(Document().AddPreOrderFromCode(Order(subject), u"B", CStringW(), CObjectID()).IsEmpty());
        // The job does not assume payment, so a mark is what makes a subject paid.
        Document().SetPaymentAssumed(false);
        Job().ShowFrame();
        Job().Frame().Tree().Tree().setCurrentItem(Job().Frame().Tree().AllItem());
        QCoreApplication::processEvents();
        ASSERT_GT(Page().ColumnOf(DetailsColumnKeys::CostPaid), 0);
        ASSERT_GT(Page().ColumnOf(DetailsColumnKeys::Comment), 0);
    }

    static COrderObject Order(const CObjectID& subject) { return COrderObject(COrderObject::Subject, subject); }
    CDetailsDataItemsPage& Page() { return Job().Subjects(); }
    QVariant PaidCell(const CObjectID& subject)
    {
        return Page().Grid().GetItemValue(Page().FindRow(subject), Page().ColumnOf(DetailsColumnKeys::CostPaid));
    }
    QString CommentCell(const CObjectID& subject)
    {
        return Page().Grid().GetItemText(Page().FindRow(subject), Page().ColumnOf(DetailsColumnKeys::Comment));
    }

    CObjectID m_ann, m_ben;
};

// The Orders mode marks through the document; the Details grid shows it without reopening.
TEST_P(DetailsPayments, AMarkOrCommentSetInAnotherModeShowsInTheGrid)
{
    ShowTwoOrderedSubjects();
    ASSERT_FALSE(PaidCell(m_ann).toBool());

    Document().SetObjectHasPaid(Order(m_ann), true, CStringW());
    EXPECT_TRUE(PaidCell(m_ann).toBool());
    EXPECT_FALSE(PaidCell(m_ben).toBool()) << "only the marked subject's row changes";

    const CStringW comment = u"cash at the door";
    Document().SetObjectPaymentComment(Order(m_ben), &comment, CStringW());
    EXPECT_EQ(CommentCell(m_ben), QStringLiteral("cash at the door"));

    Document().SetObjectHasPaid(Order(m_ann), false, CStringW());
    EXPECT_FALSE(PaidCell(m_ann).toBool());
}

// The cost of a pre-order shows as money in the user's currency, never as a bare number.
TEST_P(DetailsPayments, TheCostShowsAsMoney)
{
    const struct {
        QLocale locale;
        const char16_t* shown;
    } cases[] = {{QLocale(QLocale::German, QLocale::Germany), u"5,00\u00a0\u20ac"},
                 {QLocale(QLocale::Danish, QLocale::Denmark), u"5,00\u00a0kr."},
                 {QLocale(QLocale::English, QLocale::UnitedStates), u"$5.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        ScopedUserLocale locale(c.locale);
        ShowTwoOrderedSubjects();
        EXPECT_EQ(Page().Grid().GetItemText(Page().FindRow(m_ann), Page().ColumnOf(DetailsColumnKeys::CostPaid)),
                  QString::fromUtf16(c.shown));
        Job().CloseFrame();
    }
}

TEST_P(DetailsPayments, CtrlKeypadPlusAndMinusMarkTheSelectedSubjectsAsX11DeliversThem)
{
    ShowTwoOrderedSubjects();
    CGridCtrl& grid = Page().Grid();
    grid.SelectAll(false);
    grid.SetRowSelected(Page().FindRow(m_ann), true);
    QApplication::setActiveWindow(grid.window());
    grid.setFocus();
    for (const testsupport::X11KeypadPress& press : testsupport::kX11KeypadPresses) {
        SCOPED_TRACE(press.name);
        testsupport::SendX11KeypadPress(&grid, press);
        const bool paid = press.key == Qt::Key_Plus;
        EXPECT_EQ(Document().GetObjectHasPaid(Order(m_ann), CStringW()), paid);
        EXPECT_EQ(PaidCell(m_ann).toBool(), paid);
        EXPECT_FALSE(Document().GetObjectHasPaid(Order(m_ben), CStringW())) << "Ben is not selected";
    }
    // The same keys on the main keyboard mark nothing.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier, 20, 0x2D, 0x04, QStringLiteral("-"));
    Document().SetObjectHasPaid(Order(m_ann), true, CStringW());
    QCoreApplication::sendEvent(&grid, &plain);
    EXPECT_TRUE(Document().GetObjectHasPaid(Order(m_ann), CStringW()));

    Job().CloseFrame();
    Job().Reopen();
    EXPECT_TRUE(Document().GetObjectHasPaid(Order(m_ann), CStringW())) << "the mark is stored";
}

INSTANTIATE_TEST_SUITE_P(Stores, DetailsPayments, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
