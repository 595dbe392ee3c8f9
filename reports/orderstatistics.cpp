/*
 * Counts ordered copies and their value per package and folder and feeds them to a grouped table
 * report. The figures are gathered in the constructor, from the orders of an SQL job or else from
 * the subjects' pre-orders, into maps keyed by package and then folder. Printing then walks these
 * maps: GetGroupHeading loads a group's sorted rows through StartGroup, and NextRow and GetRow
 * take turns until they run out. The shared base holds the row cursor, which PutNextRow moves, so
 * each GetRow has to call it exactly once.
 */
#include "reports/orderstatistics.h"

#include "document/core/document.h"
#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "foundation/collation.h"
#include "platform/widetext.h"
#include "reports/tablereports.h"

#include <algorithm>
#include <map>
#include <vector>

namespace reports {

namespace {

const QString kTitle = QStringLiteral("Order Statistics Report");

// Copies and what they are worth: each line's or item's own price for its copies, so the
// statistics value an order as its price does.
struct Counters {
    // Ordered includes the paid copies. For an SQL job it is also paper plus online; pre-orders
    // leave those two at 0.
    int paper = 0;
    int online = 0;
    int ordered = 0;
    int paid = 0;
    COleCurrency value{0, 0};
    COleCurrency received{0, 0};
};

using FolderCounters = std::map<CObjectID, Counters>;

// Two codes that collate before each other in neither direction are one key, so their copies land
// in one group, which keeps the spelling met first.
struct NoCaseKey {
    bool operator()(const QString& a, const QString& b) const { return CollatesBefore(a, b); }
};

// The rows of a group: ordered by folder text without letter case, folders of equal texts
// in folder-id order (the order they are added in).
struct GroupRow {
    QString text;
    Counters counters;
};

std::vector<GroupRow> RowsOf(CTheDocument& document, const QString& folderField, const FolderCounters& folders)
{
    std::vector<GroupRow> rows;
    for (const auto& [folder, counters] : folders)
        rows.push_back({GetReportFolderText(document, folderField, folder), counters});
    std::stable_sort(rows.begin(), rows.end(), [](const GroupRow& a, const GroupRow& b) { return CollatesBefore(a.text, b.text); });
    return rows;
}

// Nothing when the group has no price.
VARIANT Money(bool priced, const COleCurrency& amount)
{
    // An empty VARIANT prints as a blank cell and is passed over by the totals, which keeps a
    // missing price apart from an amount of 0.
    return priced ? VariantFromCy(amount.m_cur) : VARIANT();
}

// The rows and cursors both stores' reports share.
class StatisticsReport : public CReportGenerator {
protected:
    StatisticsReport(CTheDocument& document, const QString& folderField)
        : CReportGenerator(true, false, true, true), m_document(document), m_folderField(folderField)
    {
        SetTitle(ReportDocumentName(document, kTitle));
    }

    bool NextRow() override { return m_row < m_rows.size(); }

    // The next row's name, then its own cells, then the counts and amounts every report
    // ends with.
    void PutNextRow(std::vector<VARIANT>& values, const std::vector<VARIANT>& cells)
    {
        // The subclass's columns must match what is written here: the name, its own cells, four
        // closing values. Two cells make 7 columns, none make 5. PrintRows sizes the vector to the
        // column count, so a cell too many would write past its end.
        const GroupRow& row = m_rows[m_row++];
        size_t column = 0;
        values[column++] = VariantFromQString(row.text);
        for (const VARIANT& cell : cells)
            values[column++] = cell;
        values[column++] = VariantFromI4(row.counters.ordered);
        values[column++] = VariantFromI4(row.counters.paid);
        values[column++] = Money(m_priced, row.counters.value);
        values[column++] = Money(m_priced, row.counters.received);
    }

    // Must run before the group's first NextRow, which is why both GetGroupHeading overrides call
    // it.
    void StartGroup(const FolderCounters& folders, bool priced)
    {
        m_rows = RowsOf(m_document, m_folderField, folders);
        m_row = 0;
        m_priced = priced;
    }

