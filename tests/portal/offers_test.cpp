/*
 * Checks the portal's offers at three levels: the XML document of one offer, the query and list of
 * offers, and the cache that tracks edits and sends them. The document and list tests work on byte
 * strings and texts in memory, while the cache test talks to a TestPortal over HTTP. The cache
 * test is one long sequence, so each step depends on the states that the earlier steps left
 * behind. Inserting or reordering a step there changes what Send has to transmit.
 */
#include "portal/offers.h"
#include "portal/portalxml.h"
#include "testportal.h"

#include "platform/httpclient.h"

#include <gtest/gtest.h>

namespace {

using portal::CPortalOffer;
using portal::PortalOfferState;
using portaltest::TestPortal;

// The sample mixes spellings on purpose: flags as TRUE and true, an escaped ampersand, and a
// lower-case packages element. It has no description attribute, so the description has to come
// from the element's text.
const QByteArray kOffer =
    "<Offer code=\"C1\" season=\"s\" is-accounts=\"TRUE\" is-in-use=\"true\">Spring &amp; more"
    "<packages><package key=\"k1\" code=\"P1\">Pack one<prices><price quantity=\"10\" amount=\"2.5\"/>"
    "<price amount=\"1234567.5\" calculation=\"0\"/><price quantity=\"10\" amount=\"9\"/></prices></package>"
    "</packages></Offer>";

TEST(OfferDocumentTest, ReadsTheOfferOfThePortal)
{
    CPortalOffer offer;
    ASSERT_TRUE(portal::ReadOfferDocument(kOffer, offer));
    EXPECT_EQ(offer.code, QStringLiteral("C1"));
    EXPECT_EQ(offer.description, QStringLiteral("Spring & more"));
    EXPECT_EQ(offer.seasonKey, QStringLiteral("s"));
    EXPECT_TRUE(offer.isAccounts);
    EXPECT_TRUE(offer.isInUse);
    // An ASSERT and not an EXPECT, because the next line indexes the first package.
    ASSERT_EQ(offer.packages.size(), 1);
    const auto& package = offer.packages[0];
    EXPECT_EQ(package.name, QStringLiteral("Pack one"));
    // Three price elements give two entries: the quantity 10 occurs twice and the price without a
    // quantity lands under 1.
    ASSERT_EQ(package.prices.size(), 2u);
    // A repeated quantity keeps the first price; a missing quantity is 1.
    EXPECT_EQ(package.prices.at(10).amount, 2.5);
    // This price has no calculation attribute and reads as 1; the price below carries an explicit
    // 0, which must survive.
    EXPECT_EQ(package.prices.at(10).calculation, 1);
    EXPECT_EQ(package.prices.at(1).amount, 1234567.5);
    EXPECT_EQ(package.prices.at(1).calculation, 0);

    // A lower-case root element is accepted and the description may come from its attribute. The
    // value 1 does not count as true for is-accounts, although TRUE in capitals does.
    CPortalOffer readOnly;
    ASSERT_TRUE(portal::ReadOfferDocument("<offer is-accounts=\"1\" description=\"d\"/>", readOnly));
    EXPECT_FALSE(readOnly.isAccounts);
    EXPECT_EQ(readOnly.description, QStringLiteral("d"));
    // Two kinds of failure are kept apart: well-formed XML with another root element returns
    // false, while XML that breaks off in the middle of a tag throws.
    EXPECT_FALSE(portal::ReadOfferDocument("<offers/>", readOnly));
    EXPECT_THROW(portal::ReadOfferDocument("<offer", readOnly), portal::PortalXmlError);
}

TEST(OfferDocumentTest, WritesEveryTextEscapedAndPricesWhole)
{
    CPortalOffer offer;
    // Each text carries a character that would break the XML if it were written raw: a quote in an
    // attribute, an ampersand, the end mark of a CDATA section.
    offer.code = QStringLiteral("C\"1");
    offer.description = QStringLiteral("A&B ]]>");
    offer.workspaceKey = QStringLiteral("w");
    portal::CPortalOfferPackage package;
    package.key = QStringLiteral("k1");
    package.code = QStringLiteral("P<1>");
    package.name = QStringLiteral("One\x01");
    package.prices[1] = {1234567.5, 1};
    package.prices[25] = {0.1, 0};
    offer.packages.append(package);
    // The comparison is byte for byte, so it also fixes the attribute order and the tabs.
    // Description and package name appear twice, as attribute and as text. The amount 1234567.5
    // must not be shortened to an exponent such as 1.23457e+06. The unset season and the false
    // flags leave no attribute.
    EXPECT_EQ(portal::WriteOfferDocument(QStringLiteral("key'1"), offer),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                         "<Offer key=\"key&apos;1\" code=\"C&quot;1\" workspace=\"w\" description=\"A&amp;B ]]&gt;\">"
                         "A&amp;B ]]&gt;\n"
                         "\t<Packages>\n"
                         "\t\t<Package key=\"k1\" code=\"P&lt;1&gt;\" name=\"One\">One\n"
                         "\t\t\t<Prices>\n"
                         "\t\t\t\t<Price quantity=\"1\" amount=\"1234567.5\" calculation=\"1\"/>\n"
                         "\t\t\t\t<Price quantity=\"25\" amount=\"0.1\"/>\n"
                         "\t\t\t</Prices>\n"
                         "\t\t</Package>\n"
                         "\t</Packages>\n"
                         "</Offer>\n"));
    // What is written reads back the same.
    CPortalOffer back;
    // The key is a separate argument and not part of the offer, so a different key does not
    // disturb the comparison below.
    ASSERT_TRUE(portal::ReadOfferDocument(portal::WriteOfferDocument(QStringLiteral("k"), offer), back));
    // The name loses its control character; a calculation of 0 is not written, so it reads
    // back as the default 1.
    offer.packages[0].name = QStringLiteral("One");
    offer.packages[0].prices[25].calculation = 1;
    EXPECT_TRUE(back.SameContent(offer));
}

