/*
 * Answers lookups in constant tables of details columns, page columns, reserved names and reports.
 * The name lists are built from the tables on first use, kept as function-local statics and
 * returned by reference, so they stay valid until the program ends. Page lookups test a page's bit
 * mask or its key list and then build a new column from the matching row. The names of the report
 * settings come from the report names by filling a pattern, so a renamed report renames its
 * settings too.
 */
#include "document/details/detailsnames.h"

namespace {

// No length is passed, so the text is read up to its terminating zero and must have one.
QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The order of the rows is the order in which DetailsColumnNumbers returns the numbers.
struct CatalogueEntry {
    int number;
    const char* name;
    const char* tooltip;
    bool bold;
    bool italic;
};

// A "*" marks the fields that exist only when the job defines them.
const CatalogueEntry kCatalogue[] = {
    {DetailsColumnFolder, "Folder", "Forlder name", true, false},
    {DetailsColumnImage, "Image", "Matched primary image name; matched indicator", true, false},
    {DetailsColumnKey, "Key", "The key", true, false},
    {DetailsColumnUniqueField, "Unique field", "The unique field", true, false},
    {DetailsColumnFirstNameField, "First name field", "The first name field", true, false},
    {DetailsColumnLastNameField, "Last name field", "The last name field", true, false},
    {DetailsColumnMiddleNameField, "Middle name field*", "The middle name field (if defined)", false, false},
    {DetailsColumnEMailField, "E-mail field*", "The e-mail field (if defined)", false, false},
    {DetailsColumnHeightField, "Height field*", "The height field (if defined)", false, false},
    {DetailsColumnCommonFields, "Common fields", "The remaining common (global) fields (if any)", false, true},
    {DetailsColumnJobFields, "Job-specific fields", "The remaining job-specific fields (if any)", false, true},
    {DetailsColumnLabel, "Label", "The label", true, false},
    {DetailsColumnFamilySortOrder, "Family sort order", "The family subject sort order", true, false},
    {DetailsColumnPaperOrders, "Paper orders", "The paper orders", true, false},
    {DetailsColumnPaperPaid, "Paper paid", "The paper order paid", true, false},
    {DetailsColumnPaperComment, "Paper comment", "The paper order comment", true, false},
    {DetailsColumnPreOrders, "Downloaded pre-orders", "The IXD downloaded pre-orders", true, false},
    {DetailsColumnFulfillOrders, "Downloaded Fulfill orders", "The IXD downloaded Fulfill orders", true, false},
    {DetailsColumnSortField, "Sort field*", "The sort field (if defined)", false, false},
    {DetailsColumnTags, "Tags", "Tags (folders/family only)", true, false},
    {DetailsColumnCreatedAt, "Created at", "When the entity was created", true, false},
    {DetailsColumnCreatedBy, "Created by", "Who/where created the entity", true, false},
};

// Which pages a built-in column is on.
enum PageMask { Families = 1, Folders = 2, Subjects = 4, AllPages = Families | Folders | Subjects };

// Gives each page one bit to test against a row's pages. The subjects page is 4 and the tags row
// has 1 | 2 = 3, so 4 & 3 is 0 and that page has no tags column.
int MaskOf(DetailsPage page)
{
    switch (page) {
    case DetailsPage::Families: return Families;
    case DetailsPage::Folders: return Folders;
    case DetailsPage::Subjects: return Subjects;
    }
    // Reached only by a value outside the enum; 0 shares no bit with a row, so such a page matches
    // no column.
    return 0;
}

struct PageColumnEntry {
    int number;
    const char16_t* key;
    const char* header;
    int pages;
};

// Kept out of kPageColumns so that DetailsPageColumnOf finds nothing for number 0. Code that works
// by key has to handle this column separately.
const PageColumnEntry kNameColumn{0, DetailsPageKey::Name, "Name" /* 1412 */, Families | Folders};

// The columns that catalogue numbers add to the pages.
const PageColumnEntry kPageColumns[] = {
    {DetailsColumnFolder, DetailsPageKey::Folder, "Folder" /* 1381 */, AllPages},
    {DetailsColumnImage, DetailsPageKey::Image, "Image" /* 1379 */, AllPages},
    {DetailsColumnKey, DetailsPageKey::Key, "Key", AllPages},
    {DetailsColumnLabel, DetailsPageKey::Label, "Label" /* 1387 */, Subjects},
    {DetailsColumnFamilySortOrder, DetailsPageKey::SortOrder, "Sort/family", Subjects},
    {DetailsColumnPaperOrders, DetailsPageKey::Order, "Paper order", AllPages},
    {DetailsColumnPaperPaid, DetailsPageKey::CostPaid, "Cost/Paid" /* 1389 */, AllPages},
    {DetailsColumnPaperComment, DetailsPageKey::Comment, "Comment" /* 1390 */, AllPages},
    {DetailsColumnPreOrders, DetailsPageKey::Online, "Pre-orders", AllPages},
    {DetailsColumnFulfillOrders, DetailsPageKey::Fulfill, "Fulfill", AllPages},
    {DetailsColumnTags, DetailsPageKey::Tags, "Tags", Families | Folders},
    {DetailsColumnCreatedAt, DetailsPageKey::CreatedAt, "Created at", AllPages},
    {DetailsColumnCreatedBy, DetailsPageKey::CreatedBy, "Created by", AllPages},
};

// The header is read as Latin-1, one character per byte, so header texts in the tables have to
// keep to that encoding.
DetailsPageColumn MakeColumn(const PageColumnEntry& entry)
{
    return {entry.number, Q(entry.key), QString::fromLatin1(entry.header)};
}

// The families page also knows the label key, which no number adds to it.
QStringList MakePageKeys(DetailsPage page)
{
    QStringList keys;
    if (MaskOf(page) & kNameColumn.pages)
        keys << Q(kNameColumn.key);
    for (const PageColumnEntry& entry : kPageColumns) {
        if (MaskOf(page) & entry.pages)
            keys << Q(entry.key);
    }
    // The label row is marked for the subjects page only, so this adds no duplicate. As a result
    // the families page finds the label column by key but not by number 12.
    if (page == DetailsPage::Families)
        keys << Q(DetailsPageKey::Label);
    // The keys come out in text order, so a position in this list says nothing about a row's
    // position in kPageColumns.
    keys.sort();
    return keys;
}

const char16_t* const kReservedNames[] = {
    ReservedName::Name,           ReservedName::Key,
    ReservedName::Label,          ReservedName::Tag,
    ReservedName::Family,         ReservedName::Folder,
    ReservedName::Height,         ReservedName::RelativeHeight,
    ReservedName::Sort,           ReservedName::Retouch,
    ReservedName::CreatedAt,      ReservedName::CreatedBy,
    ReservedName::OrderCode,      ReservedName::OrderSet,
    ReservedName::OrderDecoded,   ReservedName::OrderCost,
    ReservedName::OrderPaid,      ReservedName::OrderComment,
    ReservedName::ImageNo,        ReservedName::ImageTag,
    ReservedName::ImageFilename,  ReservedName::ImagePathFilename,
    ReservedName::ImagePose,      ReservedName::ImageCorrections,
    ReservedName::ImageCropping,  ReservedName::ImageMask,
    ReservedName::ImageMaskOn,    ReservedName::ImageBackground,
    ReservedName::ImageBackgroundOn, ReservedName::ImageChromaKey,
    ReservedName::ImageChromaProtect, ReservedName::Prefix,
    ReservedName::Suffix,
};

// A report's position is its index and has to match its value in ReportKind: "Comments" stands at
// 3, as ReportKind::Comments does. Inserting a name in the middle shifts the index of each one
// after it.
const char* const kReports[] = {"OrderStatistics", "Orders",          "OrdersPackage",    "Comments",
                                "GroupCount",      "GroupNames",      "GroupNamesCheck",  "CheckedDelivered",
                                "FolderOrders",    "Unphotographed"};

// The report's name stands for %1.
const char kExtraValue[] = "%1Extra";
const char kFolderFieldValue[] = "%1FolderField";
const char kPageBreakValue[] = "%1PageBreak";

// Index 1 gives "Orders" and with kExtraValue "OrdersExtra". The empty name of a bad index is
// caught first, or the result would be the bare ending "Extra".
QString ReportValueName(const char* pattern, int index)
{
    const QString name = ReportName(index);
    return name.isEmpty() ? QString() : QString::fromLatin1(pattern).arg(name);
}

} // namespace