    // Kept by reference and still asked for folder texts, titles and prices while printing, so the
    // document must outlive the report.
    CTheDocument& m_document;
    QString m_folderField;
    std::vector<GroupRow> m_rows;
    size_t m_row = 0;
    bool m_priced = false;
};

// An SQL job: the job's orders.
class CReportOrders : public StatisticsReport {
public:
    CReportOrders(CTheDocument& document, const QString& folderField) : StatisticsReport(document, folderField)
    {
        AddColumns({{QStringLiteral("Package/Folder"), 6, VT_BSTR},
                    {QStringLiteral("Paper"), 1, VT_I4},
                    {QStringLiteral("Online"), 1, VT_I4},
                    {QStringLiteral("Ordered"), 1, VT_I4},
                    {QStringLiteral("Paid"), 1, VT_I4},
                    {QStringLiteral("Value"), 2, VT_CY},
                    {QStringLiteral("Received"), 2, VT_CY}});
        Gather();
        // Has to follow Gather: begin of a still empty map is its end and would stay there as
        // entries were added, leaving the report without groups.
        m_package = m_packages.begin();
    }

protected:
    // Only tests, because GetGroupHeading does the advancing. Each true answer must be followed by
    // exactly one GetGroupHeading, as in PrintGroups.
    bool NextGroup() override { return m_package != m_packages.end(); }

    bool GetGroupHeading(QString& heading) override
    {
        const CStringW& key = m_package->first.second;
        heading = AsQString(m_document.GetPackageTitle(key));
        // A null price for one copy blanks the amounts. With another status the sums are printed,
        // in which SellPrice has put 0 for prices that were not valid.
        StartGroup(m_package->second, m_document.GetPackageSellPrice(key, 1).GetStatus() != COleCurrency::null);
        ++m_package;
        return true;
    }

    bool GetRow(std::vector<VARIANT>& values) override
    {
        const GroupRow& row = m_rows[m_row];
        // A count of 0 prints no cell in these two columns.
        const auto countOrDash = [](int count) {
            // The dash does not convert to the column's VT_I4, so the totals skip it too: a group
            // without online copies has a blank online total.
            return count ? VariantFromI4(count) : VariantFromQString(QStringLiteral("-"));
        };
        PutNextRow(values, {countOrDash(row.counters.paper), countOrDash(row.counters.online)});
        return true;
    }

private:
    void Gather()
    {
        for (const CStringW& orderKey : m_document.GetOrders()) {
            const COrder order = m_document.GetOrder(orderKey);
            // The second source of each group is fulfilled elsewhere.
            if (order.GetSourceVariant() == 2)
                continue;
            // A source group other than 0 makes the order online, and its subjects and families
            // then count as paid without asking the document.
            const bool online = order.GetSourceGroup() != 0;
            for (const COrderItem& item : order.Items) {
                CObjectID folder;
                // Stays true for an item that is not placed, so its copies count as paid under
                // kUnidentifiedFolder.
                bool paid = true;
                if (!IsPlacedItem(item)) {
                    folder = kUnidentifiedFolder;
                } else if (item.TargetKind == COrderItem::TargetSubject) {
                    const CObjectID subject = m_document.FindItemByKey(item.TargetKey);
                    folder = m_document.GetItemFolder(subject);
                    paid = online || m_document.GetObjectHasPaid(COrderObject(COrderObject::Subject, subject), CStringW());
                } else if (item.TargetKind == COrderItem::TargetFamily) {
                    const CObjectID family = m_document.FindFamilyByKey(item.TargetKey);
                    folder = m_document.GetFamilyFolder(family);
                    paid = online || m_document.GetObjectHasPaid(COrderObject(COrderObject::Family, family), CStringW());
                }
                // Groups and rows come into being with the first item counted for them. The
                // package sequence leads the key, so groups print by sequence and then by package
                // key: (1, C), (2, A), (2, B).
                Counters& counters = m_packages[{m_document.GetPackageSequence(item.PackageKey), item.PackageKey}][folder];
                (online ? counters.online : counters.paper) += item.Copies;
                counters.ordered += item.Copies;
                // The price is asked for the whole count, not for one copy times the count. An
                // unpaid item of 3 copies adds 3 to ordered and the price of 3 to value, and
                // leaves paid and received alone.
                const COleCurrency price = SellPrice(item.PackageKey, item.Copies);
                counters.value += price;
                if (paid) {
                    counters.paid += item.Copies;
                    counters.received += price;
                }
            }
        }
    }

