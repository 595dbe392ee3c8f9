/*
 * Turns offers into XML and back, reads the portal's lists and holds the edited offers until they
 * are sent. An offer read from the portal enters the cache as read-only or unchanged, according to
 * its account flag. An edited working copy comes back through Commit, which compares it with the
 * stored offer and marks the entry only when something differs. Send then walks the entries and
 * lets the state of each decide between a POST, a DELETE and nothing.
 */
#include "portal/offers.h"

#include "foundation/texthelpers.h"
#include "platform/httpclient.h"
#include "portal/portalxml.h"
#include "portal/xmlwriter.h"

namespace portal {

namespace {

// Only the word "true" in any case counts; "1" and an empty text are false.
bool IsTrue(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Keys go into a query or a path, where a raw '&' or '/' would be taken as a separator.
QString Segment(const QString& key)
{
    return PercentEncode(key.toUtf8());
}

} // namespace

// Amounts are compared exactly, without a tolerance, so the smallest change of a price makes the
// package differ.
bool CPortalOfferPackage::operator==(const CPortalOfferPackage& other) const
{
    if (key != other.key || code != other.code || name != other.name || prices.size() != other.prices.size())
        return false;
    // The sizes were found equal above, so b can't run past its end while a is walked. Both maps
    // are sorted by quantity, so equal price lists meet pair by pair.
    auto a = prices.begin();
    auto b = other.prices.begin();
    for (; a != prices.end(); ++a, ++b) {
        if (a->first != b->first || a->second.amount != b->second.amount ||
            a->second.calculation != b->second.calculation)
            return false;
    }
    return true;
}

QString CPortalOffer::GetDisplayText() const
{
    return code + QStringLiteral(": ") + description;
}

// Packages are compared in list order, so the same packages in another order count as a change.
bool CPortalOffer::SameContent(const CPortalOffer& other) const
{
    return code == other.code && description == other.description && seasonKey == other.seasonKey &&
           workspaceKey == other.workspaceKey && packages == other.packages;
}

bool ReadOfferDocument(const QByteArray& bytes, CPortalOffer& offer)
{
    const PortalXmlDocument xml(bytes);
    const XmlNode* root = xml.Root("offer");
    if (!root)
        return false;
    // The reset comes after the root check: with another root the caller's offer stays as it was.
    // From here on nothing of its former content remains, packages included.
    offer = CPortalOffer();
    offer.code = Attribute(root, "code");
    offer.description = Attribute(root, "description");
    offer.seasonKey = Attribute(root, "season");
    offer.workspaceKey = Attribute(root, "workspace");
    offer.isAccounts = IsTrue(Attribute(root, "is-accounts"));
    offer.isInUse = IsTrue(Attribute(root, "is-in-use"));
    // The attribute wins; the element's text is used only when the attribute gives nothing.
    // Package names follow the same rule.
    if (offer.description.isEmpty())
        offer.description = JoinedCharacterData(root);
    for (const XmlNode* node : Children(FirstChild(root, "packages"), "package")) {
        CPortalOfferPackage package;
        package.key = Attribute(node, "key");
        package.code = Attribute(node, "code");
        package.name = Attribute(node, "name");
        if (package.name.isEmpty())
            package.name = JoinedCharacterData(node);
        // A price without a quantity stands for quantity 1. emplace keeps the first price of a
        // quantity, so with two prices that both lack the attribute the second is dropped.
        for (const XmlNode* priceNode : Children(FirstChild(node, "prices"), "price")) {
            const int quantity =
                HasAttribute(priceNode, "quantity") ? int(ReadLeadingInteger(Attribute(priceNode, "quantity"))) : 1;
            CPortalOfferPrice price;
            price.amount = LeadingReal(Attribute(priceNode, "amount"));
            price.calculation =
                HasAttribute(priceNode, "calculation") ? int(ReadLeadingInteger(Attribute(priceNode, "calculation"))) : 1;
            package.prices.emplace(quantity, price);
        }
        offer.packages.append(package);
    }
    return true;
}

// The key is a separate argument because the offer record doesn't hold it; in the cache it is the
// map key. Description and package names are written twice, as attribute and as text, while season
// and workspace are left out when empty. The account and in-use flags are not written.
QByteArray WriteOfferDocument(const QString& key, const CPortalOffer& offer)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    out += "<Offer key=" + QuoteXmlAttribute(key) + " code=" + QuoteXmlAttribute(offer.code);
    if (!offer.seasonKey.isEmpty())
        out += " season=" + QuoteXmlAttribute(offer.seasonKey);
    if (!offer.workspaceKey.isEmpty())
        out += " workspace=" + QuoteXmlAttribute(offer.workspaceKey);
    out += " description=" + QuoteXmlAttribute(offer.description) + '>' + XmlText(offer.description) + '\n';
    out += "\t<Packages>\n";
    for (const CPortalOfferPackage& package : offer.packages) {
        out += "\t\t<Package key=" + QuoteXmlAttribute(package.key) + " code=" + QuoteXmlAttribute(package.code) +
               " name=" + QuoteXmlAttribute(package.name) + '>' + XmlText(package.name) + '\n';
        out += "\t\t\t<Prices>\n";
        for (const auto& price : package.prices) {
            out += "\t\t\t\t<Price quantity=\"" + QByteArray::number(price.first) + "\" amount=\"" +
                   FormatXmlNumber(price.second.amount) + '"';
            if (price.second.calculation != 0)
                out += " calculation=\"" + QByteArray::number(uint(price.second.calculation)) + '"';
            out += "/>\n";
        }
        out += "\t\t\t</Prices>\n";
        out += "\t\t</Package>\n";
    }
    out += "\t</Packages>\n";
    out += "</Offer>\n";
    return out;
}

// Entries are appended, so a caller that wants a fresh list must clear it first. Without the
// attributes an entry is active and not the default; a number of 0 in "is-active" makes it
// inactive.
void ReadPortalList(const QByteArray& bytes, const char* root, const char* element, QList<PortalListEntry>& entries)
{
    const PortalXmlDocument xml(bytes);
    for (const XmlNode* node : Children(xml.Root(root), element)) {
        PortalListEntry entry;
        entry.key = Attribute(node, "key");
        entry.code = Attribute(node, "code");
        entry.isDefault = HasAttribute(node, "is-default") && ReadLeadingInteger(Attribute(node, "is-default")) != 0;
        entry.isActive = !HasAttribute(node, "is-active") || ReadLeadingInteger(Attribute(node, "is-active")) != 0;
        entry.description = JoinedCharacterData(node);
        entries.append(entry);
    }
}

// The '?' is put in front last, so the test for an empty query can decide whether '&' is needed.
// Season "S1" with workspace "W2" gives "?season=S1&workspace=W2"; the workspace alone gives
// "?workspace=W2".
QString OffersQuery(const QString& seasonKey, const QString& workspaceKey)
{
    QString query;
    if (!seasonKey.isEmpty())
        query += QStringLiteral("season=") + Segment(seasonKey);
    if (!workspaceKey.isEmpty()) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QStringLiteral("workspace=") + Segment(workspaceKey);
    }
    return query.isEmpty() ? query : QLatin1Char('?') + query;
}

