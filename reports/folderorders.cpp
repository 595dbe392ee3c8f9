/*
 * Builds a report that lists order items or pre-ordered subjects under folder headings, with the
 * data source deciding which of two generators is made. Both collect and sort their data in the
 * constructor, so the later calls only walk finished lists. The walk runs NextGroup,
 * GetGroupHeading, then NextRow and GetRow in turn until the group ends. The heading call sets up
 * what NextRow tests, and GetRow moves the row position on, so the order of these calls matters.
 * The order items sit in one flat list cut into groups by a key, while the pre-orders keep a
 * separate subject list for each folder.
 */
#include "reports/folderorders.h"

#include "document/core/document.h"
#include "document/orders/customer.h"
#include "document/orders/order.h"
#include "document/orders/ordertextssql.h"
#include "foundation/collation.h"
#include "platform/widetext.h"
#include "reports/reportsettings.h"
#include "reports/tablereports.h"

#include <algorithm>
#include <map>
#include <vector>

namespace reports {

namespace {

const QString kCheckedDelivered = QStringLiteral("Checked & Delivered Report");
const QString kFolderOrders = QStringLiteral("Folder Orders Report");
const QString kRepeat = QStringLiteral("..");

QString IdentificationText(const COrderItem& item)
{
    // An item without an identification gives an empty text, so it sorts ahead of the unidentified
    // items that have one.
    return item.Identification ? AsQString(item.Identification->GetDisplayText()) : QString();
}

// One order item with all that sorting and printing need. The group key decides where a group
// ends, while the folder is kept beside it to fetch the heading text. The item and customer are
// held by value because the order they come from is local to the gathering loop.
struct FolderOrderRow {
    QString groupKey;
    CObjectID folder;
    COrderObject object;
    CStringW orderKey;
    int itemIndex = 0;
    COrderItem item;
    CCustomerRecord customer;
};

// The order of the rows: by folder text (folder ids apart when folders are named by name),
// placed items before unidentified ones, subjects before families, then by name and the
// packages' order.
class FolderOrderRowLess {
public:
    FolderOrderRowLess(CTheDocument& document, const QString& folderField) : m_document(document), m_folderField(folderField) {}

    bool operator()(const FolderOrderRow& a, const FolderOrderRow& b) const
    {
        // Different folders with the same text are told apart only when no folder field is set.
        // With a field set, two folders that both read "Bell" fall through to the object
        // comparison, so their rows mix into one sorted block. That fits Gather, which gives both
        // the same group key, "Bell"; splitting them here would sort one group as two separate
        // runs.
        if (a.folder != b.folder) {
            const QString ta = FolderText(a.folder);
            const QString tb = FolderText(b.folder);
            if (ta != tb)
                return ta < tb;
            if (m_folderField.isEmpty())
                return a.folder < b.folder;
        }
        // All unidentified items share a single object value, so the object comparison can't
        // separate them. They are ordered by identification text and then by item key instead.
        const bool aUnidentified = a.object == UnidentifiedObject();
        const bool bUnidentified = b.object == UnidentifiedObject();
        if (aUnidentified != bUnidentified)
            return !aUnidentified;
        if (a.object.kind != b.object.kind)
            return a.object.kind < b.object.kind;
        if (aUnidentified) {
            const QString na = IdentificationText(a.item);
            const QString nb = IdentificationText(b.item);
            if (na != nb)
                return na < nb;
            if (a.item.OrderItemKey != b.item.OrderItemKey)
                return a.item.OrderItemKey < b.item.OrderItemKey;
        } else if (a.object != b.object) {
            const QString sa = SortName(a.object);
            const QString sb = SortName(b.object);
            if (sa != sb)
                return sa < sb;
            // Two objects with the same sort name are separated by key. Without this, the rows of
            // two namesakes could alternate, and GetRow, which shortens a name only when the row
            // before has the same object, would print the full names over and over.
            return a.object.key < b.object.key;
        }
        const int qa = Sequence(a.item.PackageKey);
        const int qb = Sequence(b.item.PackageKey);
        if (qa != qb)
            return qa < qb;
        if (a.orderKey != b.orderKey)
            return a.orderKey < b.orderKey;
        // The position within the order is the last tie-break, so equal packages of one order keep
        // the sequence in which they were entered there.
        return a.itemIndex < b.itemIndex;
    }

private:
    // Sorting asks for the same texts again and again.
    const QString& FolderText(const CObjectID& folder) const
    {
        // The caches are mutable because the comparison operator is const. A text is fetched on
        // first use and then read from the map, so the document must not change while a sort is
        // running.
        auto found = m_folderTexts.find(folder);
        if (found == m_folderTexts.end())
            found = m_folderTexts.emplace(folder, GetReportFolderText(m_document, m_folderField, folder)).first;
        return found->second;
    }
    const QString& SortName(const COrderObject& object) const
    {
        auto found = m_sortNames.find(object);
        if (found == m_sortNames.end())
            found = m_sortNames.emplace(object, GetReportObjectSortName(m_document, object)).first;
        return found->second;
    }
    int Sequence(const CStringW& package) const
    {
        auto found = m_sequences.find(package);
        if (found == m_sequences.end())
            found = m_sequences.emplace(package, m_document.GetPackageSequence(package)).first;
        return found->second;
    }

