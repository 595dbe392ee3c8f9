#pragma once

// The downloads from the online portal into the open job: the online orders with their
// customers and missing backgrounds, and the poses customers chose. Each stores what it
// read, saves the job and only then tells the portal what it took.

#include "document/orders/customer.h"
#include "document/orders/order.h"
#include "document/orders/preorderevents.h"
#include "foundation/event.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class CPortalClient;
class CTheDocument;

namespace portal {

class PortalXmlDocument;

using ::DownloadOrdersBeginEvent;
using ::DownloadOrdersEndEvent;

// A customer of the orders document with the names of the fields it carried.
struct OnlineCustomer {
    CCustomerRecord record;
    std::set<QByteArray> fields;
};

struct OnlineBackground {
    CStringW code;
    CStringW source;
};

struct OnlineOrder {
    COrder order;
    // The order's "backgrounds" table by key; hasBackgrounds when the element was there.
    bool hasBackgrounds = false;
    std::map<CStringW, OnlineBackground> backgrounds;
};

// What reading orders asks of the job.
struct OrderLookups {
    // The stored customer with the key, none when the job has none.
    std::function<std::optional<CCustomerRecord>(const CStringW& key)> customer;
    // Present: package code and name by package key from the job's offer.
    std::function<bool()> hasOffer;
    std::function<CStringW(const CStringW& packageKey)> packageCode;
    std::function<CStringW(const CStringW& packageKey)> packageName;
};

// The online orders document ("ixdorders"). Raises PortalXmlError when it does not parse.
class OnlineOrdersReader {
public:
    explicit OnlineOrdersReader(const QByteArray& bytes);
    ~OnlineOrdersReader();

    bool HasRoot() const;
    QList<OnlineCustomer> Customers() const;
    QList<OnlineOrder> Orders(int portalKind, const OrderLookups& lookups) const;

private:
    std::unique_ptr<PortalXmlDocument> m_xml;
};

// The poses document ("ixdimageposes"): (image key, pose) in document order; hasRoot tells
// whether the document was one.
QList<QPair<QString, QString>> ReadPosesDocument(const QByteArray& bytes, bool* hasRoot = nullptr);

QByteArray WriteOrdersAcknowledgement(const QList<CStringW>& orderKeys);
QByteArray WritePosesAcknowledgement(const QList<QPair<QString, QString>>& poses);

// Commands 35405 and 35424: a job is open and the portal kind is 1, or the job is a job
// file and the portal kind is 2.
bool CanDownloadFromPortal(CTheDocument& document);
// The downloads with the client given (the commands build theirs from the settings).
void DownloadOnlineOrders(CTheDocument& document, CPortalClient& client, int portalKind);
void DownloadOnlinePoses(CTheDocument& document, CPortalClient& client, int portalKind);

// Command 35406, for a job file: the downloaded orders grouped by order into the XML file
// at the path. False when the file cannot be written.
bool CanExportDownloadedOrders(CTheDocument& document);
bool ExportDownloadedOrders(CTheDocument& document, const QString& path);

} // namespace portal
