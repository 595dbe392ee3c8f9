#pragma once

// The fixed vocabularies that the details window, the details import and export, the sorts
// and the reports share: the catalogue of details columns, the keys of the built-in columns
// of the three details pages, the reserved column names and the report names. They never
// change while the program runs.

#include <QString>
#include <QStringList>

#include <optional>

// Reserved column names: tokens in braces that name built-in values rather than detail
// fields. A name is reserved only when it equals a token exactly, capitals included: "{Name}"
// is an ordinary field name.
namespace ReservedName {
// Object values.
inline constexpr char16_t Name[] = u"{name}";
inline constexpr char16_t Key[] = u"{key}";
inline constexpr char16_t Label[] = u"{label}";
inline constexpr char16_t Tag[] = u"{tag}";
inline constexpr char16_t Family[] = u"{family}";
inline constexpr char16_t Folder[] = u"{folder}";
inline constexpr char16_t Height[] = u"{height}";
inline constexpr char16_t RelativeHeight[] = u"{relative-height}";
inline constexpr char16_t Sort[] = u"{sort}";
inline constexpr char16_t Retouch[] = u"{retouch}";
inline constexpr char16_t CreatedAt[] = u"{created-at}";
inline constexpr char16_t CreatedBy[] = u"{created-by}";
// Order values.
inline constexpr char16_t OrderCode[] = u"{order:code}";
inline constexpr char16_t OrderSet[] = u"{order:set}";
inline constexpr char16_t OrderDecoded[] = u"{order:decoded}";
inline constexpr char16_t OrderCost[] = u"{order:cost}";
inline constexpr char16_t OrderPaid[] = u"{order:paid}";
inline constexpr char16_t OrderComment[] = u"{order:comment}";
// Image values; every one begins with this.
inline constexpr char16_t ImagePrefix[] = u"{image:";
inline constexpr char16_t ImageNo[] = u"{image:no}";
inline constexpr char16_t ImageTag[] = u"{image:tag}";
inline constexpr char16_t ImageFilename[] = u"{image:filename}";
inline constexpr char16_t ImagePathFilename[] = u"{image:pathfilename}";
inline constexpr char16_t ImagePose[] = u"{image:pose}";
inline constexpr char16_t ImageCorrections[] = u"{image:corrections}";
inline constexpr char16_t ImageCropping[] = u"{image:cropping}";
inline constexpr char16_t ImageMask[] = u"{image:mask}";
inline constexpr char16_t ImageMaskOn[] = u"{image:mask_on}";
inline constexpr char16_t ImageBackground[] = u"{image:background}";
inline constexpr char16_t ImageBackgroundOn[] = u"{image:background_on}";
inline constexpr char16_t ImageChromaKey[] = u"{image:chromakey}";
inline constexpr char16_t ImageChromaProtect[] = u"{image:chromaprotect}";
// Name parts of the rows of group names.
inline constexpr char16_t Prefix[] = u"{prefix}";
inline constexpr char16_t Suffix[] = u"{suffix}";
} // namespace ReservedName

// The 33 reserved names: object, order and image values, then the name parts.
const QStringList& ReservedNames();
bool IsReservedName(const QString& name);

// The columns the details window can show, by their numbers in the options list
// `DetailsColumns`.
enum DetailsColumn : int {
    DetailsColumnFolder = 1,
    DetailsColumnImage = 2,
    DetailsColumnKey = 3,
    DetailsColumnUniqueField = 4,
    DetailsColumnFirstNameField = 5,
    DetailsColumnLastNameField = 6,
    DetailsColumnMiddleNameField = 7,
    DetailsColumnEMailField = 8,
    DetailsColumnHeightField = 9,
    DetailsColumnCommonFields = 10,
    DetailsColumnJobFields = 11,
    DetailsColumnLabel = 12,
    DetailsColumnFamilySortOrder = 13,
    DetailsColumnPaperOrders = 14,
    DetailsColumnPaperPaid = 15,
    DetailsColumnPaperComment = 16,
    DetailsColumnPreOrders = 17,
    DetailsColumnFulfillOrders = 18,
    DetailsColumnSortField = 19,
    DetailsColumnTags = 20,
    DetailsColumnCreatedAt = 21,
    DetailsColumnCreatedBy = 22,
};

// How the column chooser lists a column.
struct DetailsColumnInfo {
    QString name;
    QString tooltip;
    bool bold = false;
    bool italic = false;
};

// The catalogue's numbers in order.
QList<int> DetailsColumnNumbers();
// A number the catalogue lacks gives empty texts in the normal font.
DetailsColumnInfo GetDetailsColumnInfo(int number);

// Keys of the built-in columns of the details pages. They begin with a tab so that they never
// equal the name of a detail field.
namespace DetailsPageKey {
inline constexpr char16_t Comment[] = u"\tcomment";
inline constexpr char16_t CostPaid[] = u"\tcost-paid";
inline constexpr char16_t CreatedAt[] = u"\tcreated-at";
inline constexpr char16_t CreatedBy[] = u"\tcreated-by";
inline constexpr char16_t Folder[] = u"\tfolder";
inline constexpr char16_t Fulfill[] = u"\tfulfill";
inline constexpr char16_t Image[] = u"\timage";
inline constexpr char16_t Key[] = u"\tkey";
inline constexpr char16_t Label[] = u"\tlabel";
inline constexpr char16_t Name[] = u"\tname";
inline constexpr char16_t Online[] = u"\tonline";
inline constexpr char16_t Order[] = u"\torder";
inline constexpr char16_t SortOrder[] = u"\tsort-order";
inline constexpr char16_t Tags[] = u"\ttags";
} // namespace DetailsPageKey

enum class DetailsPage { Families, Folders, Subjects };

// A built-in column of a details page: its catalogue number (0 for the name column, which
// no number gives), its key and its header text.
struct DetailsPageColumn {
    int number = 0;
    QString key;
    QString header;
};

// The keys a page knows, in the order of their texts.
const QStringList& DetailsPageKeys(DetailsPage page);

// The families and folders pages begin with it; the subjects page has none.
DetailsPageColumn DetailsNameColumn();

// The built-in column that a catalogue number adds to a page. None for the numbers that
// become detail fields (4 to 11 and 19), for numbers the catalogue lacks and for those the
// page does not show: the label (12) and the family sort order (13) are the subjects page's
// only, the tags (20) the families and folders pages' only.
std::optional<DetailsPageColumn> DetailsPageColumnOf(DetailsPage page, int number);

// The built-in column of a key the page knows, the name column included; none for others.
std::optional<DetailsPageColumn> DetailsPageColumnByKey(DetailsPage page, const QString& key);

// The reports, by index.
enum class ReportKind : int {
    OrderStatistics = 0,
    Orders = 1,
    OrdersPackage = 2,
    Comments = 3,
    GroupCount = 4,
    GroupNames = 5,
    GroupNamesCheck = 6,
    CheckedDelivered = 7,
    FolderOrders = 8,
    Unphotographed = 9,
};

// The ten report names in index order.
const QStringList& ReportNames();
// Empty for an index out of range.
QString ReportName(int index);
// -1 for a name that is not a report's; exact comparison.
int ReportIndex(const QString& name);

// The names of a report's three printer setting values ("OrdersExtra", "OrdersFolderField",
// "OrdersPageBreak"); empty for an index out of range.
QString ReportExtraValueName(int index);
QString ReportFolderFieldValueName(int index);
QString ReportPageBreakValueName(int index);
