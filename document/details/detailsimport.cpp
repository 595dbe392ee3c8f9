/*
 * Turns the text of an import file into rows of values. DetailsImportReader delivers one logical
 * line at a time, ParseImportRow cuts it by the settings into a CDetailsImportRow, and
 * ClassifyImportRow derives the line's kind from the names in that row. Both layouts share the
 * code that fills a row and differ only in the function they pass to it for fetching a column's
 * text. The reader and the delimited parser must work with the same separator and quote rules, as
 * the reader decides by them where a line ends.
 */
#include "document/details/detailsimport.h"

#include "document/details/details.h"
#include "document/details/detailsbulk.h"
#include "foundation/texthelpers.h"
#include "platform/ansi.h"

#include <QIODevice>
#include <QStringList>

#include <functional>
#include <limits>

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kTab = QLatin1Char('\t');

QChar Separator(const DetailsImportSettings& setup)
{
    return setup.FieldDelimitedTab ? kTab : setup.FieldDelimiter;
}

// Characters From - 1 to To, clamped, blanks trimmed.
QString FixedText(const QString& line, const ImportColumn& column)
{
    return MidTrimmed(line, column.From - 1, column.To);
}

// Column numbers count from 1. With three columns, 3 gives the last one, while 0 and 4 give an
// empty text.
QString Column(const QStringList& columns, int no)
{
    return no > 0 && no <= columns.size() ? columns[no - 1] : QString();
}

// The settings choose between two separate columns (2) and a single column holding both numbers
// (1). With any other value both numbers stay 0.
void SetGroupRow(const DetailsImportSettings& setup, CDetailsImportRow& row, const std::function<QString(const ImportColumn&)>& text)
{
    if (setup.FormGroup == 2) {
        row.GroupRow = ReadLeadingInteger(text(setup.FieldGroupRow));
        row.GroupRowPosition = ReadLeadingInteger(text(setup.FieldGroupRowPosition));
    } else if (setup.FormGroup == 1) {
        const std::pair<int, int> split = SplitRowAndPosition(text(setup.FieldGroupRowAndPosition));
        row.GroupRow = split.first;
        row.GroupRowPosition = split.second;
    }
}

void SetStandardTexts(const DetailsImportSettings& setup, CDetailsImportRow& row,
                      const std::function<QString(const ImportColumn&)>& text)
{
    row.Image = text(setup.FieldImage);
    row.Item = text(setup.FieldItem);
    row.Folder = text(setup.FieldFolder);
    row.Folder2 = text(setup.FieldFolder2);
    row.Family = text(setup.FieldFamily);
    row.Label = text(setup.FieldLabel);
    row.Pose = text(setup.FieldPose);
    row.Primary = text(setup.FieldPrimary);
    row.Cropping = text(setup.FieldCropping);
    row.Corrections = text(setup.FieldCorrections);
    row.Mask = text(setup.FieldMask);
    row.Background = text(setup.FieldBackground);
    row.Chromakey = text(setup.FieldChromakey);
    row.ChromaProtect = text(setup.FieldChromaProtect);
    row.Order = text(setup.FieldOrder);
    row.Retouch = text(setup.FieldRetouch);
    row.GroupNamed = text(setup.FieldGroupNamed);
    row.GroupRowName = text(setup.FieldGroupRowName);
    SetGroupRow(setup, row, text);
}

// The detail fields that have a column and pass the layout's test, in list order.
void SetDetailValues(const DetailsImportSettings& setup, const CDetailsFields& fields, CDetailsImportRow& row,
                     const std::function<bool(const ImportColumn&, QString&)>& text)
{
    const QString crlf = QStringLiteral("\r\n");
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        const ImportColumn column = setup.GetImportFieldColumn(field.Name);
        if (!column.IsConfigured())
            continue;
        QString value;
        if (!text(column, value))
            continue;
        // Runs before the conversion, so the stored value already has real line breaks: with "|"
        // as the setting, "a|b" becomes a, CR LF, b.
        if (!setup.FieldLineBreak.isNull())
            value.replace(setup.FieldLineBreak, crlf);
        row.Values.SetValue(field.Id, value.isEmpty() ? VARIANT()
                                                      : ConvertDetailValue(VariantFromQString(value), field.Type));
    }
}

