// The customer dialog: what it shows, what OK writes back, what passes through and what
// Cancel keeps.

#include "document/ui/customerdlg.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns a record's UTF-16 text into a QString, so a field can be compared with what a widget
// returns.
QString Q(const CStringW& text) { return QString::fromStdU16String(text); }

// Each field gets its own text, so a dialog that mixes up or loses a field can't pass a
// comparison. CustomerID, CustomerKey, Username, CountryCode and Notes have no edit in kLineEdits,
// so they stand for the data the dialog must carry through unchanged.
CCustomerRecord Sample()
{
    CCustomerRecord record;
    record.CustomerID = u"{id}";
    record.CustomerKey = u"key";
    record.Username = u"user";
    record.Lastname = u"Lindqvist";
    record.Firstname = u"Maja";
    // Two lines joined by "\r\n", as the record keeps them, while the edit works with "\n". The
    // tests check the conversion in both directions.
    record.Address = u"Storgatan 1\r\nBox 7";
    record.City = u"Umeå";
    record.State = u"AC";
    record.Postal = u"903 26";
    record.Country = u"Sweden";
    record.CountryCode = u"SE";
    record.Email = u"maja@example.se";
    record.Phone = u"090-12 34";
    record.Notes = u"notes";
    return record;
}

// Every edit by id with the record field it shows.
struct EditField {
    // Doubles as the object name of the edit: written as a decimal string, it is what findChild
    // looks for.
    int id;
    CStringW CCustomerRecord::*field;
};
// The eight single-line edits. Address is left out because it sits in a QPlainTextEdit and needs
// its line ends converted, so each test handles it on its own; together they make the nine texts.
const EditField kLineEdits[] = {
    {CCustomerDlg::IDC_LASTNAME, &CCustomerRecord::Lastname}, {CCustomerDlg::IDC_FIRSTNAME, &CCustomerRecord::Firstname},
    {CCustomerDlg::IDC_EMAIL, &CCustomerRecord::Email},       {CCustomerDlg::IDC_PHONE, &CCustomerRecord::Phone},
    {CCustomerDlg::IDC_CITY, &CCustomerRecord::City},         {CCustomerDlg::IDC_STATE, &CCustomerRecord::State},
    {CCustomerDlg::IDC_POSTAL, &CCustomerRecord::Postal},     {CCustomerDlg::IDC_COUNTRY, &CCustomerRecord::Country},
};

// Saved for a look when QUILLMAR_SCREENSHOT_DIR names a folder (run under a real display).
void Screenshot(QDialog& dialog, const char* name)
{
    const QString dir = qEnvironmentVariable("QUILLMAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    dialog.show();
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but goes on
    // with its next line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    EXPECT_TRUE(dialog.grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png"))));
}

TEST(CustomerDialog, ShowsTheNineTextsUnderTheirIdsAndLabels)
{
    CCustomerDlg dialog(Sample());
    Screenshot(dialog, "customer");
    EXPECT_EQ(dialog.windowTitle(), "Customer");
    const CCustomerRecord record = Sample();
    for (const EditField& e : kLineEdits) {
        auto* edit = dialog.findChild<QLineEdit*>(QString::number(e.id));
        // An ASSERT rather than an EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(edit, nullptr) << e.id;
        EXPECT_EQ(edit->text(), Q(record.*e.field)) << e.id;
    }
    auto* address = dialog.findChild<QPlainTextEdit*>(QStringLiteral("4302"));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->toPlainText(), "Storgatan 1\nBox 7");

    QStringList labels;
    // Each label gives "text->name of its buddy", so one comparison covers the wording, the
    // mnemonic letter, the edit it leads to and the order of the labels. A label without a buddy
    // ends in "->" and fails the match.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text() + "->" + (label->buddy() ? label->buddy()->objectName() : QString());
    EXPECT_EQ(labels, QStringList({"&Last name->4300", "&First name->4299", "&E-mail->4301", "&Phone->4307",
                                   "&Address->4302", "&City->4303", "&State->4304", "&ZIP/Postal Code->4305",
                                   "&Country->4306"}));
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_EQ(dialog.okButton()->objectName(), "1");
    EXPECT_EQ(dialog.cancelButton()->objectName(), "2");
}