    // The server's price of that many copies, asked once per package and count.
    COleCurrency SellPrice(const CStringW& package, int copies)
    {
        const auto key = std::make_pair(package, copies);
        auto found = m_sellPrices.find(key);
        if (found == m_sellPrices.end()) {
            COleCurrency price = m_document.GetPackageSellPrice(package, copies);
            // Null and invalid prices become 0 so that they do not upset the running sums, and
            // that 0 is cached like any other answer.
            if (price.GetStatus() != COleCurrency::valid)
                price = COleCurrency(0, 0);
            found = m_sellPrices.emplace(key, price).first;
        }
        return found->second;
    }

    std::map<std::pair<int, CStringW>, FolderCounters> m_packages;
    std::map<std::pair<int, CStringW>, FolderCounters>::const_iterator m_package;
    std::map<std::pair<CStringW, int>, COleCurrency> m_sellPrices;
};

// A job file: the subjects' pre-orders.
class CReportPreOrders : public StatisticsReport {
public:
    CReportPreOrders(CTheDocument& document, const QString& folderField) : StatisticsReport(document, folderField)
    {
        AddColumns({{QStringLiteral("Package/Folder"), 6, VT_BSTR},
                    {QStringLiteral("Ordered"), 2, VT_I4},
                    {QStringLiteral("Paid"), 2, VT_I4},
                    {QStringLiteral("Value"), 3, VT_CY},
                    {QStringLiteral("Received"), 3, VT_CY}});
        Gather();
    }

protected:
    bool NextGroup() override
    {
        // Packages, portrait packs, composite groups, traditional groups, each when counted.
        if (m_state == 1 && ++m_cursor < m_packageOrder.size())
            return true;
        if (m_state == 2 && ++m_cursor < m_packOrder.size())
            return true;
        // Reached at the start and when a section is used up. With two packages, no packs and a
        // composite count, the calls stop at state 1 cursor 0, state 1 cursor 1 and state 3; the
        // fourth call tries 4, leaves the loop at 5 and returns false.
        while (++m_state <= 4) {
            m_cursor = 0;
            if ((m_state == 1 && !m_packageOrder.empty()) || (m_state == 2 && !m_packOrder.empty())
                || (m_state == 3 && m_compositeCounted) || (m_state == 4 && m_traditionalCounted))
                return true;
        }
        return false;
    }

    bool GetGroupHeading(QString& heading) override
    {
        CPackages& packages = m_document.GetPackages();
        switch (m_state) {
        case 1: {
            const QString& code = m_packageOrder[m_cursor];
            const CStringW key = code.toStdU16String();
            // A package that HasPackage does not know is headed by its bare code and gets blank
            // amounts; its copies are still counted.
            heading = packages.HasPackage(key) ? AsQString(packages.GetPackageDescription(key)) : QStringLiteral("Package ") + code;
            StartGroup(m_packages[code], packages.HasPackage(key));
            return true;
        }
        case 2: {
            const QString& code = m_packOrder[m_cursor];
            const CStringW key = code.toStdU16String();
            heading = QStringLiteral("Portrait Pack ") + code;
            // A known pack without a valid price shows amounts of 0, an unknown one shows blanks.
            StartGroup(m_packs[code], packages.HasComponent(key));
            return true;
        }
        case 3:
            heading = QStringLiteral("Composite Group");
            StartGroup(m_composite, packages.GetCompositeGroupPrice().GetStatus() != COleCurrency::null);
            return true;
        default:
            heading = QStringLiteral("Traditional Group");
            StartGroup(m_traditional, packages.GetTraditionalGroupPrice().GetStatus() != COleCurrency::null);
            return true;
        }
    }

    bool GetRow(std::vector<VARIANT>& values) override
    {
        PutNextRow(values, {});
        return true;
    }

private:
    // A line or item of the copies at its value.
    static void Count(Counters& counters, int copies, const COleCurrency& value, bool paid)
    {
        counters.ordered += copies;
        counters.value += value;
        if (paid) {
            counters.paid += copies;
            counters.received += value;
        }
    }