    CTheDocument& m_document;
    QString m_folderField;
    mutable std::map<CObjectID, QString> m_folderTexts;
    mutable std::map<COrderObject, QString> m_sortNames;
    mutable std::map<CStringW, int> m_sequences;
};

// An SQL job: the items of the job's orders.
class CReportOrders : public CReportGenerator {
public:
    CReportOrders(CTheDocument& document, int kind, const QString& folderField)
        : CReportGenerator(true, GetReportSettings().GetPageBreak(kind), false, false)
        , m_document(document)
        , m_kind(kind)
        , m_folderField(folderField)
    {
        // The columns added here must match, in number and order, the values GetRow fills in.
        // Copies exists for one kind only and shifts all later columns by one: Options is the
        // fourth column for checked & delivered and the third for folder orders.
        SetTitle(ReportDocumentName(document, kind == KindCheckedDelivered ? kCheckedDelivered : kFolderOrders));
        SetNote(GetReportSettings().GetExtraText(kind));
        AddColumn(QStringLiteral("Name"), 5, VT_BSTR);
        AddColumn(QStringLiteral("Package"), 5, VT_BSTR);
        if (kind == KindCheckedDelivered)
            AddColumn(QStringLiteral("Copies"), 1, VT_I4);
        AddColumn(QStringLiteral("Options"), 3, VT_BSTR);
        AddColumn(QStringLiteral("Source"), 1, VT_BSTR);
        AddColumn(QStringLiteral("Order Key"), 2, VT_BSTR);
        if (kind == KindCheckedDelivered) {
            AddColumn(QStringLiteral("Paid"), 1, VT_BOOL);
            AddColumn(QStringLiteral("Checked"), 1, VT_BOOL);
            AddColumn(QStringLiteral("Delivered"), 1, VT_BOOL);
        } else {
            AddColumn(QStringLiteral("Customer Name"), 5, VT_BSTR);
            AddColumn(QStringLiteral("Customer Phone"), 3, VT_BSTR);
            AddColumn(QStringLiteral("Customer Email"), 3, VT_BSTR);
        }
        // Gathering comes last because it reads the document and folder field members and must
        // have all rows sorted before the first NextGroup call.
        Gather();
    }

protected:
    bool NextGroup() override { return m_row < m_rows.size(); }

    bool GetGroupHeading(QString& heading) override
    {
        // Remembers the key that NextRow compares against. The row position stays where it is,
        // since the row that opens the group still has to be printed.
        m_groupKey = m_rows[m_row].groupKey;
        heading = GetReportFolderText(m_document, m_folderField, m_rows[m_row].folder);
        return true;
    }

    // A group is a run of neighbouring rows with the same key. For the keys A, A, B the second
    // GetRow leaves the position at 2, where B ends the group; NextGroup then finds 2 below 3 and
    // the next heading takes B.
    bool NextRow() override { return m_row < m_rows.size() && m_rows[m_row].groupKey == m_groupKey; }