const QStringList& ReservedNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char16_t* name : kReservedNames)
            list << Q(name);
        return list;
    }();
    return names;
}

// Scans the list from the front and compares with case, so "{key}" is reserved and "{Key}" is not.
bool IsReservedName(const QString& name)
{
    return ReservedNames().contains(name, Qt::CaseSensitive);
}

QList<int> DetailsColumnNumbers()
{
    QList<int> numbers;
    for (const CatalogueEntry& entry : kCatalogue)
        numbers << entry.number;
    return numbers;
}

DetailsColumnInfo GetDetailsColumnInfo(int number)
{
    for (const CatalogueEntry& entry : kCatalogue) {
        if (entry.number == number)
            return {QString::fromLatin1(entry.name), QString::fromLatin1(entry.tooltip), entry.bold, entry.italic};
    }
    return {};
}

const QStringList& DetailsPageKeys(DetailsPage page)
{
    // The first call builds all three lists, whichever page it asks for; later calls only choose
    // between them.
    static const QStringList families = MakePageKeys(DetailsPage::Families);
    static const QStringList folders = MakePageKeys(DetailsPage::Folders);
    static const QStringList subjects = MakePageKeys(DetailsPage::Subjects);
    switch (page) {
    case DetailsPage::Families: return families;
    case DetailsPage::Folders: return folders;
    case DetailsPage::Subjects: break;
    }
    return subjects;
}

