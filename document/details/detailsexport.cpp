/*
 * Holds one details export setup per object kind and turns values into the text of an export line.
 * The setups live in a table that is filled from the profile by the load function, read and
 * replaced as copies, and written back by the save function. The two formatters build the text for
 * image corrections and cropping, and AppendExportCell fits a finished text into a delimited or
 * fixed width line. The UTF-8 switch bypasses the table and goes to the profile directly.
 */
#include "document/details/detailsexport.h"

#include "document/details/detailsnames.h"
#include "platform/profile.h"

#include <map>

namespace {

std::map<int, DetailsExportSetup>& SetupTable()
{
    // Built on first use, so a caller does not depend on the order in which static objects are
    // initialised.
    static std::map<int, DetailsExportSetup> table;
    return table;
}

const QString kSection = QStringLiteral("Details Export");
const QString kColumnList = QStringLiteral("FieldMapItem");
const QString kOlderColumnList = QStringLiteral("FieldMap");
constexpr int kFolders = 1;
constexpr int kSubjects = 2;
constexpr int kFamilies = 4;

QString KindSection(int kind)
{
    switch (kind) {
    case kFolders:
        return kSection + QStringLiteral(" Folders");
    case kFamilies:
        return kSection + QStringLiteral(" Families");
    // Subjects use the plain section name, and so does any kind other than 1 and 4.
    default:
        return kSection;
    }
}

QString ListSection(int kind, const QString& list)
{
    // Kind 1 with the current list gives "Details Export Folders\FieldMapItem".
    return KindSection(kind) + QLatin1Char('\\') + list;
}

QString Numbered(const char* name, int n)
{
    return QLatin1String(name) + QString::number(n);
}

void ReadColumns(const QString& section, QList<DetailsExportColumn>& columns)
{
    // Entries are numbered from 1, and a count of 0 or less reads nothing. Columns are appended,
    // never cleared, which lets the load function join two lists by calling this twice.
    const int count = GetProfileInt(section, QStringLiteral("Count"), 0);
    for (int n = 1; n <= count; ++n)
        columns.append({GetProfileString(section, Numbered("ID", n)), GetProfileString(section, Numbered("Name", n)),
                        GetProfileInt(section, Numbered("Length", n), 0)});
}

void DeleteColumns(const QString& section, int from, int to)
{
    // Both ends are included, and a range whose start is above its end deletes nothing.
    for (int n = from; n <= to; ++n)
        for (const char* name : {"ID", "Name", "Length"})
            DeleteProfileEntry(section, Numbered(name, n));
}

// An empty text or a zero length is deleted rather than written.
void WriteText(const QString& section, const QString& entry, const QString& text)
{
    if (text.isEmpty())
        DeleteProfileEntry(section, entry);
    else
        WriteProfileString(section, entry, text);
}

int ZeroOrOne(int value)
{
    // An out-of-range value becomes 0, not the default of the setup: a stored 2 or -1 reads as 0.
    return value == 0 || value == 1 ? value : 0;
}

// "+" above 0, then the number (a negative one carries its "-").
QString Signed(long value)
{
    // 5 gives "+5", 0 gives "0" and -3 gives "-3".
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value);
}

// "+" above 0, a blank at 0, nothing below, then the number.
QString Padded(long value)
{
    // Each number starts with a sign or a blank, so numbers can be joined without a separator: 5,
    // 0, -3 give "+5 0-3".
    return (value > 0 ? QStringLiteral("+") : value == 0 ? QStringLiteral(" ") : QString()) + QString::number(value);
}

// The cell of a row without image: nothing in the joined formats (1, 2), else the parts'
// separators alone, the delimiter in the split format (3) and "/" in the others.
QString NoExportParts(int format, QChar delimiter, int parts)
{
    // One separator fewer than parts: six parts in format 3 with a comma give ",,,,,", so the row
    // still fills six columns.
    switch (format) {
    case 1:
    case 2:
        return QString();
    case 3:
        return QString(parts - 1, delimiter);
    default:
        return QString(parts - 1, QLatin1Char('/'));
    }
}

} // namespace

