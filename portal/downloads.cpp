#include "portal/downloads.h"

#include "document/core/document.h"
#include "document/orders/offer.h"
#include "document/orders/orderidentify.h"
#include "document/people/objectssort.h"
#include "document/store/busyindicator.h"
#include "foundation/myexception.h"
#include "foundation/objectidset.h"
#include "foundation/texthelpers.h"
#include "platform/httpclient.h"
#include "platform/prompt.h"
#include "platform/widetext.h"
#include "portal/portalfailure.h"
#include "portal/portalxml.h"
#include "portal/xmlwriter.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include <cmath>

namespace portal {

namespace {

const QString kDownloading = QStringLiteral("Downloading ... please wait.");
const QString kUnreadableOrders = QStringLiteral("Unable to read orders from the server.");
const QString kUnreadablePoses = QStringLiteral("Unable to read poses from the server.");

COleCurrency Money(double value)
{
    CY cy;
    cy.int64 = std::isfinite(value) && std::fabs(value) < 9.2e14 ? std::llround(value * 10000.0) : 0;
    return COleCurrency(cy);
}

// An element name and the text of a record it fills.
template <typename Record>
struct NamedText {
    const char* name;
    CStringW Record::*text;
};

template <typename Record, size_t N>
CStringW* TextNamed(Record& record, const QByteArray& name, const NamedText<Record> (&texts)[N])
{
    for (const NamedText<Record>& entry : texts)
        if (name == entry.name)
            return &(record.*entry.text);
    return nullptr;
}

// The lines of an "address" element joined with LF, and its other parts.
template <typename Record>
bool ReadAddress(const XmlNode* address, Record& record, std::set<QByteArray>* fields)
{
    bool any = false;
    QStringList lines;
    for (const XmlNode* child : ChildElements(address)) {
        const QByteArray name = NodeName(child).toLower();
        if (name.isEmpty())
            continue;
        const CStringW text = AsCString(ElementText(child));
        if (name == "line") {
            lines.append(ElementText(child));
            any = true;
            if (fields)
                fields->insert("address");
            continue;
        }
        static const NamedText<Record> kParts[] = {{"city", &Record::City},
                                                   {"state", &Record::State},
                                                   {"postal", &Record::Postal},
                                                   {"country", &Record::Country},
                                                   {"countrycode", &Record::CountryCode}};
        CStringW* const target = TextNamed(record, name, kParts);
        if (target) {
            *target = text;
            any = true;
            if (fields)
                fields->insert(name);
        }
    }
    if (!lines.isEmpty())
        record.Address = AsCString(lines.join(QLatin1Char('\n')));
    return any;
}

bool KeepsPhone(const QString& entry)
{
    static const QRegularExpression pattern(QStringLiteral("[\\S\\s]+[\\S]+"));
    return pattern.match(entry).hasMatch();
}

QDateTime ReadDateTime(const QString& text)
{
    QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (value.isValid() && value.timeSpec() == Qt::LocalTime)
        value.setTimeSpec(Qt::UTC);
    return value;
}

QDate ReadDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid())
        date = ReadDateTime(trimmed).date();
    return date;
}

COrderComponentImage ReadOrderImage(const XmlNode* node)
{
    COrderComponentImage image;
    image.Sequence = LONG(ReadLeadingInteger(Attribute(node, "sequence")));
    image.ImageKey = AsCString(Attribute(node, "image"));
    image.BackgroundKey = AsCString(Attribute(node, "background"));
    return image;
}

COrderComponent ReadComponent(const XmlNode* node)
{
    COrderComponent component;
    component.ProductKey = AsCString(Attribute(node, "product"));
    component.ProductOptions = AsCString(Attribute(node, "options"));
    component.TemplateCode = AsCString(Attribute(node, "template-code"));
    component.Copies = HasAttribute(node, "copies") ? LONG(ReadLeadingInteger(Attribute(node, "copies"))) : 1;
    component.DigitalDPI = LONG(ReadLeadingInteger(Attribute(node, "digital-dpi")));
    return component;
}

