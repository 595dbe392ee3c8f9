/*
 * Drives the portal's upload dialog against a test portal that answers from canned replies and
 * keeps a log of the requests it receives. The fixture sets up two seasons, three offers and
 * settings that name offer o1; a test then builds the dialog, calls OnInitDialog itself and works
 * the controls and handlers directly. Edits gather in the dialog's cache while it is open, and
 * accept sends them and updates Settings. The checks look at both ends: what the dialog shows or
 * keeps, and which requests reached the portal in which order.
 */
#include "portal/portaluploaddlg.h"
#include "testportal.h"

#include "controls/gridctrl.h"
#include "controls/picklist.h"
#include "platform/httpclient.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using portal::CPortalUploadDlg;
using portal::PortalOfferState;
using portaltest::PortalAnswer;
using portaltest::TestPortal;

// The content type is the bare "text/xml". The dialog refuses a reply typed "text/xml;
// charset=utf-8", so adding a charset here would stop the dialog from opening in the tests that
// expect it to.
PortalAnswer Xml(const QByteArray& body)
{
    return {200, "OK", "text/xml", body};
}

class UploadDialogTest : public testing::Test {
protected:
    UploadDialogTest() : m_client(2, m_portal.BaseUrl(), QStringLiteral("acct"), QStringLiteral("pw"))
    {
        // The settings leave the season key empty, so the dialog falls back on the season marked
        // is-default, s1.
        m_portal.SetAnswer("GET", "/orvalline/seasons",
                           Xml("<seasons><season key=\"s1\" code=\"2025\" is-default=\"1\">Spring</season>"
                               "<season key=\"s2\" code=\"2024\">Autumn</season></seasons>"));
        m_portal.SetAnswer("GET", "/orvalline/workspaces", Xml("<workspaces/>"));
        // Three ways an offer can appear: o1 is the one the job names, o2 is the portal's default,
        // o3 is inactive. The job's key has to win over is-default for o1 to be shown first.
        m_portal.SetAnswer("GET", "/orvalline/offers?season=s1",
                           Xml("<offers><offer key=\"o1\" code=\"A\">Mine</offer><offer key=\"o2\" code=\"B\" "
                               "is-default=\"1\">Theirs</offer><offer key=\"o3\" code=\"C\" is-active=\"0\">Old</offer>"
                               "</offers>"));
        m_portal.SetAnswer("GET", "/orvalline/offers?season=s2", Xml("<offers/>"));
        // The packages have different quantity breaks, 1, 10 and 25 against 1 and 25. The grid has
        // to merge them into three price columns and leave the second package's cell for 10 empty.
        m_portal.SetAnswer("GET", "/orvalline/offers/o1",
                           Xml("<offer code=\"A\" description=\"Mine\" is-accounts=\"true\"><packages>"
                               "<package key=\"k1\" code=\"P1\" name=\"Pack 1\"><prices><price quantity=\"1\" "
                               "amount=\"5\"/><price quantity=\"10\" amount=\"4.5\"/><price quantity=\"25\" "
                               "amount=\"4\"/></prices></package><package key=\"k2\" code=\"P2\" name=\"Pack 2\">"
                               "<prices><price quantity=\"1\" amount=\"7\"/><price quantity=\"25\" amount=\"6\"/>"
                               "</prices></package></packages></offer>"));
        m_portal.SetAnswer("GET", "/orvalline/offers/o2",
                           Xml("<offer code=\"B\" description=\"Theirs\" is-accounts=\"1\"/>"));
        // The portal makes the copy at once and replies with its key as plain text. The dialog
        // then reads o9 like another offer, which is why that key needs a GET answer too.
        m_portal.SetAnswer("POST", "/orvalline/offers?duplicate=o1", {200, "OK", "text/plain", "o9"});
        m_portal.SetAnswer("GET", "/orvalline/offers/o9",
                           Xml("<offer code=\"A\" description=\"Copy\" is-accounts=\"true\"/>"));
        m_portal.SetAnswer("POST", "/orvalline/offers", {200, "OK", "text/plain", ""});
        m_portal.SetAnswer("DELETE", "/orvalline/offers/o9", {200, "OK", "text/plain", ""});
        m_settings.jobOfferKey = QStringLiteral("o1");
        m_settings.isLive = true;
        m_settings.expiryDate = COleDateTime(2030, 1, 2, 0, 0, 0);
    }