// Compares the whole name, so "Family" matches "family" but "Family 2" does not.
bool MatchesAny(const QString& name, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Found by position rather than by cutting copies of the rest of the line.
QStringList SplitDelimitedLine(const QString& line, QChar separator)
{
    QStringList columns;
    const QString close = QString(kQuote) + separator;
    const int size = line.size();
    int pos = 0;
    // A separator at the very end adds no empty column: "a," gives one column, while ",a" gives an
    // empty one and "a". An empty line gives none.
    while (pos < size) {
        if (line[pos] == kQuote) {
            const int c = line.indexOf(close, pos + 1);
            QString field;
            if (c >= 0) {
                // For "a,b",c the closing pair is found at 4, so the column is the three
                // characters from 1, a,b, and the walk goes on at 6 with c.
                field = line.mid(pos + 1, c - pos - 1);
                pos = c + 2;
            } else {
                const int last = line.lastIndexOf(kQuote);
                // No closing pair means this is the last column. Text after its last quote is
                // dropped; if the opening quote is the only one, the rest of the line is taken.
                field = last > pos ? line.mid(pos + 1, last - pos - 1) : line.mid(pos + 1);
                pos = size;
            }
            field.replace(QLatin1String("\"\""), QLatin1String("\""));
            columns << field;
            continue;
        }
        const int c = line.indexOf(separator, pos);
        if (c < 0) {
            columns << line.mid(pos);
            break;
        }
        columns << line.mid(pos, c - pos);
        pos = c + 1;
    }
    return columns;
}

CDetailsImportRow ParseFixedImportRow(const DetailsImportSettings& setup, const CDetailsFields& fields,
                                      const QString& line)
{
    CDetailsImportRow row;
    // The standard columns take whatever FixedText returns, without the range test that the detail
    // fields get below.
    SetStandardTexts(setup, row, [&](const ImportColumn& column) { return FixedText(line, column); });
    // A one-character detail field is not read, unlike a standard column.
    SetDetailValues(setup, fields, row, [&](const ImportColumn& column, QString& value) {
        if (!(0 < column.From && column.From < column.To))
            return false;
        value = FixedText(line, column);
        return true;
    });
    return row;
}

CDetailsImportRow ParseDelimitedImportRow(const DetailsImportSettings& setup, const CDetailsFields& fields,
                                          const QString& line)
{
    const QStringList columns = SplitDelimitedLine(line, Separator(setup));

    CDetailsImportRow row;
    SetStandardTexts(setup, row, [&](const ImportColumn& column) { return Column(columns, column.No); });
    SetDetailValues(setup, fields, row, [&](const ImportColumn& column, QString& value) {
        // Unlike Column, this tells a missing column from an empty one: in a line of three
        // columns, a field set to column 4 is left without a value.
        if (column.No <= 0 || column.No > columns.size())
            return false;
        value = columns[column.No - 1];
        return true;
    });
    return row;
}

CDetailsImportRow ParseImportRow(const DetailsImportSettings& setup, const CDetailsFields& fields,
                                 const QString& line)
{
    return setup.FileType == 1 ? ParseDelimitedImportRow(setup, fields, line) : ParseFixedImportRow(setup, fields, line);
}

// Anything between the numbers separates them: "Row 2, Pos 14" gives 2 and 14, "R3" gives 3 and 0.
std::pair<int, int> SplitRowAndPosition(const QString& text)
{
    int numbers[2] = {0, 0};
    int i = 0;
    for (int& number : numbers) {
        while (i < text.size() && !text[i].isDigit())
            ++i;
        qint64 value = 0;
        bool any = false;
        for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
            // The 64-bit value leaves room for one more digit before the limit applies, so a long
            // run of digits ends at the largest int instead of overflowing.
            value = qMin<qint64>(value * 10 + (text[i].unicode() - '0'), std::numeric_limits<int>::max());
            any = true;
        }
        number = any ? int(value) : 0;
    }
    return {numbers[0], numbers[1]};
}