    bool GetRow(std::vector<VARIANT>& values) override
    {
        const FolderOrderRow& row = m_rows[m_row++];
        const COrder order = m_document.GetOrder(row.orderKey);
        const bool unidentified = row.object == UnidentifiedObject();
        // A further row of the same object shows ".." in place of the name. Unidentified rows are
        // exempt: they all carry the same object although they may stand for different people, so
        // each prints its own identification text.
        const QString name = !unidentified && row.object == m_previous
            ? kRepeat
            : GetReportObjectName(m_document, row.object, IdentificationText(row.item));
        m_previous = row.object;
        bool paid = false;
        // Paid is looked up only for placed items of orders whose source group is 0; all other
        // rows report false. The value belongs to the object and not to the single item, so
        // several rows of one subject can show the same answer.
        if (order.GetSourceGroup() == 0 && !unidentified)
            paid = m_document.GetObjectHasPaid(row.object, CStringW());
        int column = 0;
        values[column++] = VariantFromQString(name);
        values[column++] = VariantFromQString(AsQString(m_document.GetPackageTitle(row.item.PackageKey)));
        if (m_kind == KindCheckedDelivered)
            values[column++] = VariantFromI4(row.item.Copies);
        values[column++] = VariantFromQString(AsQString(GetOptionsSummary(row.item.PackageOptions)));
        values[column++] = VariantFromQString(OrderSourceText(order));
        values[column++] = VariantFromQString(AsQString(order.OrderKey));
        if (m_kind == KindCheckedDelivered) {
            values[column++] = VariantFromBool(paid);
            // Checked and Delivered are false in each row, as no stored state is read for them.
            values[column++] = VariantFromBool(false);
            values[column++] = VariantFromBool(false);
        } else {
            const QString last = AsQString(row.customer.Lastname);
            // The comma appears only when both names are there: "Bell" and "Ann" give "Bell, Ann",
            // while "Bell" alone stays "Bell" and two empty names give an empty cell.
            const QString first = AsQString(row.customer.Firstname);
            values[column++] = VariantFromQString(last.isEmpty() || first.isEmpty() ? last + first
                                                                                     : last + QStringLiteral(", ") + first);
            values[column++] = VariantFromQString(AsQString(row.customer.Phone));
            values[column++] = VariantFromQString(AsQString(row.customer.Email));
        }
        return true;
    }

private:
    void Gather()
    {
        for (const CStringW& orderKey : m_document.GetOrders()) {
            const COrder order = m_document.GetOrder(orderKey);
            // Declared inside the loop so that an order without a customer key gets an empty
            // record and not the customer of the order before.
            CCustomerRecord customer;
            if (!order.CustomerKey.empty())
                customer = m_document.GetCustomer(m_document.FindCustomerByKey(order.CustomerKey));
            // Orders of source variant 2 add no rows to either kind of report.
            if (order.GetSourceVariant() == 2)
                continue;
            for (int i = 0; i < order.Items.size(); ++i) {
                const COrderItem& item = order.Items.at(i);
                FolderOrderRow row;
                if (!IsPlacedItem(item)) {
                    // Items that aren't placed go under one fixed folder and one shared object,
                    // whatever the folder field is. The comparator and GetRow both recognise them
                    // by that object.
                    row.folder = kUnidentifiedFolder;
                    row.object = UnidentifiedObject();
                    row.groupKey = GetReportFolderText(m_document, QString(), kUnidentifiedFolder);
                } else {
                    if (item.TargetKind == COrderItem::TargetSubject) {
                        const CObjectID subject = m_document.FindItemByKey(item.TargetKey);
                        row.folder = m_document.GetItemFolder(subject);
                        row.object = COrderObject(COrderObject::Subject, subject);
                    } else if (item.TargetKind == COrderItem::TargetFamily) {
                        const CObjectID family = m_document.FindFamilyByKey(item.TargetKey);
                        row.folder = m_document.GetFamilyFolder(family);
                        row.object = COrderObject(COrderObject::Family, family);
                    } else {
                        // A placed item that targets neither a subject nor a family is left out,
                        // as there is no folder to list it under.
                        continue;
                    }
                    // Without a folder field the id is the key, so folders with equal names stay
                    // separate groups. With a field the text is the key, and folders that share it
                    // become one group. The comparator makes the same distinction and has to
                    // change together with this line.
                    row.groupKey = m_folderField.isEmpty() ? row.folder.toQString()
                                                           : GetReportFolderText(m_document, m_folderField, row.folder);
                }
                row.orderKey = orderKey;
                row.itemIndex = i;
                row.item = item;
                row.customer = customer;
                m_rows.push_back(std::move(row));
            }
        }
        // Groups are found as runs of equal keys, so the rows must be in folder order before any
        // of them is read.
        std::stable_sort(m_rows.begin(), m_rows.end(), FolderOrderRowLess(m_document, m_folderField));
    }