// The item; none when it names nothing and identifies nothing.
std::optional<COrderItem> ReadItem(const XmlNode* node, const CStringW& orderKey, const OrderLookups& lookups)
{
    COrderItem item;
    item.OrderKey = orderKey;
    item.OrderItemKey = AsCString(Attribute(node, "key"));
    const QString subject = Attribute(node, "shoot-subject");
    const QString family = Attribute(node, "shoot-family");
    const QString folder = Attribute(node, "shoot-folder");
    if (!subject.isEmpty()) {
        item.TargetKey = AsCString(subject);
        item.TargetKind = COrderItem::TargetSubject;
    } else if (!family.isEmpty()) {
        item.TargetKey = AsCString(family);
        item.TargetKind = COrderItem::TargetFamily;
    } else if (!folder.isEmpty()) {
        item.TargetKey = AsCString(folder);
        item.TargetKind = COrderItem::TargetFolder;
    }
    item.OfferKey = AsCString(Attribute(node, "offer"));
    item.PackageKey = AsCString(Attribute(node, "package"));
    if (lookups.hasOffer && lookups.hasOffer()) {
        item.PackageCode = lookups.packageCode(item.PackageKey);
        item.PackageName = lookups.packageName(item.PackageKey);
    } else {
        item.PackageCode = AsCString(Attribute(node, "package-code"));
        item.PackageName = AsCString(Attribute(node, "package-name"));
    }
    item.PackageQualifier = AsCString(Attribute(node, "package-qualifier"));
    item.PackageOptions = AsCString(Attribute(node, "package-options"));
    item.Copies = LONG(ReadLeadingInteger(Attribute(node, "copies")));
    item.Cost = Money(LeadingReal(Attribute(node, "cost")));

    const XmlNode* identify = FirstChild(node, "identify");
    if (const XmlNode* contact = FirstChild(identify, "contact")) {
        item.ContactName = AsCString(ElementText(FirstChild(contact, "name")));
        item.ContactPhone = AsCString(ElementText(FirstChild(contact, "phone")));
        item.ContactEmail = AsCString(ElementText(FirstChild(contact, "email")));
        item.ContactNotes = AsCString(ElementText(FirstChild(contact, "notes")));
    }
    auto text = [](const XmlNode* parent, const char* name) { return AsCString(ElementText(FirstChild(parent, name))); };
    if (const XmlNode* s = FirstChild(identify, "subject"))
        item.Identification = std::make_shared<COrderItemIdentifiySubject>(
            text(s, "lastname"), text(s, "firstname"), text(s, "id"), text(s, "folder"), text(s, "extra"));
    if (const XmlNode* f = FirstChild(identify, "family"))
        item.Identification = std::make_shared<COrderItemIdentifiyFamily>(
            text(f, "name"), text(f, "members"), text(f, "id"), text(f, "folder"), text(f, "extra"));
    if (const XmlNode* f = FirstChild(identify, "folder"))
        item.Identification = std::make_shared<COrderItemIdentifiyFolder>(text(f, "name"), text(f, "id"),
                                                                           text(f, "folder"), text(f, "extra"));
    if (item.TargetKey.empty() && !item.Identification)
        return std::nullopt;

    QList<COrderComponentImage> itemImages;
    for (const XmlNode* image : Children(FirstChild(node, "images"), "image"))
        itemImages.append(ReadOrderImage(image));
    for (const XmlNode* componentNode : Children(FirstChild(node, "components"), "component")) {
        COrderComponent component = ReadComponent(componentNode);
        for (const XmlNode* image : Children(FirstChild(componentNode, "images"), "image"))
            component.Images.append(ReadOrderImage(image));
        item.Components.append(component);
    }
    for (const XmlNode* productNode : Children(FirstChild(node, "products"), "product")) {
        COrderComponent component = ReadComponent(productNode);
        component.Images = itemImages;
        item.Components.append(component);
    }
    for (const XmlNode* textNode : Children(FirstChild(node, "texts"), "text"))
        item.Texts.emplace(AsCString(Attribute(textNode, "name")), AsCString(Attribute(textNode, "value")));
    return item;
}