DetailsImportLineClass ClassifyImportRow(const CDetailsImportRow& row, const CDetailsFields& fields)
{
    DetailsImportLineClass line;
    // Joined without a blank, so a marker word may stand in either name or be split over both:
    // last name "9" and first name "9" make "99". Names that match no word leave the kind at
    // Subject.
    line.name = GetDetailsLastName(fields, row.Values) + GetDetailsFirstName(fields, row.Values);
    if (MatchesAny(line.name, {"[board]", "folder", "slate", "99"}))
        line.kind = DetailsImportLineKind::FolderSlate;
    else if (MatchesAny(line.name, {"[family]", "family"}))
        line.kind = DetailsImportLineKind::Family;
    else if (MatchesAny(line.name, {"[miscellaneous]", "blink"}))
        line.kind = DetailsImportLineKind::Miscellaneous;
    else if (MatchesAny(line.name, {"[group]", "group"}))
        line.kind = DetailsImportLineKind::Group;
    return line;
}

// The stream reads from the device through a pointer, so the device must outlive the reader. The
// settings are copied here; later changes to them have no effect.
DetailsImportReader::DetailsImportReader(QIODevice& device, const DetailsImportSettings& setup)
    : m_stream(&device),
      m_skipFirst(setup.SkipFirstLine),
      m_joinQuoted(setup.FileType == 1),
      m_separator(Separator(setup))
{
    m_stream.setCodec(ansi::codec());
    m_stream.setAutoDetectUnicode(true);
}

bool DetailsImportReader::ReadPhysical(QString& line)
{
    if (m_stream.atEnd())
        return false;
    line = m_stream.readLine();
    // Counts every line taken from the file, including those joined to an earlier one, so later
    // numbers still match the file.
    ++m_nextNumber;
    return true;
}

// Whether a quoted column is still open at the end: the columns are walked as ExtractToken
// cuts them, and the last one starts with a quote, has no quote before a separator, and
// holds no quote of its own after the opening one but doubled ones.
bool DetailsImportReader::EndsInsideQuotes(const QString& line) const
{
    // This walk must follow the same rules as SplitDelimitedLine. Otherwise lines would be joined
    // that the parser sees as complete, or cut inside a column.
    const QString close = QString(kQuote) + m_separator;
    int start = 0;
    while (start < line.size()) {
        if (line[start] != kQuote) {
            const int next = line.indexOf(m_separator, start);
            if (next < 0)
                return false;
            start = next + 1;
            continue;
        }
        const int c = line.indexOf(close, start + 1);
        if (c >= 0) {
            start = c + 2;
            continue;
        }
        // An even count means that the quotes after the opening one are only pairs, so the column
        // is open. For a,"b the rest holds none and the next line is needed; for a,"b" it holds
        // one, which closes the column.
        return line.midRef(start + 1).count(kQuote) % 2 == 0;
    }
    return false;
}

bool DetailsImportReader::Next(QString& line, int& lineNumber)
{
    for (;;) {
        const int number = m_nextNumber;
        if (!ReadPhysical(line))
            return false;
        if (m_joinQuoted) {
            QString more;
            // The quote test must come first, as ReadPhysical uses up a line. A quote that is
            // never closed joins lines up to the end of the file.
            while (EndsInsideQuotes(line) && ReadPhysical(more))
                line += QStringLiteral("\r\n") + more;
        }
        // Tested after joining, so a first line with a quoted line break is skipped as a whole.
        if (number == 0 && m_skipFirst)
            continue;
        // Trimming waits until the lines are joined, which keeps blanks before a line break inside
        // quotes. TAB counts as white space, so in a TAB-delimited file empty columns at the end
        // vanish and the parser treats them as missing.
        int end = line.size();
        while (end > 0 && line[end - 1].isSpace())
            --end;
        if (end == 0)
            continue;
        line.truncate(end);
        lineNumber = number;
        return true;
    }
}