    CTheDocument& m_document;
    int m_kind;
    QString m_folderField;
    std::vector<FolderOrderRow> m_rows;
    size_t m_row = 0;
    QString m_groupKey;
    COrderObject m_previous;
};

// A job file: the subjects with a pre-order, folder by folder.
class CReportPreOrders : public CReportGenerator {
public:
    CReportPreOrders(CTheDocument& document, int kind, const QString& folderField)
        : CReportGenerator(true, GetReportSettings().GetPageBreak(kind), false, false), m_document(document)
    {
        SetTitle(ReportDocumentName(document, kCheckedDelivered));
        SetNote(GetReportSettings().GetExtraText(kind));
        AddColumns({{QStringLiteral("Name"), 5, VT_BSTR},
                    {QStringLiteral("Ordered"), 3, VT_BSTR},
                    {QStringLiteral("Paid"), 1, VT_BOOL},
                    {QStringLiteral("Checked"), 1, VT_BOOL},
                    {QStringLiteral("Delivered"), 1, VT_BOOL}});

        // Maps each folder to its subjects, paired with their sort names so that the names are
        // fetched once and not during sorting. A folder gets an entry only when one of its
        // subjects has a pre-order, which keeps empty groups out of the report.
        std::map<CObjectID, std::vector<std::pair<QString, CObjectID>>> folders;
        for (const CObjectID& subject : document.GetItems()) {
            if (document.HasPreOrder(COrderObject(COrderObject::Subject, subject), CStringW()))
                folders[document.GetItemFolder(subject)].emplace_back(AsQString(document.GetItemSortName(subject)), subject);
        }
        for (auto& [folder, subjects] : folders) {
            std::stable_sort(subjects.begin(), subjects.end(),
                             [](const auto& a, const auto& b) { return CollatesBefore(a.first, b.first); });
        }
        if (folders.count(CObjectID()))
            m_groups.push_back({QString(), CObjectID()});
        // Folders with equal texts keep the document's order through the stable sort and remain
        // separate groups, unlike in the order item report, where a shared field text joins them.
        for (const CObjectID& folder : document.GetFolders()) {
            if (folders.count(folder))
                m_groups.push_back({GetReportFolderText(document, folderField, folder), folder});
        }
        // The group without folder stays first: its empty text sorts before any other.
        std::stable_sort(m_groups.begin(), m_groups.end(), [](const auto& a, const auto& b) { return CollatesBefore(a.first, b.first); });
        m_folders = std::move(folders);
    }

protected:
    bool NextGroup() override { return m_group < m_groups.size(); }

    bool GetGroupHeading(QString& heading) override
    {
        const auto& [text, folder] = m_groups[m_group++];
        // Points into the member map, which isn't changed after construction, so the pointer stays
        // good for the whole group. The lookup finds an existing entry, since groups were made
        // only for folders present in the map.
        m_subjects = &m_folders[folder];
        m_row = 0;
        heading = text;
        return true;
    }

    // No subject list is set before the first heading, so the null test makes an early call answer
    // false.
    bool NextRow() override { return m_subjects && m_row < m_subjects->size(); }

    bool GetRow(std::vector<VARIANT>& values) override
    {
        const CObjectID& subject = (*m_subjects)[m_row++].second;
        const COrderObject object(COrderObject::Subject, subject);
        values[0] = VariantFromQString(ReportSubjectName(m_document, subject));
        values[1] = VariantFromQString(AsQString(m_document.GetOrdersDescription(object, CStringW())));
        values[2] = VariantFromBool(m_document.GetObjectHasPaid(object, CStringW()));
        values[3] = VariantFromBool(false);
        values[4] = VariantFromBool(false);
        return true;
    }

private:
    CTheDocument& m_document;
    std::map<CObjectID, std::vector<std::pair<QString, CObjectID>>> m_folders;
    std::vector<std::pair<QString, CObjectID>> m_groups;
    size_t m_group = 0;
    const std::vector<std::pair<QString, CObjectID>>* m_subjects = nullptr;
    size_t m_row = 0;
};

} // namespace

// The report keeps a reference to the document, which must therefore outlive it. For a job file
// the kind affects only the settings read for page breaks and note; title and columns stay those
// of checked & delivered.
std::unique_ptr<CReportGenerator> MakeFolderOrdersReport(CTheDocument& document, int kind, const QString& folderFieldId)
{
    if (document.IsSqlJob())
        return std::make_unique<CReportOrders>(document, kind, folderFieldId);
    return std::make_unique<CReportPreOrders>(document, kind, folderFieldId);
}

} // namespace reports