TEST(OfferListsTest, QueryKeysArePercentEncoded)
{
    // Without keys there is no lone question mark either.
    EXPECT_EQ(portal::OffersQuery(QString(), QString()), QString());
    // An unescaped & or = would start a second parameter. The space becomes %20, the & becomes %26
    // and the = becomes %3d, with lower-case hex digits.
    EXPECT_EQ(portal::OffersQuery(QStringLiteral("s 1&x=2"), QString()), QStringLiteral("?season=s%201%26x%3d2"));
    EXPECT_EQ(portal::OffersQuery(QStringLiteral("s"), QStringLiteral("w/1")), QStringLiteral("?season=s&workspace=w%2f1"));
    EXPECT_EQ(portal::OffersQuery(QString(), QStringLiteral("w")), QStringLiteral("?workspace=w"));
    QList<portal::PortalListEntry> entries;
    portal::ReadPortalList("<offers><offer key=\"a\" code=\"A\" is-active=\"0\">x</offer>"
                           "<offer key=\"b\" code=\"B\" is-default=\"1\">Best<!-- c --> one</offer></offers>",
                           "offers", "offer", entries);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(entries[0].isActive);
    // An entry without an is-active attribute counts as active.
    EXPECT_TRUE(entries[1].isActive);
    EXPECT_TRUE(entries[1].isDefault);
    // The XML comment splits the text in two, so the reader has to join "Best" and " one" before
    // the code is put in front.
    EXPECT_EQ(entries[1].DisplayText(), QStringLiteral("B: Best one"));
}

