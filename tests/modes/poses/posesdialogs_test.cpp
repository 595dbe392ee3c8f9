// The tools bar and the pose sets dialog of the Poses mode: what each control writes into
// the pose settings, and what OK and Cancel of the dialog leave in them.

#include "modes/poses/poses.h"
#include "modes/poses/posesetsdlg.h"
#include "modes/poses/posestoolsdlg.h"
#include "document/core/document.h"
#include "foundation/localehelpers.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace {

// Drives the tools bar and the pose sets dialog with simulated mouse and keyboard input and reads
// the outcome back from CPoses::Get(), the settings object that widgets and tests share. The
// fixture seeds two sets, "A" and "B", makes "B" current and then subscribes a log that keeps the
// type name of each event in order of arrival, so a test can count one type or compare a whole
// sequence. Tests that check events clear the log just before the step they measure.
class EventLog : public EventSink {
public:
    long OnEvent(EventSource*, Event& event) override
    {
        names.push_back(typeid(event).name());
        return 0;
    }
    int Count(const std::type_info& type) const
    {
        return int(std::count(names.begin(), names.end(), std::string(type.name())));
    }
    std::vector<std::string> names;
};

// Builds sets both for seeding the settings and as expected values in comparisons.
PoseSet Set(const char16_t* id, const QString& description, const QStringList& poses)
{
    PoseSet set;
    set.ID = CObjectID(id);
    set.Description = description;
    set.PoseNames = poses;
    return set;
}

class PosesDialogs : public ::testing::Test {
protected:
    // The settings outlive a single test, so they are reset before seeding. The log subscribes
    // last and so holds none of the seeding events.
    PosesDialogs() : m_document(CTheDocument::StoreNone)
    {
        CPoses::Get().ResetToDefaults();
        CPoses::Get().AddSet(Set(u"A", QStringLiteral("Studio"), {"Front", "Side"}));
        CPoses::Get().AddSet(Set(u"B", QStringLiteral("Outdoor"), {"Tree"}));
        // The second set is made current so that a list which merely showed its first row would
        // fail the index check.
        CPoses::Get().SetCurrentSet(CPoses::Get().Sets().at(1));
        CPoses::Get().Subscribe(&m_log);
    }
    // Unsubscribing must come before m_log is destroyed, or the settings would keep a pointer to a
    // dead sink; doing it before the reset also keeps the reset's events out of the log.
    ~PosesDialogs() override
    {
        CPoses::Get().Unsubscribe(&m_log);
        CPoses::Get().ResetToDefaults();
    }

    CTheDocument m_document;
    EventLog m_log;
};

TEST_F(PosesDialogs, TheToolsBarWritesEachControlIntoTheSettings)
{
    // No button stands for 5. It is set before the bar is built, so the test sees whether building
    // the bar writes Off back into the settings.
    CPoses::Get().SetAssign(5);
    CPosesToolsDlg tools(m_document, nullptr);
    tools.show();
    EXPECT_TRUE(tools.AssignButton(0)->isChecked()) << "an unknown mode shows Off";
    EXPECT_EQ(CPoses::Get().Assign(), 5) << "and stays until a button is clicked";
    EXPECT_EQ(tools.SetList().currentIndex(), 1);
    EXPECT_FALSE(tools.SetList().isEnabled());

    QTest::mouseClick(tools.AssignButton(2), Qt::LeftButton);
    EXPECT_EQ(CPoses::Get().Assign(), 2);
    EXPECT_TRUE(tools.NumberEdit().isEnabled());
    m_log.names.clear();
    // Key by key: "0" is not stored and sends no event; the "1" of "12" sends one although the
    // number in use was 1 already; the "2" makes it 12 and sends the second.
    tools.NumberEdit().selectAll();
    QTest::keyClicks(&tools.NumberEdit(), QStringLiteral("0"));
    EXPECT_EQ(CPoses::Get().AssignToNumber(), 1) << "0 changes nothing";
    tools.NumberEdit().selectAll();
    QTest::keyClicks(&tools.NumberEdit(), QStringLiteral("12"));
    EXPECT_EQ(CPoses::Get().AssignToNumber(), 12);
    EXPECT_EQ(m_log.Count(typeid(PosesToNumberChange)), 2) << "one per change of the text: 1, then 12";

    m_log.names.clear();
    QTest::mouseClick(&tools.FindCheck(3), Qt::LeftButton);
    EXPECT_EQ(m_log.Count(typeid(PosesFindReqChange)), 1);
    EXPECT_TRUE(CPoses::Get().FindRequirements().mismatched);
    EXPECT_TRUE(CPoses::Get().FindRequirements().primary);

    QTest::mouseClick(tools.AssignButton(1), Qt::LeftButton);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is emitted by hand.
    tools.SetList().setCurrentIndex(0);
    emit tools.SetList().activated(0);
    EXPECT_EQ(CPoses::Get().CurrentSet(), CObjectID(u"A"));
    testsupport::SaveScreenshot(tools, QStringLiteral("poses-tools"));

    // The open list drops below the box, framed as a list, so it cannot pass for the box.
    tools.show();
    tools.SetList().showPopup();
    // The open list lives in a top-level window, whose geometry is in screen coordinates; the box
    // is mapped to the same coordinates before the two are compared.
    QWidget* popup = tools.SetList().view()->window();
    ASSERT_TRUE(popup->isVisible());
    const QRect box(tools.SetList().mapToGlobal(QPoint(0, 0)), tools.SetList().size());
    // QRect::bottom() is top + height - 1, the last pixel row of the box, so a list starting on
    // that very row still passes.
    EXPECT_GE(popup->geometry().top(), box.bottom()) << "the list does not cover the box";
    testsupport::SaveScreenshot(*popup, QStringLiteral("poses-tools-sets-open"));
    tools.SetList().hidePopup();
}