// The pointer leads into the map itself: changes through it change the cache, and it stays valid
// while other entries are added.
PortalOfferCache::Entry* PortalOfferCache::Find(const QString& key)
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

// Replaces an entry already under the key together with its state, so a change not yet sent would
// be lost.
void PortalOfferCache::AddRead(const QString& key, const CPortalOffer& offer)
{
    m_entries[key] = {offer, offer.isAccounts ? PortalOfferState::Unchanged : PortalOfferState::ReadOnly};
    if (offer.isInUse)
        m_inUse.insert(key);
}

void PortalOfferCache::AddCreated(const QString& key, const CPortalOffer& offer)
{
    m_entries.emplace(key, Entry{offer, PortalOfferState::Created});
}

// An unknown key also gives false.
bool PortalOfferCache::Commit(const QString& key, const CPortalOffer& working)
{
    Entry* entry = Find(key);
    if (!entry || entry->offer.SameContent(working))
        return false;
    entry->offer = working;
    // A created entry keeps its state after an edit. Send treats both states alike, so the edit
    // still goes out.
    if (entry->state != PortalOfferState::Created)
        entry->state = PortalOfferState::Modified;
    return true;
}

void PortalOfferCache::MarkDeleted(const QString& key)
{
    if (Entry* entry = Find(key))
        entry->state = PortalOfferState::Deleted;
}

// Entries go out in key order. If A is modified, B created and C deleted, and the POST of B fails,
// A is already unchanged, B stays created and C has not been tried. Another call therefore skips A
// and starts again with B.
bool PortalOfferCache::Send(CPortalClient& client, QString& errorText,
                            const std::function<void(const CPortalResponse&)>& onDeleteFailed)
{
    for (auto& item : m_entries) {
        Entry& entry = item.second;
        if (entry.state == PortalOfferState::Modified || entry.state == PortalOfferState::Created) {
            const CPortalResponse answer =
                client.Post(QStringLiteral("orvalline/offers"), {"text/xml", WriteOfferDocument(item.first, entry.offer)});
            if (!answer.IsSuccess()) {
                errorText = answer.GetErrorText();
                return false;
            }
            // Set only after a successful answer, so that a failed offer stays marked for the next
            // call.
            entry.state = PortalOfferState::Unchanged;
        } else if (entry.state == PortalOfferState::Deleted) {
            const CPortalResponse answer = client.Delete(QStringLiteral("orvalline/offers/") + Segment(item.first));
            // The callback may be empty; the failure is then passed over and the result is still
            // true.
            if (!answer.IsSuccess() && onDeleteFailed)
                onDeleteFailed(answer);
        }
    }
    return true;
}

} // namespace portal