COleCurrency* ChargeField(COrder& order, const QString& type)
{
    static const struct {
        const char* type;
        COleCurrency COrder::*field;
    } kCharges[] = {
        {"products", &COrder::ProductsCost}, {"options", &COrder::OptionsCost},
        {"discount", &COrder::Discount},     {"deductions", &COrder::Deductions},
        {"postage", &COrder::PostageCost},   {"surcharge", &COrder::Surcharge},
        {"tax", &COrder::Tax},               {"tax-included", &COrder::TaxIncluded},
        {"cc-surcharge", &COrder::CcSurcharge},
    };
    const QString t = type.toLower();
    for (const auto& charge : kCharges)
        if (t == QLatin1String(charge.type))
            return &(order.*charge.field);
    return nullptr;
}

OnlineOrder ReadOrder(const XmlNode* node, int portalKind, const OrderLookups& lookups)
{
    OnlineOrder online;
    COrder& order = online.order;
    order.Source = 1;
    order.Existence = portalKind == 2 ? 2 : 0;
    bool hasSiteDate = false;
    for (const auto& attribute : Attributes(node)) {
        if (attribute.first == "key") {
            order.OrderKey = AsCString(attribute.second);
        } else if (attribute.first == "date") {
            order.OrderCreated = ReadDateTime(attribute.second);
        } else if (attribute.first == "date-site") {
            order.OrderDate = ReadDate(attribute.second);
            hasSiteDate = order.OrderDate.isValid();
        } else if (attribute.first == "customer") {
            order.CustomerKey = AsCString(attribute.second);
        } else if (attribute.first == "language") {
            order.Language = AsCString(attribute.second);
        }
    }
    if (!hasSiteDate)
        order.OrderDate = order.OrderCreated.isValid() ? order.OrderCreated.toLocalTime().date() : QDate();

    if (const XmlNode* charges = FirstChild(node, "charges")) {
        COleCurrency* pending = nullptr;
        for (const auto& attribute : Attributes(charges)) {
            if (attribute.first == "currency")
                order.Currency = AsCString(attribute.second);
            else if (attribute.first == "discount")
                order.Discount = Money(LeadingReal(attribute.second));
        }
        for (const XmlNode* charge : Children(charges, "charge")) {
            for (const auto& attribute : Attributes(charge)) {
                if (attribute.first == "type") {
                    pending = ChargeField(order, attribute.second);
                } else if (attribute.first == "value" && pending) {
                    *pending = Money(LeadingReal(attribute.second));
                    pending = nullptr;
                }
            }
        }
    }
    if (const XmlNode* payment = FirstChild(node, "payment")) {
        order.Paid = WORD(ReadLeadingInteger(Attribute(payment, "paid")));
        order.PmtMethod = AsCString(Attribute(payment, "pmt-method"));
        order.PmtReference = AsCString(Attribute(payment, "pmt-reference"));
        order.PmtCcType = AsCString(Attribute(payment, "pmt-cc-type"));
        order.PmtCcNumber = AsCString(Attribute(payment, "pmt-cc-number"));
        order.PmtAmount = Money(LeadingReal(Attribute(payment, "pmt-amount")));
        order.PmtCurrency = AsCString(Attribute(payment, "pmt-currency"));
        order.PmtFailureReason = AsCString(Attribute(payment, "pmt-failure-reason"));
    }
    if (const XmlNode* delivery = FirstChild(node, "delivery")) {
        bool names = false;
        bool other = false;
        for (const XmlNode* child : ChildElements(delivery)) {
            const QByteArray name = NodeName(child).toLower();
            if (name == "lastname") {
                order.Lastname = AsCString(ElementText(child));
                names = true;
            } else if (name == "firstname") {
                order.Firstname = AsCString(ElementText(child));
                names = true;
            } else if (name == "deliveryoptioncode") {
                order.DeliveryOptionCode = AsCString(ElementText(child));
                other = true;
            } else if (name == "address") {
                other = ReadAddress(child, order, nullptr) || other;
            }
        }
        if (!names && other && lookups.customer) {
            if (const std::optional<CCustomerRecord> customer = lookups.customer(order.CustomerKey)) {
                order.Lastname = customer->Lastname;
                order.Firstname = customer->Firstname;
            }
        }
    }
    order.Email = AsCString(ElementText(FirstChild(node, "email")));
    order.Notes = AsCString(ElementText(FirstChild(node, "notes")));
    if (const XmlNode* backgrounds = FirstChild(node, "backgrounds")) {
        online.hasBackgrounds = true;
        for (const XmlNode* background : Children(backgrounds, "background"))
            online.backgrounds.emplace(AsCString(Attribute(background, "key")),
                                       OnlineBackground{AsCString(Attribute(background, "code")), AsCString(Attribute(background, "source"))});
    }
    for (const XmlNode* cost : Children(FirstChild(node, "costs"), "cost"))
        order.Costs.append({AsCString(Attribute(cost, "code")), Money(LeadingReal(Attribute(cost, "amount")))});
    for (const XmlNode* surcharge : Children(FirstChild(node, "surcharges"), "surcharge"))
        order.Surcharges.append({AsCString(Attribute(surcharge, "code")), Money(LeadingReal(Attribute(surcharge, "amount")))});
    for (const XmlNode* taxNode : Children(FirstChild(node, "taxes"), "tax")) {
        COrderTax tax;
        tax.Type = AsCString(Attribute(taxNode, "type"));
        tax.TaxRate = LeadingReal(Attribute(taxNode, "tax-rate"));
        tax.ExTaxAmount = Money(LeadingReal(Attribute(taxNode, "ex-tax-amount")));
        tax.TaxAmount = Money(LeadingReal(Attribute(taxNode, "tax-amount")));
        order.Taxes.append(tax);
    }
    for (const XmlNode* itemNode : Children(node, "item")) {
        if (std::optional<COrderItem> item = ReadItem(itemNode, order.OrderKey, lookups))
            order.Items.append(*item);
    }
    return online;
}