// What is no whole number above 0 is refused in words when the user leaves the box, which
// shows the number in use again.
TEST_F(PosesDialogs, TheNumberedBoxRefusesWhatIsNoWholeNumberInWords)
{
    testsupport::AnsweringPrompt prompt;
    ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    CPoses::Get().SetAssign(CPoses::AssignNumbered);
    CPoses::Get().SetAssignToNumber(8);
    CPosesToolsDlg tools(m_document, nullptr);
    tools.show();
    // The number is stored while typing, and each case starts from the one before. "12,5" passes
    // through 1 and 12 and stops there at the comma; "abc" and "0" leave that 12; "1.5" stores 1
    // and must not become 15, although the dot is the German grouping mark; "20" ends at 20.
    const struct {
        const char* typed;
        int inUse;
    } cases[] = {{"12,5", 12}, {"abc", 12}, {"0", 12}, {"1.5", 1}, {"20", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt.texts.clear();
        tools.NumberEdit().selectAll();
        QTest::keyClicks(&tools.NumberEdit(), QString::fromLatin1(c.typed));
        QTest::keyClick(&tools.NumberEdit(), Qt::Key_Return);
        EXPECT_EQ(CPoses::Get().AssignToNumber(), c.inUse);
        EXPECT_EQ(tools.NumberEdit().text(), QString::number(c.inUse));
        if (QString::number(c.inUse) == QLatin1String(c.typed)) {
            EXPECT_TRUE(prompt.texts.isEmpty());
            continue;
        }
        // Asserted rather than expected because the next check reads the first text.
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_EQ(prompt.texts[0], QStringLiteral("\"%1\" in \"Numbered 1 to\" is not a whole number of at least 1. "
                                                  "Type a whole number of at least 1.")
                                       .arg(QString::fromLatin1(c.typed)));
    }
}

TEST_F(PosesDialogs, OkWithEveryRowRemovedEmptiesTheSetsAndTheCurrentSet)
{
    // The bar exists before the dialog changes anything, so its emptied list at the end shows that
    // it follows events.
    CPosesToolsDlg tools(m_document, nullptr);
    CPoseSetsDlg dialog(CPoses::Get());
    dialog.show();
    EXPECT_EQ(dialog.SetGrid().rowCount(), 2);
    EXPECT_EQ(dialog.PoseGrid().rowCount(), 0) << "no set is selected at first";
    EXPECT_FALSE(dialog.Button(3485)->isEnabled());
    // Removing from the bottom up keeps the remaining row number valid: after row 1 is gone, row 0
    // is still row 0.
    for (int row : {1, 0}) {
        dialog.SetGrid().setCurrentCell(row, 0);
        QTest::mouseClick(dialog.Button(3485), Qt::LeftButton);
    }
    m_log.names.clear();
    dialog.accept();
    EXPECT_TRUE(CPoses::Get().Sets().isEmpty());
    EXPECT_TRUE(CPoses::Get().CurrentSet().IsEmpty());
    // The order matters here: the change of the current set is announced before the change of the
    // sets.
    const std::vector<std::string> expected = {typeid(PosesCurrentSetChange).name(), typeid(PosesSetsChange).name()};
    EXPECT_EQ(m_log.names, expected);
    EXPECT_EQ(tools.SetList().count(), 0) << "the tools bar follows";
}

TEST_F(PosesDialogs, EditsOfSetsAndPosesReachTheSettingsOnlyOnOk)
{
    {
        CPoseSetsDlg dialog(CPoses::Get());
        dialog.SetGrid().setCurrentCell(0, 0);
        QTest::mouseClick(dialog.Button(3487), Qt::LeftButton); // an empty pose stays
        dialog.reject();
    }
    EXPECT_EQ(CPoses::Get().Sets().at(0).PoseNames, QStringList({"Front", "Side"}));

    CPoseSetsDlg dialog(CPoses::Get());
    dialog.show();
    dialog.SetGrid().setCurrentCell(1, 0);
    // This changes the description alone; the set keeps its id "B", which is how it can stay
    // current after the rename and the move.
    dialog.SetGrid().item(1, 0)->setText(QStringLiteral("Garden"));
    QTest::mouseClick(dialog.Button(3482), Qt::LeftButton); // the set moves up with its poses
    EXPECT_EQ(dialog.SetGrid().currentRow(), 0);
    EXPECT_FALSE(dialog.Button(3482)->isEnabled()) << "the first set cannot move up";
    QTest::mouseClick(dialog.Button(3487), Qt::LeftButton);
    auto* editor = dialog.PoseGrid().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "a new pose is edited at once";
    editor->setText(QStringLiteral("Bench"));
    // The editor for "Bench" is still open at this point. Selecting the other set must first store
    // its text in set "B", or the pose would be lost when the grid changes.
    dialog.SetGrid().setCurrentCell(1, 0);
    QTest::mouseClick(dialog.Button(3487), Qt::LeftButton);
    QTest::mouseClick(dialog.Button(3484), Qt::LeftButton);
    testsupport::SaveScreenshot(dialog, QStringLiteral("poses-pose-sets"));
    dialog.accept();

    const QList<PoseSet>& sets = CPoses::Get().Sets();
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets.at(0), Set(u"B", QStringLiteral("Garden"), {"Tree", "Bench"}));
    EXPECT_EQ(sets.at(1), Set(u"A", QStringLiteral("Studio"), {"Front", "Side", QString()}));
    EXPECT_EQ(sets.at(2).ID.GetLength(), 22) << "a new set gets a GUID id";
    EXPECT_EQ(CPoses::Get().CurrentSet(), CObjectID(u"B")) << "a renamed set stays current";
}

} // namespace