DetailsExportSetup GetDetailsExportSetup(int kind)
{
    // Looks up with find because operator[] would insert an entry for an unknown kind, and the
    // save function writes every entry of the table.
    const auto found = SetupTable().find(kind);
    return found == SetupTable().end() ? DetailsExportSetup() : found->second;
}

void SetDetailsExportSetup(int kind, const DetailsExportSetup& setup)
{
    SetupTable()[kind] = setup;
}

void LoadDetailsExportSettings()
{
    for (const int kind : {kSubjects, kFamilies, kFolders}) {
        const QString section = KindSection(kind);
        DetailsExportSetup setup;
        setup.Path = GetProfileString(section, QStringLiteral("Path"), setup.Path);
        setup.FileType = ZeroOrOne(GetProfileInt(section, QStringLiteral("FileType"), setup.FileType));
        setup.FieldDelimitedTab = GetProfileInt(section, QStringLiteral("FieldDelimitedTab"), 0) != 0;
        // The delimiter is stored as its UTF-16 code, a comma as 44.
        setup.FieldDelimiter =
            QChar(ushort(GetProfileInt(section, QStringLiteral("FieldDelimiter"), setup.FieldDelimiter.unicode())));
        // Columns of the older list follow those of the current one. The save function empties the
        // older list, so the next load does not add the same columns again.
        ReadColumns(ListSection(kind, kColumnList), setup.Columns);
        ReadColumns(ListSection(kind, kOlderColumnList), setup.Columns);
        setup.How = ZeroOrOne(GetProfileInt(section, QStringLiteral("How"), setup.How));
        setup.IncludeUnmatched = GetProfileInt(section, QStringLiteral("IncludeUnmatched"), 1) != 0;
        setup.SortField = GetProfileString(section, QStringLiteral("SortField"), setup.SortField);
        setup.ImageCorrectionsFormat =
            GetProfileInt(section, QStringLiteral("ImageCorrectionsFormat"), setup.ImageCorrectionsFormat);
        setup.ImageCroppingFormat = GetProfileInt(section, QStringLiteral("ImageCroppingFormat"), setup.ImageCroppingFormat);
        SetupTable()[kind] = setup;
    }
}

void SaveDetailsExportSettings()
{
    // Only kinds with an entry are written; the section of any other kind stays as it is.
    for (const auto& [kind, setup] : SetupTable()) {
        const QString section = KindSection(kind);
        WriteProfileString(section, QStringLiteral("Path"), setup.Path);
        WriteProfileInt(section, QStringLiteral("FileType"), setup.FileType);
        WriteProfileInt(section, QStringLiteral("FieldDelimitedTab"), setup.FieldDelimitedTab ? 1 : 0);
        WriteProfileInt(section, QStringLiteral("FieldDelimiter"), setup.FieldDelimiter.unicode());

        const QString older = ListSection(kind, kOlderColumnList);
        // Read before the count is set to 0, as it tells how many old entries to delete.
        const int olderCount = GetProfileInt(older, QStringLiteral("Count"), 0);
        WriteProfileInt(older, QStringLiteral("Count"), 0);
        DeleteColumns(older, 1, olderCount);

        const QString list = ListSection(kind, kColumnList);
        // The previous count has to be fetched before the new one replaces it below; it bounds the
        // clean-up of leftover entries.
        const int oldCount = GetProfileInt(list, QStringLiteral("Count"), 0);
        for (int n = 1; n <= setup.Columns.size(); ++n) {
            const DetailsExportColumn& column = setup.Columns[n - 1];
            WriteText(list, Numbered("ID", n), column.ID);
            WriteText(list, Numbered("Name", n), column.Name);
            if (column.Length == 0)
                DeleteProfileEntry(list, Numbered("Length", n));
            else
                WriteProfileInt(list, Numbered("Length", n), column.Length);
        }
        WriteProfileInt(list, QStringLiteral("Count"), setup.Columns.size());
        // Going from five columns to three deletes entries 4 and 5. When the list has grown, the
        // range is empty.
        DeleteColumns(list, setup.Columns.size() + 1, oldCount);

        WriteProfileInt(section, QStringLiteral("How"), setup.How);
        WriteProfileInt(section, QStringLiteral("IncludeUnmatched"), setup.IncludeUnmatched ? 1 : 0);
        WriteProfileString(section, QStringLiteral("SortField"), setup.SortField);
    }
}

