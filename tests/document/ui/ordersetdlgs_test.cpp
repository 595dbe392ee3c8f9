// The two "Order set" dialogs on a job file and on an SQL job: the set list in the job's order
// after "[default]", the controls each choice enables, and the choice read back after OK.

#include "document/ui/ordersetdlgs.h"
#include "sqltest/testdatabase.h"
#include "support/jobofstore.h"
#include "support/screenshot.h"
#include "support/shown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using storetest::StoreKind;

// Runs the same tests on a job file and on an SQL job, with a fresh job made in SetUp for each
// test. The tests add sets to the job, open a dialog on it, click its radio buttons and boxes, and
// read back the choice. Both dialogs collect a choice and leave the job's sets as they were, which
// the tests check in the document itself. An SQL run is skipped when no private server is found.
class OrderSetDialogs : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp, and GoogleTest then does not run the test body. TearDown still
        // runs and resets a pointer that was never filled, which does nothing.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<storetest::JobOfStore>(GetParam(), QStringLiteral("ordersets"));
    }
    // The job goes here, after the test body: the dialogs made there hold its document and have
    // been destroyed by then.
    void TearDown() override { m_job.reset(); }
    CTheDocument& Document() { return m_job->Document(); }

    static QStringList Entries(const QComboBox* list)
    {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        return entries;
    }

    std::unique_ptr<storetest::JobOfStore> m_job;
};

TEST_P(OrderSetDialogs, TheSetListKeepsTheJobsOrderAndOkTakesTheCurrentSet)
{
    const CObjectID winter = Document().AddOrderSet(u"Winter");
    const CObjectID autumn = Document().AddOrderSet(u"Autumn");
    QStringList names = {QStringLiteral("[default]")};
    // The expected names are read from the document in its own order. The test so requires the
    // list to follow the job, whatever order the store gives the two sets.
    for (const CObjectID& set : Document().GetOrderSets())
        names << QString::fromStdU16String(Document().GetOrderSetName(set));
    ASSERT_EQ(names.size(), 3);

    COrdersSetDlg dialog(Document(), QStringLiteral("2026-12-15"));
    EXPECT_EQ(dialog.windowTitle(), "Order set");
    EXPECT_EQ(Entries(dialog.setList()), names);
    // The dialog opens with no set chosen, so neither the new name nor the list can be used until
    // a radio button asks for it.
    EXPECT_EQ(dialog.GetChoice(), COrdersSetDlg::NoSet);
    EXPECT_FALSE(dialog.newNameEdit()->isEnabled());
    EXPECT_FALSE(dialog.setList()->isEnabled());

    QTest::mouseClick(dialog.radio(COrdersSetDlg::IDC_EXISTING), Qt::LeftButton);
    EXPECT_TRUE(dialog.setList()->isEnabled());
    EXPECT_FALSE(dialog.newNameEdit()->isEnabled());
    // Position in names equals position in the list, as the two were just compared; entry 0 is
    // "[default]".
    const int autumnEntry = names.indexOf(QStringLiteral("Autumn"));
    dialog.setList()->setCurrentIndex(autumnEntry);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChoice(), COrdersSetDlg::Existing);
    EXPECT_EQ(dialog.GetChosenSetId(), autumn);
    // The first entry shifts the list by one against the job's sets, and a choice read without
    // that shift would give another id than Autumn's.
    EXPECT_NE(dialog.GetChosenSetId(), winter);
}

TEST_P(OrderSetDialogs, NewSetTakesTheGivenNameAndAJobWithoutSetsOffersOnlyTheDefault)
{
    COrdersSetDlg dialog(Document(), QStringLiteral("2026-12-15"));
    EXPECT_EQ(Entries(dialog.setList()), QStringList({"[default]"}));
    QTest::mouseClick(dialog.radio(COrdersSetDlg::IDC_NEW_SET), Qt::LeftButton);
    EXPECT_TRUE(dialog.newNameEdit()->isEnabled());
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.GetChoice(), COrdersSetDlg::NewSet);
    // OK was clicked without typing, so the name handed to the constructor is the name of the new
    // set.
    EXPECT_EQ(dialog.GetNewSetName(), "2026-12-15");
    EXPECT_TRUE(dialog.GetChosenSetId().IsEmpty()) << "the default entry stands for no set";
    EXPECT_TRUE(Document().GetOrderSets().isEmpty()) << "the dialog only collects the choice";
}