// Poses and orders alike: main window off and the indicator up for the request and the
// reading, both back however the reading ends.
class DownloadScope {
public:
    explicit DownloadScope(const QString& text) : m_busy(BeginBusy(text, 1)) {}
    void End() { m_busy.reset(); }

private:
    std::unique_ptr<CProgress> m_busy;
};

} // namespace

OnlineOrdersReader::OnlineOrdersReader(const QByteArray& bytes) : m_xml(std::make_unique<PortalXmlDocument>(bytes)) {}

OnlineOrdersReader::~OnlineOrdersReader() = default;

bool OnlineOrdersReader::HasRoot() const
{
    return m_xml->Root("ixdorders") != nullptr;
}

QList<OnlineCustomer> OnlineOrdersReader::Customers() const
{
    QList<OnlineCustomer> customers;
    const XmlNode* root = m_xml->Root("ixdorders");
    for (const XmlNode* node : Children(FirstChild(root, "customers"), "customer")) {
        OnlineCustomer customer;
        CCustomerRecord& record = customer.record;
        for (const auto& attribute : Attributes(node)) {
            if (attribute.first == "key") {
                record.CustomerKey = AsCString(attribute.second);
            } else if (attribute.first == "username") {
                record.Username = AsCString(attribute.second);
                customer.fields.insert("username");
            }
        }
        QString contactPhone;
        QString mobilePhone;
        bool phoneRule = false;
        for (const XmlNode* child : ChildElements(node)) {
            const QByteArray name = NodeName(child).toLower();
            const QString text = ElementText(child);
            static const NamedText<CCustomerRecord> kTexts[] = {{"lastname", &CCustomerRecord::Lastname},
                                                                {"firstname", &CCustomerRecord::Firstname},
                                                                {"email", &CCustomerRecord::Email},
                                                                {"phone", &CCustomerRecord::Phone}};
            if (CStringW* const target = TextNamed(record, name, kTexts)) {
                *target = AsCString(text);
                customer.fields.insert(name);
            } else if (name == "contactphone") {
                contactPhone = text, phoneRule = true;
            } else if (name == "mobilephone") {
                mobilePhone = text, phoneRule = true;
            } else if (name == "address") {
                ReadAddress(child, record, &customer.fields);
            }
        }
        if (phoneRule && (!contactPhone.isEmpty() || !mobilePhone.isEmpty())) {
            QStringList phones;
            for (const QString& entry : {mobilePhone, contactPhone}) {
                if (KeepsPhone(entry))
                    phones.append(entry);
            }
            record.Phone = AsCString(phones.join(QLatin1Char('/')));
            customer.fields.insert("phone");
        }
        customers.append(customer);
    }
    return customers;
}