TEST(CustomerDialog, SizesAreInDialogUnits)
{
    CCustomerDlg dialog(Sample());
    const QFontMetrics metrics(dialog.font());
    // A horizontal dialog unit is a quarter of the average character width and a vertical one an
    // eighth of the character height. With a width of 6 and a height of 16, 207 by 216 units give
    // 310.5 by 432 pixels; the tolerance of 1 takes up the rounding.
    const double unitX = metrics.averageCharWidth() / 4.0;
    const double unitY = metrics.height() / 8.0;
    EXPECT_NEAR(dialog.width(), 207 * unitX, 1);
    EXPECT_NEAR(dialog.height(), 216 * unitY, 1);
    EXPECT_NEAR(dialog.addressEdit()->width(), 132 * unitX, 1);
    EXPECT_NEAR(dialog.addressEdit()->height(), 27 * unitY, 1);
    EXPECT_NEAR(dialog.edit(CCustomerDlg::IDC_POSTAL)->width(), 66 * unitX, 1);
    // Everything lies inside the dialog.
    for (const QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(dialog.rect().contains(child->geometry())) << child->objectName().toStdString();
}

TEST(CustomerDialog, OkWritesTheNineTextsAndPassesTheOthersThrough)
{
    CCustomerDlg dialog(Sample());
    for (const EditField& e : kLineEdits) {
        // Emptied first, since typed keys are added to the text already there. The id in the new
        // text tells the edits apart.
        dialog.edit(e.id)->clear();
        QTest::keyClicks(dialog.edit(e.id), QStringLiteral("new %1").arg(e.id));
    }
    dialog.addressEdit()->setPlainText(QStringLiteral("line 1\nline 2"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Starts from the sample, so the fields without an edit must come back as they went in.
    CCustomerRecord expected = Sample();
    for (const EditField& e : kLineEdits)
        expected.*e.field = QStringLiteral("new %1").arg(e.id).toStdU16String();
    expected.Address = u"line 1\r\nline 2";
    EXPECT_EQ(dialog.Record(), expected);
}

TEST(CustomerDialog, OkWithoutEditsKeepsTheRecord)
{
    CCustomerDlg dialog(Sample());
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Also proves that the address survives the trip from "\r\n" to "\n" and back.
    EXPECT_EQ(dialog.Record(), Sample());
}

TEST(CustomerDialog, CancelKeepsTheRecordAsGiven)
{
    CCustomerDlg dialog(Sample());
    // Every edit is changed first, so the record can only match if the edits are not copied into
    // it before OK.
    for (const EditField& e : kLineEdits)
        dialog.edit(e.id)->setText(QStringLiteral("changed"));
    dialog.addressEdit()->setPlainText(QStringLiteral("changed"));
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Record(), Sample());
}

TEST(CustomerDialog, EnterInTheAddressAddsALine)
{
    CCustomerDlg dialog(Sample());
    // Shown so that isVisible() below can tell whether Return closed the dialog.
    dialog.show();
    dialog.addressEdit()->setFocus();
    // Without this the new line could land before the existing text instead of after "Box 7".
    dialog.addressEdit()->moveCursor(QTextCursor::End);
    // OK is the default button, so a Return that reached the dialog would accept it. The edit has
    // to use up the key itself.
    QTest::keyClick(dialog.addressEdit(), Qt::Key_Return);
    QTest::keyClicks(dialog.addressEdit(), QStringLiteral("Sweden"));
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.Record().Address, u"Storgatan 1\r\nBox 7\r\nSweden");
}

} // namespace
