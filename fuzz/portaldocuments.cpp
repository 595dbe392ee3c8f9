// The documents the online portal sends: the online orders, the poses, an offer, the
// seasons, workspaces and offers lists and the upload's replies. The first byte picks the
// reader, the rest is the document. Any bytes either read or fail with the reader's error.

#include "portal/downloads.h"
#include "portal/offers.h"
#include "portal/portalxml.h"
#include "portal/upload.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    try {
        switch (data[0] % 5) {
        case 0: {
            const portal::OnlineOrdersReader reader(bytes);
            reader.Customers();
            portal::OrderLookups lookups;
            lookups.customer = [](const CStringW&) { return std::optional<CCustomerRecord>(CCustomerRecord()); };
            reader.Orders(1, lookups);
            break;
        }
        case 1: portal::ReadPosesDocument(bytes); break;
        case 2: {
            portal::CPortalOffer offer;
            portal::ReadOfferDocument(bytes, offer);
            break;
        }
        case 3: {
            QList<portal::PortalListEntry> entries;
            portal::ReadPortalList(bytes, "offers", "offer", entries);
            break;
        }
        case 4: {
            const portal::PortalXmlDocument xml(bytes);
            for (const portal::XmlNode* image : portal::Children(xml.Root("images"), "image"))
                portal::ParseXmlDateTime(portal::Attribute(image, "updated"), true);
            portal::ParseXmlDateTime(QString::fromUtf8(bytes), false);
            break;
        }
        }
    } catch (const portal::PortalXmlError&) {
    }
    return 0;
}
