// The barcode filter on the application, fed key presses with QTest into a focused line edit:
// complete scans fire the event of their letter and never reach the edit; everything else
// reaches it in its order, at once or when the pause runs out.

#include "app/barcodeinput.h"
#include "document/store/barcodeevents.h"

#include "support/printers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// "Subject:12345" for a BCSubjectEvent with the text 12345.
std::string Describe(const Event& event)
{
    // The first type that matches gives the label, and the event's text follows the colon: a
    // BCKeyEvent with the text 7 becomes "Key:7", a BCCustomerEvent with the text 11
    // "Customer:11".
    static const std::vector<std::pair<const char*, bool (*)(const Event&)>> kinds = {
        {"Subject", &IsEvent<BCSubjectEvent>}, {"Image", &IsEvent<BCImageEvent>},
        {"Order", &IsEvent<BCOrderEvent>},     {"Retouch", &IsEvent<BCRetouchEvent>},
        {"Details", &IsEvent<BCDetailsEvent>}, {"Pose", &IsEvent<BCPoseEvent>},
        {"Command", &IsEvent<BCCommandEvent>}, {"Ticket", &IsEvent<BCTicketEvent>},
        {"Key", &IsEvent<BCKeyEvent>},         {"Height", &IsEvent<BCHeightEvent>},
        {"Customer", &IsEvent<BCCustomerEvent>},
    };
    for (const auto& kind : kinds)
        if (kind.second(event))
            return kind.first + (':' + QString::fromStdU16String(static_cast<const BCEvent&>(event).text).toStdString());
    // An event of no listed type is still recorded, so it spoils the comparison of the fired list
    // instead of passing unnoticed.
    return "other";
}

// Turns each event into its description while it is being delivered, so the tests compare plain
// strings in firing order and keep no reference to an event that is gone.
class ScanRecorder : public EventSink {
public:
    long OnEvent(EventSource*, Event& event) override
    {
        fired.push_back(Describe(event));
        // A key event also carries an answer field, which must still be 0 when the event arrives
        // here.
        if (const auto* key = EventCast<BCKeyEvent>(event)) {
            EXPECT_EQ(key->answer, 0);
        }
        return 0;
    }
    std::vector<std::string> fired;
};

// The key presses that reached the edit, as Qt key codes.
class DeliveredKeys : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        // False lets the key go on to the edit, so recording leaves the edit's text as it would be
        // without the recorder.
        return false;
    }
    std::vector<int> keys;
};

// The filter sits on the application, the key recorder on the edit. Qt asks the application's
// filters first, so the recorder sees just the keys the barcode filter let through or gave back.
class BarcodeInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(&m_edit);
        m_window.show();
        m_window.activateWindow();
        // The focus check below needs an active window, so a platform that does not activate it
        // stops the test here rather than in a confusing comparison later.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_edit.setFocus();
        ASSERT_EQ(QApplication::focusWidget(), &m_edit);
        m_source.Subscribe(&m_scans);
        m_edit.installEventFilter(&m_delivered);
        // Installed last, when window, focus and both recorders stand, so the filter meets nothing
        // but the keys of the test.
        qApp->installEventFilter(&m_filter);
    }
    // The application object lives on for the next test, so the filter comes off before the
    // fixture's members are destroyed.
    void TearDown() override { qApp->removeEventFilter(&m_filter); }

    // Types the characters into the edit; "\n" is the Enter key.
    void Type(const QString& keys)
    {
        // Each character is sent by itself, because the line break has to become a press of
        // Return, the key that ends a code, while the rest are typed as text.
        for (const QChar c : keys) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(&m_edit, Qt::Key_Return);
            else
                QTest::keyClicks(&m_edit, QString(c));
        }
    }
    // The 150 ms pause running out.
    void Pause() { ASSERT_TRUE(QMetaObject::invokeMethod(&m_filter, "timeout")); }

    QWidget m_window;
    // The layout makes the edit a child of the window. Declared after the window, it is destroyed
    // first and leaves its parent, so the window does not try to delete a member.
    QLineEdit m_edit;
    EventSource m_source;
    ScanRecorder m_scans;
    DeliveredKeys m_delivered;
    // Takes m_source when it is constructed, so it has to stay declared after it.
    BarcodeEventFilter m_filter{m_source};
};

// One row of the table: the keys typed, then the two results that must both hold, the events fired
// and the text left in the edit.
struct TypingCase {
    const char* what;
    QString keys;
    bool pause; // the pause runs out after the keys
    std::vector<std::string> fired;
    QString edited;
};

class BarcodeTyping : public BarcodeInput, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(BarcodeTyping, FiresCompleteScansAndGivesBackEverythingElseInOrder)
{
    const TypingCase& c = GetParam();
    Type(c.keys);
    // Without the pause the results must already stand when the last key is typed, which tells "at
    // once" from "after the pause".
    if (c.pause)
        Pause();
    EXPECT_EQ(m_scans.fired, c.fired);
    EXPECT_EQ(m_edit.text(), c.edited);
}