    // Must stay declared above m_client: members are built in declaration order, and the client's
    // constructor takes the portal's BaseUrl.
    TestPortal m_portal;
    CPortalClient m_client;
    portal::CPortalUploadSettings m_settings;
};

TEST_F(UploadDialogTest, OpensOnThePortalsListsAndShowsTheJobsOffer)
{
    CPortalUploadDlg dialog(nullptr, m_settings, m_client);
    ASSERT_TRUE(dialog.OnInitDialog());
    // The exact list also shows that details are read for the selected offer alone: o2 is listed
    // but not fetched while the dialog opens.
    EXPECT_EQ(m_portal.RequestLines(), (QList<QByteArray>{"GET /orvalline/seasons", "GET /orvalline/workspaces",
                                                           "GET /orvalline/offers?season=s1", "GET /orvalline/offers/o1"}));
    // The default season; "[none]" first; the inactive offer left out.
    EXPECT_EQ(dialog.SeasonCombo()->currentText(), QStringLiteral("2025: Spring"));
    EXPECT_EQ(dialog.SeasonCombo()->itemText(0), QStringLiteral("[none]"));
    EXPECT_EQ(dialog.OffersList()->GetCount(), 2);
    EXPECT_EQ(dialog.CurrentKey(), QStringLiteral("o1"));
    EXPECT_EQ(dialog.CodeEdit()->text(), QStringLiteral("A"));
    CGridCtrl& grid = *dialog.PricesGrid();
    // One name column plus the three merged breaks. Row 0 is the heading, so package n of the
    // offer sits in row n + 1.
    EXPECT_EQ(grid.GetColumnCount(), 4);
    EXPECT_EQ(grid.GetItemText(0, 1), QStringLiteral("Base"));
    EXPECT_EQ(grid.GetItemText(0, 2), QStringLiteral("10 or more"));
    EXPECT_EQ(grid.GetItemText(0, 3), QStringLiteral("25 or more"));
    EXPECT_EQ(grid.GetItemText(2, 0), QStringLiteral("P2: Pack 2"));
    EXPECT_TRUE(grid.GetItemValue(2, 2).toString().isEmpty());
    EXPECT_EQ(grid.GetItemValue(1, 2).toDouble(), 4.5);
    EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    testsupport::SaveScreenshot(dialog, QStringLiteral("portal-upload-dialog"));

    // The portal's offer that is not the account's: read only.
    dialog.OffersList()->SetCurSel(1);
    EXPECT_EQ(dialog.CurrentKey(), QStringLiteral("o2"));
    EXPECT_FALSE(dialog.CodeEdit()->isEnabled());
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());

    // A season without offers: nothing to choose, OK off.
    dialog.SeasonCombo()->setCurrentIndex(dialog.SeasonCombo()->findText(QStringLiteral("2024: Autumn")));
    EXPECT_EQ(dialog.OffersList()->GetCount(), 0);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(m_portal.RequestLines().last(), QByteArray("GET /orvalline/offers?season=s2"));
}