QList<OnlineOrder> OnlineOrdersReader::Orders(int portalKind, const OrderLookups& lookups) const
{
    QList<OnlineOrder> orders;
    const XmlNode* root = m_xml->Root("ixdorders");
    for (const XmlNode* node : Children(FirstChild(root, "orders"), "order"))
        orders.append(ReadOrder(node, portalKind, lookups));
    return orders;
}

QList<QPair<QString, QString>> ReadPosesDocument(const QByteArray& bytes, bool* hasRoot)
{
    const PortalXmlDocument xml(bytes);
    QList<QPair<QString, QString>> poses;
    const XmlNode* root = xml.Root("ixdimageposes");
    if (hasRoot)
        *hasRoot = root != nullptr;
    for (const XmlNode* pose : Children(root, "pose"))
        poses.append({Attribute(pose, "image"), Attribute(pose, "pose")});
    return poses;
}

QByteArray WriteOrdersAcknowledgement(const QList<CStringW>& orderKeys)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><IXDOrders>";
    for (const CStringW& key : orderKeys)
        out += "<Order key=" + QuoteXmlAttribute(AsQString(key)) + "/>";
    out += "</IXDOrders>";
    return out;
}

QByteArray WritePosesAcknowledgement(const QList<QPair<QString, QString>>& poses)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><IXDImagePoses>";
    for (const auto& pose : poses)
        out += "<Pose image=" + QuoteXmlAttribute(pose.first) + " pose=" + QuoteXmlAttribute(pose.second) + "/>";
    out += "</IXDImagePoses>";
    return out;
}

bool CanDownloadFromPortal(CTheDocument& document)
{
    if (!document.HasStore() || !document.IsOpen())
        return false;
    return CTheDocument::GetPortalType() == 1 || document.GetStoreType() == CTheDocument::StoreJobFile;
}