const QList<DetailsExportSpecialColumn>& DetailsExportSpecialColumns()
{
    // The lambda runs once, on the first call; later calls return the same list, so the reference
    // stays valid while the program runs.
    static const QList<DetailsExportSpecialColumn> columns = [] {
        using namespace ReservedName;
        const struct {
            const char16_t* key;
            const char* shown;
        } table[] = {
            {Name, "[name]"},                                // 1361
            {Folder, "[folder]"},                            // 1366
            {Key, "[key]"},                                  // 1422
            {Label, "[label]"},                              // 1421
            {Family, "[family]"},                            // 1423
            {ImageNo, "[image-number]"},                     // 1367
            {ImageTag, "[image-tag]"},                       // 1368
            {ImageFilename, "[image-filename]"},             // 1369
            {ImagePathFilename, "[image-path-filename]"},    // 1372
            {ImageCorrections, "[image-corrections]"},       // 1370
            {ImageCropping, "[image-cropping]"},             // 1371
            {ImagePose, "[image-pose]"},                     // 1749
            {ImageMaskOn, "[image-mask-on]"},                // 1751
            {ImageMask, "[image-mask]"},                     // 1752
            {ImageBackgroundOn, "[image-background-on]"},    // 1753
            {ImageBackground, "[image-background]"},         // 1754
            {ImageChromaKey, "[image-chromakey]"},           // 1755
            {ImageChromaProtect, "[image-chromakey-protect]"}, // 1757
            {OrderCode, "[order-code]"},                     // 1744
            {OrderDecoded, "[order-description]"},           // 1745
            {OrderCost, "[order-cost]"},                     // 1746
            {OrderPaid, "[order-paid]"},                     // 1747
            {OrderComment, "[order-comment]"},               // 1748
            {OrderSet, "[order-set]"},                       // 1758
            {Retouch, "[retouch-flag]"},                     // 1756
            {CreatedAt, "[created-at]"},                     // 1952
            {CreatedBy, "[created-by]"},                     // 1953
        };
        QList<DetailsExportSpecialColumn> list;
        for (const auto& entry : table)
            list.append({QString::fromUtf16(entry.key), QString::fromLatin1(entry.shown)});
        return list;
    }();
    return columns;
}

bool GetUtf8TextFiles()
{
    // Asks the profile on each call, so a change made through the setter needs no load or save of
    // the setups.
    return GetProfileInt(QStringLiteral("Export"), QStringLiteral("Utf8TextFiles"), 0) != 0;
}

void SetUtf8TextFiles(bool utf8)
{
    WriteProfileInt(QStringLiteral("Export"), QStringLiteral("Utf8TextFiles"), utf8 ? 1 : 0);
}

QString FormatExportCorrections(int format, QChar delimiter, const int* values)
{
    // One letter for each value by position, so the caller must pass six values in this order. For
    // 0, 5, -3, 0, 0, 0 the default format gives "I0/C+5/R-3/G0/B0/S0", format 1 "I0C+5R-3G0B0S0",
    // format 2 " 0+5-3 0 0 0" and format 4 "0/+5/-3/0/0/0".
    static const char kLetters[] = "ICRGBS";
    if (!values)
        return NoExportParts(format, delimiter, 6);
    QStringList parts;
    QString joined;
    for (int i = 0; i < 6; ++i) {
        switch (format) {
        case 1:
            joined += QLatin1Char(kLetters[i]) + Signed(values[i]);
            break;
        case 2:
            joined += Padded(values[i]);
            break;
        case 3:
        case 4:
            parts << Signed(values[i]);
            break;
        default:
            parts << QLatin1Char(kLetters[i]) + Signed(values[i]);
            break;
        }
    }
    if (format == 1 || format == 2)
        return joined;
    return parts.join(format == 3 ? delimiter : QLatin1Char('/'));
}