TEST_P(OrderSetDialogs, MovingIntoAnExistingSetNeedsTheMoveBox)
{
    const CObjectID spring = Document().AddOrderSet(u"Spring");
    // The second argument fills the name for a new set, the third the text offered for renaming.
    COrdersMoveSetDlg dialog(Document(), QStringLiteral("New set"), QStringLiteral("Spring"));
    QRadioButton* existing = dialog.radio(COrdersMoveSetDlg::IDC_EXISTING);
    EXPECT_FALSE(dialog.moveBox()->isChecked());
    EXPECT_FALSE(existing->isEnabled());
    EXPECT_TRUE(dialog.newNameEdit()->isEnabled());
    EXPECT_FALSE(dialog.renameEdit()->isEnabled());

    QTest::mouseClick(dialog.radio(COrdersMoveSetDlg::IDC_RENAME), Qt::LeftButton);
    EXPECT_FALSE(dialog.newNameEdit()->isEnabled());
    EXPECT_TRUE(dialog.renameEdit()->isEnabled());

    dialog.moveBox()->click();
    EXPECT_TRUE(existing->isEnabled());
    existing->click();
    EXPECT_TRUE(dialog.setList()->isEnabled());
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    // Unticking the box while "into existing" is selected leaves a choice that cannot be carried
    // out, so OK and the list go grey until the box is ticked again.
    dialog.moveBox()->click();
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "into existing without moving cannot be chosen";
    EXPECT_FALSE(dialog.setList()->isEnabled());

    dialog.moveBox()->click();
    // Entry 1 is "Spring", the first set after "[default]".
    dialog.setList()->setCurrentIndex(1);
    // The rename text is read back even though "into existing" is the choice, so a caller has to
    // look at GetChoice() before using it. The set keeps its name "Spring" in the document, as the
    // last check shows.
    dialog.renameEdit()->setText(QStringLiteral("Spring 2"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.GetChoice(), COrdersMoveSetDlg::Existing);
    EXPECT_TRUE(dialog.GetMove());
    EXPECT_EQ(dialog.GetChosenSetId(), spring);
    EXPECT_EQ(dialog.GetRenameText(), "Spring 2");
    EXPECT_EQ(QString::fromStdU16String(Document().GetOrderSetName(spring)), "Spring");
}

TEST_P(OrderSetDialogs, Screenshot)
{
    // With a set in the job the list has more than one entry, and yet both dialogs must open on
    // "[default]".
    Document().AddOrderSet(u"Spring");
    COrdersMoveSetDlg move(Document(), QStringLiteral("New set"), QStringLiteral("Spring"));
    move.show();
    EXPECT_EQ(move.windowTitle(), "Order set");
    testsupport::ExpectTextsFit(move);
    // The texts are compared with their "&" marks, so a changed shortcut letter fails here too.
    testsupport::ExpectShownTexts(move, {QStringLiteral("&Move filtered orders into selected set"), QStringLiteral("Select set"),
                                         QStringLiteral("&create new"), QStringLiteral("&rename to"),
                                         QStringLiteral("into &existing"), QStringLiteral("OK"), QStringLiteral("Cancel"),
                                         QStringLiteral("New set"), QStringLiteral("Spring")});
    // Opened on "create new" with the box unticked: only the new name is open to typing.
    EXPECT_TRUE(move.radio(COrdersMoveSetDlg::IDC_CREATE)->isChecked());
    EXPECT_FALSE(move.moveBox()->isChecked());
    EXPECT_TRUE(move.newNameEdit()->isEnabled());
    EXPECT_FALSE(move.renameEdit()->isEnabled());
    EXPECT_FALSE(move.radio(COrdersMoveSetDlg::IDC_EXISTING)->isEnabled());
    EXPECT_FALSE(move.setList()->isEnabled());
    EXPECT_TRUE(move.okButton()->isEnabled());
    EXPECT_EQ(move.setList()->currentText(), "[default]");
    // The store's name is part of the file name, so the runs on the two kinds of job do not write
    // over each other's picture.
    testsupport::SaveScreenshot(move, QStringLiteral("ordersmoveset-") + QLatin1String(GetParam().name));

    COrdersSetDlg put(Document(), QStringLiteral("2026-12-15"));
    put.show();
    EXPECT_EQ(put.windowTitle(), "Order set");
    testsupport::ExpectTextsFit(put);
    testsupport::ExpectShownTexts(put, {QStringLiteral("Put orders in"), QStringLiteral("&no set"), QStringLiteral("new &set"),
                                        QStringLiteral("&existing set"), QStringLiteral("OK"), QStringLiteral("Cancel"),
                                        QStringLiteral("2026-12-15")});
    EXPECT_TRUE(put.radio(COrdersSetDlg::IDC_NO_SET)->isChecked());
    EXPECT_FALSE(put.newNameEdit()->isEnabled());
    EXPECT_FALSE(put.setList()->isEnabled());
    EXPECT_EQ(put.setList()->currentText(), "[default]");
    testsupport::SaveScreenshot(put, QStringLiteral("ordersset-") + QLatin1String(GetParam().name));
}

// The kind's name ends up in the test names and has to be valid there.
INSTANTIATE_TEST_SUITE_P(Stores, OrderSetDialogs, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