namespace {

OrderLookups DocumentLookups(CTheDocument& document)
{
    OrderLookups lookups;
    lookups.customer = [&document](const CStringW& key) -> std::optional<CCustomerRecord> {
        if (key.empty() || !document.CustomerKeyExists(key))
            return std::nullopt;
        return document.GetCustomer(document.FindCustomerByKey(key));
    };
    lookups.hasOffer = [&document] { return document.GetOffer().Present; };
    lookups.packageCode = [&document](const CStringW& key) { return document.GetPackageCode(key); };
    lookups.packageName = [&document](const CStringW& key) { return document.GetPackageName(key); };
    return lookups;
}

// Only the fields the document carried replace the stored ones: a portal that leaves out
// the phone must not erase the one the studio typed.
void StoreCustomer(CTheDocument& document, const OnlineCustomer& online)
{
    const CCustomerRecord& in = online.record;
    if (!document.CustomerKeyExists(in.CustomerKey)) {
        document.AddCustomer(in, false);
        return;
    }
    const CObjectID id = document.FindCustomerByKey(in.CustomerKey);
    CCustomerRecord record = document.GetCustomer(id);
    const struct {
        const char* field;
        CStringW CCustomerRecord::*member;
    } members[] = {{"username", &CCustomerRecord::Username}, {"lastname", &CCustomerRecord::Lastname},
                   {"firstname", &CCustomerRecord::Firstname}, {"email", &CCustomerRecord::Email},
                   {"phone", &CCustomerRecord::Phone},         {"address", &CCustomerRecord::Address},
                   {"city", &CCustomerRecord::City},           {"state", &CCustomerRecord::State},
                   {"postal", &CCustomerRecord::Postal},       {"country", &CCustomerRecord::Country},
                   {"countrycode", &CCustomerRecord::CountryCode}};
    for (const auto& m : members) {
        if (online.fields.count(m.field))
            record.*m.member = in.*m.member;
    }
    document.SetCustomer(id, record);
}

// Tells the portal what was taken. What it took stays stored whatever happens here, so a
// failure is a warning, also when no answer came.
void Acknowledge(CPortalClient& client, const QString& path, const QByteArray& document)
{
    const QString failed = QStringLiteral("Set processed failed.");
    try {
        const CPortalResponse answer = client.Post(path, {"text/xml", document});
        if (!answer.IsSuccess())
            ShowPortalStatusError(failed, answer, MB_ICONWARNING);
    } catch (const CInternetException& error) {
        AfxMessageBox(failed + QStringLiteral("\n\n") +
                          DescribeTransportFailure(QStringLiteral("Telling the portal what was downloaded"), error),
                      MB_OK | MB_ICONWARNING);
    }
}

// The items of the job's orders that the identification window lists and that are neither
// identified nor voided.
int ItemsLeftToIdentify(CTheDocument& document)
{
    constexpr LONG kIdentified = 1;
    constexpr LONG kVoided = 3;
    int left = 0;
    for (const CStringW& key : document.GetOrders()) {
        for (const COrderItem& item : document.GetOrder(key).Items) {
            if ((item.Identification || item.HasContact()) && item.IdentifyStatus != kIdentified &&
                item.IdentifyStatus != kVoided)
                ++left;
        }
    }
    return left;
}

QString Counted(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// Saves when needed; false when the job still has unsaved changes (save failed or
// cancelled).
bool SaveForAcknowledgement(CTheDocument& document)
{
    if (document.IsModified() && !document.SaveFile())
        return false;
    return !document.IsModified();
}

} // namespace

void DownloadOnlineOrders(CTheDocument& document, CPortalClient& client, int portalKind)
{
    if (!document.HasStore() || !document.IsOpen() ||
        (portalKind == 2 && document.GetStoreType() != CTheDocument::StoreJobFile))
        return;
    const QString prefix = portalKind == 2 ? QStringLiteral("orvalline/orders/") : QStringLiteral("ixd/orders/");
    const QString orderPath = prefix + PercentEncode(AsQString(document.GetJobKey()).toUtf8());
    const QString query = QStringLiteral("%1?processing=1&paid=0,1,3").arg(orderPath) +
                          (portalKind == 2 ? QStringLiteral("&downloaded=0") : QStringLiteral("&processed=0,2"));
    const QString acknowledgement = portalKind == 2 ? QStringLiteral("?setDownloaded") : QStringLiteral("?setProcessed");

    DownloadOrdersBeginEvent begin;
    document.FireEvent(begin);
    QList<CStringW> stored;
    // Backgrounds the orders use that could not be fetched; a lost connection says nothing
    // of its own there.
    std::set<CStringW> missingBackgrounds;
    {
        DownloadScope scope(kDownloading);
        const auto endEvent = [&document] {
            DownloadOrdersEndEvent end;
            document.FireEvent(end);
        };
        CPortalResponse response;
        try {
            response = client.Get(query);
        } catch (...) {
            scope.End();
            endEvent();
            throw;
        }
        if (!response.IsSuccess()) {
            scope.End();
            endEvent();
            ShowPortalStatusError(kUnreadableOrders, response, MB_ICONERROR);
            return;
        }
        std::unique_ptr<OnlineOrdersReader> parsed;
        try {
            parsed = std::make_unique<OnlineOrdersReader>(response.body);
        } catch (const PortalXmlError& error) {
            scope.End();
            endEvent();
            ShowUnreadableAnswer(kUnreadableOrders, response, error);
            return;
        }
        // A web server's page that happens to parse (a maintenance notice) holds no orders;
        // counting it as an empty download would tell the lab it has none.
        if (!IsXmlAnswer(response) || !parsed->HasRoot()) {
            scope.End();
            endEvent();
            AfxMessageBox(kUnreadableOrders + QStringLiteral("\n\n") +
                              DescribeOtherAnswer(response, QStringLiteral("online orders document"),
                                                  QStringLiteral("no orders were downloaded")),
                          MB_OK | MB_ICONERROR);
            return;
        }
        try {
            const OnlineOrdersReader& reader = *parsed;
            for (const OnlineCustomer& customer : reader.Customers())
                StoreCustomer(document, customer);
            CObjectIDsByText jobBackgrounds;
            bool backgroundsRead = false;
            for (OnlineOrder& online : reader.Orders(portalKind, DocumentLookups(document))) {
                if (online.hasBackgrounds && !backgroundsRead) {
                    jobBackgrounds = document.GetBackgroundKeys();
                    backgroundsRead = true;
                }
                std::set<CStringW> handled;
                for (const COrderItem& item : online.order.Items) {
                    for (const COrderComponent& component : item.Components) {
                        for (const COrderComponentImage& image : component.Images) {
                            const CStringW& key = image.BackgroundKey;
                            if (key.empty() || handled.count(key))
                                continue;
                            const auto listed = online.backgrounds.find(key);
                            if (listed == online.backgrounds.end())
                                throw CMyException(E_FAIL, QStringLiteral("Background [%1] missing from downloaded XML")
                                                               .arg(AsQString(key)));
                            if (!backgroundsRead) {
                                jobBackgrounds = document.GetBackgroundKeys();
                                backgroundsRead = true;
                            }
                            if (jobBackgrounds.find(key) == jobBackgrounds.end()) {
                                QByteArray bytes;
                                if (DownloadOrderBackground(client, item.OfferKey, key, bytes))
                                    jobBackgrounds[key] = document.AddBackgroundImage(key, listed->second.code,
                                                                                      listed->second.source, bytes);
                                else
                                    missingBackgrounds.insert(key);
                            }
                            handled.insert(key);
                        }
                    }
                }
                document.AddOrder(online.order);
                stored.append(online.order.OrderKey);
            }
        } catch (...) {
            scope.End();
            endEvent();
            throw;
        }
        scope.End();
        endEvent();
    }
    if (!SaveForAcknowledgement(document))
        return;
    QString completed = QStringLiteral("Download completed: %1 came in; %2 left to identify.")
                            .arg(Counted(stored.size(), "order", "orders"),
                                 Counted(ItemsLeftToIdentify(document), "item is", "items are"));
    if (!missingBackgrounds.empty())
        completed += QStringLiteral("\n\n%1 could not be downloaded; the orders keep their keys.")
                         .arg(Counted(int(missingBackgrounds.size()), "background", "backgrounds"));
    AfxMessageBox(completed, MB_OK | MB_ICONINFORMATION);
    if (!stored.isEmpty())
        Acknowledge(client, orderPath + acknowledgement, WriteOrdersAcknowledgement(stored));
    document.ProcessPendingPreOrders(false);
}

void DownloadOnlinePoses(CTheDocument& document, CPortalClient& client, int portalKind)
{
    if (!document.HasStore() || !document.IsOpen() ||
        (portalKind == 2 && document.GetStoreType() != CTheDocument::StoreJobFile))
        return;
    const QString jobKey = PercentEncode(AsQString(document.GetJobKey()).toUtf8());
    const QString path = (portalKind == 2 ? QStringLiteral("orvalline/poses/") : QStringLiteral("ixd/poses/")) + jobKey;
    const QString acknowledgementPath = portalKind == 2 ? QStringLiteral("orvalline/poses") : QStringLiteral("ixd/poses");
    QList<QPair<QString, QString>> applied;
    {
        DownloadScope scope(kDownloading);
        const CPortalResponse response = client.Get(path + QStringLiteral("?processed=0"));
        if (!response.IsSuccess()) {
            scope.End();
            ShowPortalStatusError(kUnreadablePoses, response, MB_ICONERROR);
            return;
        }
        QList<QPair<QString, QString>> poses;
        bool posesDocument = false;
        try {
            poses = ReadPosesDocument(response.body, &posesDocument);
        } catch (const PortalXmlError& error) {
            scope.End();
            ShowUnreadableAnswer(kUnreadablePoses, response, error);
            return;
        }
        if (!IsXmlAnswer(response) || !posesDocument) {
            scope.End();
            AfxMessageBox(kUnreadablePoses + QStringLiteral("\n\n") +
                              DescribeOtherAnswer(response, QStringLiteral("poses document"),
                                                  QStringLiteral("no poses were downloaded")),
                          MB_OK | MB_ICONERROR);
            return;
        }
        // Every pose is acknowledged, also one of an image the job lacks: the portal would
        // otherwise send it again on every download.
        for (const auto& pose : poses) {
            const CObjectID image = document.FindImageByKey(AsCString(pose.first));
            if (!image.IsEmpty())
                document.SetImagePose(image, AsCString(pose.second));
            applied.append(pose);
        }
    }
    if (!SaveForAcknowledgement(document))
        return;
    AfxMessageBox(QStringLiteral("Download completed"), MB_OK | MB_ICONINFORMATION);
    if (applied.isEmpty())
        return;
    Acknowledge(client, acknowledgementPath + QStringLiteral("?setProcessed"), WritePosesAcknowledgement(applied));
}

bool CanExportDownloadedOrders(CTheDocument& document)
{
    return document.HasStore() && document.IsOpen() && document.GetStoreType() == CTheDocument::StoreJobFile;
}

bool ExportDownloadedOrders(CTheDocument& document, const QString& path)
{
    struct Entry {
        CObjectID subject;
        CStringW package;
        LONG copies;
    };
    std::map<CStringW, QList<Entry>> byOrder;
    std::map<CStringW, COrder> orders;
    for (const CStringW& key : document.GetOrders())
        orders.emplace(key, document.GetOrder(key));
    const QList<CObjectID> subjects = document.SortItems(CObjectIDSet(document.GetItems()), CItemsSort(), nullptr);
    for (const CObjectID& subject : subjects) {
        const CStringW subjectKey = document.GetItemKey(subject);
        if (subjectKey.empty())
            continue;
        for (const auto& entry : orders) {
            for (const COrderItem& item : entry.second.Items) {
                if (item.TargetKind == COrderItem::TargetSubject && item.TargetKey == subjectKey)
                    byOrder[entry.first].append({subject, item.PackageCode.empty() ? item.PackageName : item.PackageCode,
                                                 item.Copies});
            }
        }
    }
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
    out += "<JobOrders job=" + QuoteXmlAttribute(AsQString(document.GetJobName())) + ">\r\n";
    for (const auto& group : byOrder) {
        const COrder& order = orders[group.first];
        const double total = (double(order.ProductsCost.m_cur.int64) + double(order.OptionsCost.m_cur.int64) -
                              double(order.Discount.m_cur.int64) - double(order.Deductions.m_cur.int64) +
                              double(order.PostageCost.m_cur.int64) + double(order.Tax.m_cur.int64) +
                              double(order.CcSurcharge.m_cur.int64)) /
                             10000.0;
        const QString date = order.OrderDate.isValid()
                                 ? QLocale::system().toString(order.OrderDate, QLocale::ShortFormat)
                                 : QString();
        out += "\t<Order key=" + QuoteXmlAttribute(AsQString(group.first)) + " date=" + QuoteXmlAttribute(date) +
               " cost=\"" + QByteArray::number(total, 'f', 2) + "\">\r\n";
        CCustomerRecord customer;
        if (!order.CustomerKey.empty() && document.CustomerKeyExists(order.CustomerKey))
            customer = document.GetCustomer(document.FindCustomerByKey(order.CustomerKey));
        out += "\t\t<Customer key=" + QuoteXmlAttribute(AsQString(customer.CustomerKey)) +
               " username=" + QuoteXmlAttribute(AsQString(customer.Username)) +
               " name=" + QuoteXmlAttribute(AsQString(customer.Lastname) + QStringLiteral(", ") + AsQString(customer.Firstname)) +
               "/>\r\n";
        for (const Entry& entry : group.second) {
            QByteArray label = XmlText(AsQString(document.GetItemDisplayName(entry.subject)));
            while (label.contains("--"))
                label.replace("--", "-");
            out += "\t\t<!-- Subject: " + label + " -->\r\n";
            out += "\t\t<Item subject=" + QuoteXmlAttribute(AsQString(document.GetItemKey(entry.subject))) +
                   " package=" + QuoteXmlAttribute(AsQString(entry.package)) + " copies=\"" +
                   QByteArray::number(quint32(entry.copies)) + "\"/>\r\n";
        }
        out += "\t</Order>\r\n";
    }
    out += "</JobOrders>\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return false;
    return file.commit();
}

} // namespace portal