    // The price of an item for its copies; 0 for what the price list does not price.
    static COleCurrency ItemValue(const COleCurrency& price, int copies)
    {
        // 3 copies at 12.50 give 37.50. A null or invalid price is replaced before multiplying, so
        // the product is a valid 0.
        return (price.GetStatus() == COleCurrency::valid ? price : COleCurrency(0, 0)) * long(copies);
    }

    // Each pre-order line is counted either as a package or by its items, under the folder of its
    // subject.
    void Gather()
    {
        const CPackages& packages = m_document.GetPackages();
        for (const CObjectID& subject : m_document.GetItems()) {
            const CObjectID folder = m_document.GetItemFolder(subject);
            const COrderObject object(COrderObject::Subject, subject);
            // Payment is asked once per subject, so all of its pre-orders count as paid or none
            // do.
            const bool paid = m_document.GetObjectHasPaid(object, CStringW());
            const CPreOrders preOrders = m_document.GetPreOrders(object);
            for (auto entry = preOrders.cbegin(); entry != preOrders.cend(); ++entry) {
                const CPreOrder preOrder = m_document.GetPreOrder(object, entry.key().second, entry.key().first);
                for (const COrderCode& code : preOrder) {
                    for (const COrderCodeLine& line : code.lines) {
                        // A line with a package code is counted whole; the continue keeps its
                        // items from being counted as well.
                        if (!line.packageCode.empty()) {
                            const COleCurrency price = packages.HasPackage(line.packageCode)
                                ? packages.GetPackagePrice(line.packageCode) : COleCurrency(0, 0);
                            Count(m_packages[AsQString(line.packageCode)][folder], PackageLineCopies(line.copies),
                                  PackageLinePrice(price, line.copies), paid);
                            continue;
                        }
                        for (const COrderCodeItem& item : line.items) {
                            switch (item.kind) {
                            case OrderItemPortrait: {
                                const CStringW pack = item.GetCodePart(0);
                                const COleCurrency price =
                                    packages.HasComponent(pack) ? packages.GetComponentPrice(pack) : COleCurrency(0, 0);
                                Count(m_packs[AsQString(pack)][folder], item.copies, ItemValue(price, item.copies), paid);
                                break;
                            }
                            case OrderItemComposite:
                                Count(m_composite[folder], item.copies,
                                      ItemValue(packages.GetCompositeGroupPrice(), item.copies), paid);
                                m_compositeCounted = true;
                                break;
                            case OrderItemGroup:
                                Count(m_traditional[folder], item.copies,
                                      ItemValue(packages.GetTraditionalGroupPrice(), item.copies), paid);
                                m_traditionalCounted = true;
                                break;
                            // Other item kinds have no group and are left out of the report, grand
                            // totals included.
                            default:
                                break;
                            }
                        }
                    }
                }
            }
        }
        // Runs once the maps are complete: the vectors take over their sorted order and give
        // NextGroup an index to step through.
        for (const auto& entry : m_packages)
            m_packageOrder.push_back(entry.first);
        for (const auto& entry : m_packs)
            m_packOrder.push_back(entry.first);
    }

    std::map<QString, FolderCounters, NoCaseKey> m_packages;
    std::map<QString, FolderCounters, NoCaseKey> m_packs;
    FolderCounters m_composite;
    FolderCounters m_traditional;
    // Set with the first counted item; without it NextGroup passes the group over instead of
    // printing a heading with no rows.
    bool m_compositeCounted = false;
    bool m_traditionalCounted = false;
    std::vector<QString> m_packageOrder;
    std::vector<QString> m_packOrder;
    // 0 before the first group, then 1 packages, 2 packs, 3 composite, 4 traditional, and above 4
    // once the groups have run out. m_cursor counts within states 1 and 2.
    int m_state = 0;
    size_t m_cursor = 0;
};

} // namespace

std::unique_ptr<CReportGenerator> MakeOrderStatisticsReport(CTheDocument& document, const QString& folderFieldId)
{
    if (document.IsSqlJob())
        return std::make_unique<CReportOrders>(document, folderFieldId);
    return std::make_unique<CReportPreOrders>(document, folderFieldId);
}

} // namespace reports