TEST_F(UploadDialogTest, EditsCopiesAndDeletesOffersAndSendsThemOnOk)
{
    testsupport::AnsweringPrompt prompt(IDYES);
    CPortalUploadDlg dialog(nullptr, m_settings, m_client);
    ASSERT_TRUE(dialog.OnInitDialog());

    // A new code, then another offer: the list entry follows, the offer is modified.
    dialog.CodeEdit()->setText(QStringLiteral("A&1"));
    // QLineEdit::setText emits textChanged but not textEdited, which is kept for typing by the
    // user, so the signal is raised by hand.
    emit dialog.CodeEdit()->textEdited(QStringLiteral("A&1"));
    // A price cleared and one typed where there was none.
    CGridCtrl& grid = *dialog.PricesGrid();
    // A cell edit is imitated in three steps: store the value, flag the cell as modified, then
    // call the handler the dialog uses for an edited price.
    grid.SetItemValue(1, 2, QVariant());
    grid.SetModified(true, 1, 2);
    dialog.OnPriceEdited(1, 2);
    grid.SetItemValue(2, 2, QStringLiteral("6.5"));
    grid.SetModified(true, 2, 2);
    dialog.OnPriceEdited(2, 2);
    dialog.OffersList()->SetCurSel(1);
    const auto* mine = &dialog.Cache().Entries().at(QStringLiteral("o1"));
    EXPECT_EQ(mine->state, PortalOfferState::Modified);
    // Row 1, column 2 is the first package at quantity 10. Clearing the cell removes that break
    // from the map; it does not store a price of zero.
    EXPECT_EQ(mine->offer.packages[0].prices.count(10), 0u);
    EXPECT_EQ(mine->offer.packages[1].prices.at(10).amount, 6.5);
    EXPECT_EQ(mine->offer.packages[1].prices.at(10).calculation, 1);
    EXPECT_EQ(dialog.OffersList()->item(0)->text(), QStringLiteral("A&1: Mine"));

    // Copy the first offer, then delete the copy.
    dialog.OffersList()->SetCurSel(0);
    dialog.OnCopyOffer();
    EXPECT_EQ(dialog.CurrentKey(), QStringLiteral("o9"));
    EXPECT_EQ(dialog.Cache().Entries().at(QStringLiteral("o9")).state, PortalOfferState::Created);
    // The reply for o9 names no season, so the copy's season comes from the dialog's current
    // selection.
    EXPECT_EQ(dialog.Cache().Entries().at(QStringLiteral("o9")).offer.seasonKey, QStringLiteral("s1"));
    dialog.OnDeleteOffer();
    // Deleting leaves no offer selected instead of moving to a neighbour, so OK stays off until
    // the user picks one.
    EXPECT_TRUE(dialog.CurrentKey().isEmpty());
    EXPECT_EQ(dialog.OffersList()->GetCount(), 2);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    // OK needs a selected offer again. Clearing the log afterwards leaves just the requests that
    // accept makes.
    dialog.OffersList()->SetCurSel(0);
    m_portal.ClearRequests();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The deletion was held back until OK. It must still be sent although o9 was created in this
    // same session, because the copy already exists on the portal.
    EXPECT_EQ(m_portal.RequestLines(), (QList<QByteArray>{"POST /orvalline/offers", "DELETE /orvalline/offers/o9"}));
    const QByteArray sent = m_portal.Requests()[0].body;
    // The ampersand typed into the code has to arrive escaped, or the body would not be
    // well-formed XML.
    EXPECT_TRUE(sent.contains("<Offer key=\"o1\" code=\"A&amp;1\" description=\"Mine\">Mine\n")) << sent.constData();
    EXPECT_TRUE(sent.contains("<Price quantity=\"10\" amount=\"6.5\" calculation=\"1\"/>"));
    EXPECT_EQ(dialog.Settings().jobOfferKey, QStringLiteral("o1"));
    EXPECT_EQ(dialog.Settings().onlineOfferKey, QStringLiteral("o1"));
    EXPECT_EQ(dialog.Settings().seasonKey, QStringLiteral("s1"));
    EXPECT_TRUE(dialog.Settings().workspaceKey.isEmpty());
    // Copying and deleting ask one question apiece, and accept adds none.
    EXPECT_EQ(prompt.texts, (QStringList{QStringLiteral("Are you sure you want to copy the selected offer?"),
                                         QStringLiteral("Are you sure you want to delete the selected offer?")}));
}

TEST_F(UploadDialogTest, RefusesRepliesOfAnotherContentTypeAndEndsWithoutSending)
{
    // Takes the place of the fixture's good answer, so it has to be set before OnInitDialog reads
    // the seasons.
    m_portal.SetAnswer("GET", "/orvalline/seasons", {200, "OK", "text/xml; charset=utf-8", "<seasons/>"});
    testsupport::AnsweringPrompt prompt(IDOK);
    CPortalUploadDlg dialog(nullptr, m_settings, m_client);
    EXPECT_FALSE(dialog.OnInitDialog());
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral(
                                "Error reading from server.\n\nUnexpected 'text/xml; charset=utf-8' response type\n\n"
                                "Check that the address in Options > Portal names the portal and not another "
                                "web server.")});
    // The first refused reply ends the opening: workspaces and offers are not requested.
    EXPECT_EQ(m_portal.RequestLines(), QList<QByteArray>{"GET /orvalline/seasons"});
}

TEST_F(UploadDialogTest, AnExpiryOfNeverIsWrittenBack)
{
    CPortalUploadDlg dialog(nullptr, m_settings, m_client);
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.ExpirySetBox()->setChecked(false);
    EXPECT_EQ(dialog.ExpiryPicker()->text(), QStringLiteral("Never"));
    dialog.accept();
    // "Never" is stored as a date whose status is null, while isLive keeps the value it came in
    // with.
    EXPECT_EQ(dialog.Settings().expiryDate.GetStatus(), COleDateTime::null);
    EXPECT_TRUE(dialog.Settings().isLive);
}

} // namespace