TEST(OfferCacheTest, EditsCopiesAndDeletesAreSentOnce)
{
    portal::PortalOfferCache cache;
    CPortalOffer mine;
    mine.code = QStringLiteral("M");
    mine.isAccounts = true;
    CPortalOffer theirs;
    theirs.code = QStringLiteral("T");
    cache.AddRead(QStringLiteral("b-mine"), mine);
    cache.AddRead(QStringLiteral("c-theirs"), theirs);
    // The two offers differ in isAccounts, and that decides the state after reading: true gives
    // Unchanged, false gives ReadOnly.
    EXPECT_EQ(cache.Find(QStringLiteral("b-mine"))->state, PortalOfferState::Unchanged);
    EXPECT_EQ(cache.Find(QStringLiteral("c-theirs"))->state, PortalOfferState::ReadOnly);

    // Typing and restoring the text changes nothing.
    EXPECT_FALSE(cache.Commit(QStringLiteral("b-mine"), mine));
    CPortalOffer edited = mine;
    edited.code = QStringLiteral("M2");
    edited.isInUse = true;
    // Commit returns whether the content differs from what the cache holds, and a difference turns
    // Unchanged into Modified.
    EXPECT_TRUE(cache.Commit(QStringLiteral("b-mine"), edited));
    EXPECT_EQ(cache.Find(QStringLiteral("b-mine"))->state, PortalOfferState::Modified);

    cache.AddCreated(QStringLiteral("a-copy"), mine);
    // A created offer stays Created when it is edited, since the portal does not have it yet.
    EXPECT_TRUE(cache.Commit(QStringLiteral("a-copy"), edited));
    EXPECT_EQ(cache.Find(QStringLiteral("a-copy"))->state, PortalOfferState::Created);
    // Adding under a key that is already there is ignored: the code stays M2 and does not become
    // T.
    cache.AddCreated(QStringLiteral("a-copy"), theirs);
    EXPECT_EQ(cache.Find(QStringLiteral("a-copy"))->offer.code, QStringLiteral("M2"));
    cache.MarkDeleted(QStringLiteral("c-theirs"));

    TestPortal portal;
    portal.SetAnswer("POST", "/orvalline/offers", {200, "OK", "text/plain", ""});
    portal.SetAnswer("DELETE", "/orvalline/offers/c-theirs", {500, "No", "text/plain", "in use"});
    CPortalClient client(2, portal.BaseUrl(), QStringLiteral("a"), QStringLiteral("p"));
    QString error;
    QStringList deleteFailures;
    // A failed deletion goes to the callback and Send still returns true. A refused POST, tested
    // further down, makes Send return false.
    ASSERT_TRUE(cache.Send(client, error, [&](const CPortalResponse& r) { deleteFailures << r.GetErrorText(); }));
    // The created and the modified offer go out once each, and the deletion follows them. The copy
    // is sent first although it was added last.
    EXPECT_EQ(portal.RequestLines(), (QList<QByteArray>{"POST /orvalline/offers", "POST /orvalline/offers",
                                                        "DELETE /orvalline/offers/c-theirs"}));
    EXPECT_TRUE(portal.Requests()[0].body.contains("<Offer key=\"a-copy\" code=\"M2\""));
    EXPECT_EQ(portal.Requests()[0].Header("Content-Type"), QByteArray("text/xml"));
    EXPECT_EQ(deleteFailures, QStringList{QStringLiteral("HTTP 500 - No\n\nin use")});
    // Offers that were accepted are Unchanged again, so their edits are not pending any more. The
    // refused deletion keeps its Deleted state.
    EXPECT_EQ(cache.Find(QStringLiteral("a-copy"))->state, PortalOfferState::Unchanged);
    EXPECT_EQ(cache.Find(QStringLiteral("b-mine"))->state, PortalOfferState::Unchanged);
    EXPECT_EQ(cache.Find(QStringLiteral("c-theirs"))->state, PortalOfferState::Deleted);

    // A refused offer stops the sending with the portal's text.
    portal.ClearRequests();
    portal.SetAnswer("POST", "/orvalline/offers", {400, "Bad", "text/plain", "no"});
    // The cache holds the edited content by now, so going back to the first content is a change
    // again and makes the offer Modified.
    cache.Commit(QStringLiteral("b-mine"), mine);
    EXPECT_FALSE(cache.Send(client, error, {}));
    EXPECT_EQ(error, QStringLiteral("HTTP 400 - Bad\n\nno"));
    // The refused edit stays pending and is not lost.
    EXPECT_EQ(cache.Find(QStringLiteral("b-mine"))->state, PortalOfferState::Modified);
}

} // namespace
