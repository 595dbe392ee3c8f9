/*
 * Feeds damaged and hostile XML to the portal's document readers and demands one of two outcomes,
 * a normal read or a PortalXmlError with a message. ReadAll puts the same bytes through the
 * readers in turn, and the tests call it with hand-written broken texts, extreme nesting, and
 * random mutations of well-formed seeds.
 */
#include "portal/downloads.h"
#include "portal/offers.h"
#include "portal/portalxml.h"
#include "portal/upload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Every reader of a received document, on bytes: true when they read, false when they
// failed with the readers' error. Anything else escapes and fails the test.
bool ReadAll(const QByteArray& bytes)
{
    try {
        const portal::OnlineOrdersReader reader(bytes);
        reader.Customers();
        portal::OrderLookups lookups;
        // Answers with a blank customer for any key, so reading the orders does not depend on
        // which customers a document names.
        lookups.customer = [](const CStringW&) { return std::optional<CCustomerRecord>(CCustomerRecord()); };
        reader.Orders(2, lookups);
        // The bytes go to each reader whatever their root element is, so a document meant for one
        // reader is also a foreign document for the others.
        portal::ReadPosesDocument(bytes);
        portal::CPortalOffer offer;
        portal::ReadOfferDocument(bytes, offer);
        QList<portal::PortalListEntry> entries;
        portal::ReadPortalList(bytes, "seasons", "season", entries);
        return true;
    } catch (const portal::PortalXmlError& error) {
        EXPECT_GT(std::strlen(error.what()), 0u);
        return false;
    }
}

TEST(ReceivedDocumentsTest, MalformedDocumentsFailWithTheParsersMessage)
{
    const char* broken[] = {"<", "<a", "<a></b", "<a x=\"1>", "<a><!-- </a>", "<ixdorders><orders><order><item",
                            "<?xml?><a/><b"};
    for (const char* text : broken)
        EXPECT_FALSE(ReadAll(QByteArray(text))) << text;
    // What the parser lets through reads as documents without the roots asked for.
    for (const char* text : {"", "\xEF\xBB\xBF", "<a>&bogus;</a>"})
        EXPECT_TRUE(ReadAll(QByteArray(text))) << text;
    // Nested far deeper than any reply: refused before the parser recurses into it.
    QByteArray deep;
    // The attribute value contains "/>", so a depth check that merely looks for that text would
    // take these open tags for closed ones and count no depth.
    for (int i = 0; i < 200000; ++i)
        deep += "<a x='/>'>";
    EXPECT_FALSE(ReadAll(deep));
    try {
        portal::PortalXmlDocument document(deep);
        ADD_FAILURE();
    } catch (const portal::PortalXmlError& error) {
        EXPECT_STREQ(error.what(), "The document is nested too deeply.");
    }
    // Well within the bound: read.
    QByteArray nested;
    for (int i = 0; i < 100; ++i)
        nested += "<a>";
    for (int i = 0; i < 100; ++i)
        nested += "</a>";
    EXPECT_TRUE(ReadAll(nested));
}

TEST(ReceivedDocumentsTest, MutatedDocumentsNeverCrashTheReaders)
{
    const QByteArray seeds[] = {
        "<ixdorders><customers><customer key=\"k\"><address><line>a</line></address><mobilephone>1 2"
        "</mobilephone></customer></customers><orders><order key=\"o\" date=\"2024-01-01T00:00:00Z\">"
        "<charges><charge type=\"tax\" value=\"1e308\"/><charge type=\"products\" value=\"-inf\"/></charges>"
        "<item shoot-subject=\"s\" copies=\"99999999999999999999\" cost=\"nan\"><images><image image=\"i\" "
        "background=\"b\"/></images><products><product/></products><texts><text name=\"n\"/></texts></item>"
        "</order></orders></ixdorders>",
        "<ixdimageposes><pose image=\"i\" pose=\"p\"/></ixdimageposes>",
        "<offer code=\"c\"><packages><package><prices><price quantity=\"-2147483649\" amount=\"0x10\"/>"
        "</prices></package></packages></offer>",
        "<seasons><season key=\"k\" is-default=\"1\">d<![CDATA[x]]></season></seasons>",
    };
    // A fixed seed makes a failure repeatable on the next run.
    std::mt19937 random(20261215);
    int read = 0;
    for (const QByteArray& seed : seeds) {
        // The seeds hold numbers that are out of range or not finite, such as copies of
        // 99999999999999999999. Those must not make the unmodified document fail.
        EXPECT_TRUE(ReadAll(seed));
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = seed;
            const int changes = 1 + int(random() % 4);
            // Removals can empty the document, and the modulo below would then divide by zero.
            for (int i = 0; i < changes && !bytes.isEmpty(); ++i) {
                const int at = int(random() % bytes.size());
                // Overwrites a byte, removes up to 8, or inserts a copy of up to 16 bytes taken
                // from the document itself, which tends to duplicate pieces of markup.
                switch (random() % 3) {
                case 0: bytes[at] = char(random() % 256); break;
                case 1: bytes.remove(at, 1 + int(random() % 8)); break;
                case 2: bytes.insert(at, bytes.mid(int(random() % bytes.size()), 1 + int(random() % 16))); break;
                }
            }
            read += ReadAll(bytes) ? 1 : 0;
        }
    }
    // At least one mutant has to get past the parser, or the loop would have tested nothing but
    // its rejections.
    EXPECT_GT(read, 0);
}

} // namespace
