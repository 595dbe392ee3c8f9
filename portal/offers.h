#pragma once

// The portal's offers as the upload dialog edits them: the offer record, its document in
// both directions, the lists of seasons, workspaces and offers the portal sends, and the
// cache of offers the dialog has shown, with the state of each.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <set>

class CPortalClient;
struct CPortalResponse;

namespace portal {

struct CPortalOfferPrice {
    double amount = 0.0;
    int calculation = 1;
};

struct CPortalOfferPackage {
    QString key;
    QString code;
    QString name;
    std::map<int, CPortalOfferPrice> prices; // by quantity

    bool operator==(const CPortalOfferPackage& other) const;
    bool operator!=(const CPortalOfferPackage& other) const { return !(*this == other); }
};

struct CPortalOffer {
    QString code;
    QString description;
    QString seasonKey;
    QString workspaceKey;
    bool isAccounts = false;
    bool isInUse = false;
    QList<CPortalOfferPackage> packages;

    // code + ": " + description
    QString GetDisplayText() const;
    // isAccounts and isInUse are not compared.
    bool SameContent(const CPortalOffer& other) const;
};

enum class PortalOfferState { ReadOnly = 0, Unchanged = 1, Modified = 2, Created = 3, Deleted = 4 };

// Raises PortalXmlError when the bytes do not parse; an offer without the "offer" root is
// not read (false).
bool ReadOfferDocument(const QByteArray& bytes, CPortalOffer& offer);
QByteArray WriteOfferDocument(const QString& key, const CPortalOffer& offer);

// A season, workspace or offer of the portal's lists.
struct PortalListEntry {
    QString key;
    QString code;
    QString description;
    bool isDefault = false;
    bool isActive = true;

    QString DisplayText() const { return code + QStringLiteral(": ") + description; }
};
// Entries of root/element ("seasons"/"season", "workspaces"/"workspace", "offers"/"offer").
// Raises PortalXmlError with the entries read so far in `entries`.
void ReadPortalList(const QByteArray& bytes, const char* root, const char* element, QList<PortalListEntry>& entries);
// "?season=...&workspace=..." with each key percent-encoded; empty without keys.
QString OffersQuery(const QString& seasonKey, const QString& workspaceKey);

// The offers the dialog has read, copied, changed or deleted, by key.
class PortalOfferCache {
public:
    struct Entry {
        CPortalOffer offer;
        PortalOfferState state;
    };

    bool Contains(const QString& key) const { return m_entries.count(key) != 0; }
    Entry* Find(const QString& key);
    // Read from the portal: editable when it is the account's.
    void AddRead(const QString& key, const CPortalOffer& offer);
    // A copy made on the portal; an entry already there stays.
    void AddCreated(const QString& key, const CPortalOffer& offer);
    bool IsInUse(const QString& key) const { return m_inUse.count(key) != 0; }
    // The working offer back into the cache: false when nothing differs.
    bool Commit(const QString& key, const CPortalOffer& working);
    void MarkDeleted(const QString& key);
    const std::map<QString, Entry>& Entries() const { return m_entries; }

    // Sends what changed: POST of each modified or created offer (a failure stops with false
    // and the error text), DELETE of each deleted one (a failure is reported through
    // onDeleteFailed and the sending goes on).
    bool Send(CPortalClient& client, QString& errorText,
              const std::function<void(const CPortalResponse&)>& onDeleteFailed);

private:
    std::map<QString, Entry> m_entries;
    std::set<QString> m_inUse;
};

} // namespace portal