QString FormatExportCropping(int format, QChar delimiter, const double* xyScale)
{
    // Null stands for a row without image; otherwise three values are read: x, y and scale.
    if (!xyScale)
        return NoExportParts(format, delimiter, 3);
    const double X = xyScale[0];
    // The vertical offset is written with its sign reversed.
    const double Y = -xyScale[1];
    // Hundredths, cut toward zero rather than rounded: 0.257 becomes 25. With 0.25, 0.5 and 1.5
    // the default format gives "X+25/Y-50/S150" and format 2 "+25-50 150".
    const long x = long(X * 100);
    const long y = long(Y * 100);
    const long s = long(xyScale[2] * 100);
    // The sign is decided on the double: a positive X below 0.01 writes "+0".
    const QString sx = (X > 0 ? QStringLiteral("+") : QString()) + QString::number(x);
    const QString sy = (Y > 0 ? QStringLiteral("+") : QString()) + QString::number(y);
    // The plus depends on the double but the blank on the cut number, so 0.004 gives "+0" while
    // -0.004 gives " 0".
    const auto padded = [](double d, long v) {
        return (d > 0 ? QStringLiteral("+") : v == 0 ? QStringLiteral(" ") : QString()) + QString::number(v);
    };
    switch (format) {
    case 1:
        return QStringLiteral("X") + sx + QStringLiteral("Y") + sy + QStringLiteral("S") + QString::number(s);
    case 2:
        // The scale gets no plus sign, so a blank has to part it from the number before it.
        return padded(X, x) + padded(Y, y) + QLatin1Char(' ') + QString::number(s);
    case 3:
        return sx + delimiter + sy + delimiter + QString::number(s);
    case 4:
        return sx + QLatin1Char('/') + sy + QLatin1Char('/') + QString::number(s);
    default:
        return QStringLiteral("X") + sx + QStringLiteral("/Y") + sy + QStringLiteral("/S") + QString::number(s);
    }
}

void AppendExportCell(QString& line, bool firstCell, const DetailsExportSetup& setup, const DetailsExportColumn& column,
                      QString cell, bool numeric, bool splitsColumns)
{
    // One character replaces one, so the cell keeps its length for the width check below.
    cell.replace(QLatin1Char('\r'), QLatin1Char('_'));
    if (setup.FileType == 1) {
        const QChar separator = setup.Separator();
        // A separator inside a value would start a new column, so it becomes "_". A cell flagged
        // with splitsColumns keeps its separators because it is meant to fill several columns, as
        // "0,+5,-3" fills three.
        if (!setup.FieldDelimitedTab && !splitsColumns)
            cell.replace(separator, QLatin1Char('_'));
        // Written before the cell, so the line does not end in a separator, and an empty cell
        // still holds its place.
        if (!firstCell)
            line += separator;
        line += cell;
        return;
    }
    const int width = column.Length;
    // In a fixed width line a column without a positive length adds nothing, not even a blank.
    if (width < 1)
        return;
    // With width 5, "1234567" is cut to "12345", numeric or not; "42" becomes "   42" when numeric
    // and "42   " otherwise. Every cell thus takes exactly its width, which keeps later columns at
    // fixed positions.
    if (cell.size() > width)
        cell.truncate(width);
    else if (cell.size() < width)
        cell = numeric ? cell.rightJustified(width, QLatin1Char(' ')) : cell.leftJustified(width, QLatin1Char(' '));
    line += cell;
}