DetailsPageColumn DetailsNameColumn()
{
    return MakeColumn(kNameColumn);
}

std::optional<DetailsPageColumn> DetailsPageColumnOf(DetailsPage page, int number)
{
    for (const PageColumnEntry& entry : kPageColumns) {
        // A number occurs once in the table, so its first row decides: either the page shows it or
        // the answer is none, and no later row needs a look.
        if (entry.number == number)
            return MaskOf(page) & entry.pages ? std::optional(MakeColumn(entry)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<DetailsPageColumn> DetailsPageColumnByKey(DetailsPage page, const QString& key)
{
    // The page is settled here by its key list, so the search below compares keys alone and
    // ignores each row's pages. That is what lets the families page get the label column.
    if (!DetailsPageKeys(page).contains(key, Qt::CaseSensitive))
        return std::nullopt;
    // The name column has no row in kPageColumns and would not be found by the loop.
    if (key == QStringView(kNameColumn.key))
        return MakeColumn(kNameColumn);
    for (const PageColumnEntry& entry : kPageColumns) {
        if (key == QStringView(entry.key))
            return MakeColumn(entry);
    }
    return std::nullopt;
}

const QStringList& ReportNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char* name : kReports)
            list << QString::fromLatin1(name);
        return list;
    }();
    return names;
}

QString ReportName(int index)
{
    // The range is checked first because QList::at requires a valid index; -1, which ReportIndex
    // gives for an unknown name, therefore ends as an empty text.
    return index >= 0 && index < ReportNames().size() ? ReportNames().at(index) : QString();
}

int ReportIndex(const QString& name)
{
    return ReportNames().indexOf(name);
}

QString ReportExtraValueName(int index)
{
    return ReportValueName(kExtraValue, index);
}

QString ReportFolderFieldValueName(int index)
{
    return ReportValueName(kFolderFieldValue, index);
}

QString ReportPageBreakValueName(int index)
{
    return ReportValueName(kPageBreakValue, index);
}