// A code ends at Enter or at the next prefix: "/%S12345/%I678\n" fires Subject:12345 when "/%"
// starts again, then Image:678 at Enter. A slash with no "%" behind it is code text, so "/%O1/2\n"
// gives Order:1/2. A letter without an event, as in "/%X", gives all three characters back with no
// pause.
const TypingCase kTypingCases[] = {
    {"SlashThenAnotherKeyArriveTogether", "/x", false, {}, "/x"},
    {"SlashAloneArrivesAfterThePause", "/", true, {}, "/"},
    {"PrefixAloneArrivesAfterThePause", "/%", true, {}, "/%"},
    {"ScanFiresItsSubject", "/%S12345\n", false, {"Subject:12345"}, ""},
    {"LowerCaseLetterFiresTheSame", "/%s12345\n", false, {"Subject:12345"}, ""},
    {"PrefixInsideACodeStartsTheNext", "/%S12345/%I678\n", false, {"Subject:12345", "Image:678"}, ""},
    {"EmptyCode", "/%S\n", false, {"Subject:"}, ""},
    {"UnknownLetterGivesThePrefixBack", "/%X", false, {}, "/%X"},
    {"BrokenOffCodeArrivesWhole", "/%S123", true, {}, "/%S123"},
    {"EnterOutsideACodeGivesThePrefixBack", "/\n", false, {}, "/"},
    {"TypingAroundAScan", "ab/%K7\ncd", false, {"Key:7"}, "abcd"},
    {"SlashesInsideTheCodeText", "/%O1/2\n", false, {"Order:1/2"}, ""},
    {"EveryCodeLetterHasItsEvent", "/%S1/%I2/%O3/%R4/%D5/%P6/%C7/%T8/%K9/%H10/%.11\n", false,
     {"Subject:1", "Image:2", "Order:3", "Retouch:4", "Details:5", "Pose:6", "Command:7", "Ticket:8", "Key:9",
      "Height:10", "Customer:11"},
     ""},
};

// googletest builds the test names from the what field, so each has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BarcodeTyping, ::testing::ValuesIn(kTypingCases),
                         testsupport::CaseNameFromField(&TypingCase::what));

TEST_F(BarcodeInput, ShiftPressedAmongTheKeysIsGivenBackInItsPlace)
{
    QTest::keyClicks(&m_edit, QStringLiteral("/"));
    QTest::keyPress(&m_edit, Qt::Key_Shift);
    QTest::keyClicks(&m_edit, QStringLiteral("%S"));
    QTest::keyRelease(&m_edit, Qt::Key_Shift);
    QTest::keyClicks(&m_edit, QStringLiteral("1"));
    // All five presses are still held back here, the Shift among them, since the keys so far could
    // be the start of a scan.
    EXPECT_TRUE(m_delivered.keys.empty());
    Pause();
    // Shift must come back between the slash and the percent sign, where it was pressed, and not
    // ahead of or behind the characters.
    const std::vector<int> expected = {Qt::Key_Slash, Qt::Key_Shift, Qt::Key_Percent, Qt::Key_S, Qt::Key_1};
    EXPECT_EQ(m_delivered.keys, expected);
    EXPECT_EQ(m_edit.text(), "/%S1");
    EXPECT_TRUE(m_scans.fired.empty());
}

TEST_F(BarcodeInput, ShiftPressedInsideAScanIsUsedUpWithIt)
{
    QTest::keyClicks(&m_edit, QStringLiteral("/"));
    QTest::keyPress(&m_edit, Qt::Key_Shift);
    QTest::keyClicks(&m_edit, QStringLiteral("%"));
    QTest::keyPress(&m_edit, Qt::Key_Shift);
    QTest::keyClicks(&m_edit, QStringLiteral("S4"));
    QTest::keyClick(&m_edit, Qt::Key_Return);
    // Nothing may be left waiting after a complete scan. A Shift that was kept would reach the
    // edit now and show in the delivered keys.
    Pause();
    EXPECT_EQ(m_scans.fired, std::vector<std::string>{"Subject:4"});
    EXPECT_TRUE(m_delivered.keys.empty());
    EXPECT_EQ(m_edit.text(), "");
}

TEST_F(BarcodeInput, ThePauseRunsOutOnItsOwn)
{
    Type(QStringLiteral("/%S12"));
    EXPECT_EQ(m_edit.text(), "");
    // Here the filter's own timer has to fire. The limit of 2000 ms leaves a slow machine ample
    // room over the 150 ms pause.
    QTRY_COMPARE_WITH_TIMEOUT(m_edit.text(), QStringLiteral("/%S12"), 2000);
    EXPECT_TRUE(m_scans.fired.empty());
}

TEST_F(BarcodeInput, KeysOfThePlatformReachTheWindowAndAreLookedAtOnce)
{
    // A key given to the QWindow passes the application's filters once for the window and again
    // for the focused widget. The filter has to count it as one press, or the edit would show more
    // than "//".
    QWindow* window = m_window.windowHandle();
    ASSERT_NE(window, nullptr);
    // The second "/" breaks the first off and goes on itself, at once.
    QTest::keyClick(window, '/');
    QTest::keyClick(window, '/');
    EXPECT_EQ(m_edit.text(), "//");
    // A whole scan by the same road: Height:5 fires once and the two slashes typed before stay
    // alone in the edit.
    for (const char* c = "/%H5"; *c; ++c)
        QTest::keyClick(window, *c);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(m_edit.text(), "//");
    EXPECT_EQ(m_scans.fired, std::vector<std::string>{"Height:5"});
}

} // namespace
