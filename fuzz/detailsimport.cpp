// Feeds arbitrary bytes to the details import reader as a file, under delimited (comma and
// TAB) and fixed-width settings, and parses and classifies every line it gives. Nothing may
// crash; every line given is non-empty, has no trailing white space, and numbers grow; the
// columns of a delimited line are those ExtractToken cuts.

#include "document/details/details.h"
#include "document/details/detailsimport.h"
#include "foundation/texthelpers.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

const CDetailsFields& SubjectFields()
{
    static const CDetailsFields fields = [] {
        CDetailsFields f;
        f.Add(CDetailsField(CObjectID(u"1"), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        f.Add(CDetailsField(CObjectID(u"2"), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        f.Add(CDetailsField(CObjectID(u"3"), QStringLiteral("Seat"), DetailTypeInteger));
        f.Add(CDetailsField(CObjectID(u"4"), QStringLiteral("Born"), DetailTypeDate));
        f.Add(CDetailsField(CObjectID(u"5"), QStringLiteral("Fee"), DetailTypeCurrency));
        return f;
    }();
    return fields;
}

DetailsImportSettings Settings(int fileType, bool tab, uint8_t flags)
{
    DetailsImportSettings s;
    s.FileType = fileType;
    s.FieldDelimitedTab = tab;
    s.SkipFirstLine = flags & 1;
    s.FieldLineBreak = flags & 2 ? QLatin1Char('|') : QChar();
    s.FormGroup = (flags >> 2) % 3;
    s.FieldItem = {1, 4, 1};
    s.FieldFolder = {3, 9, 2};
    s.FieldImage = {0, 0, 7};
    s.FieldGroupRow = {10, 12, 3};
    s.FieldGroupRowPosition = {12, 14, 4};
    s.FieldGroupRowAndPosition = {5, 15, 5};
    s.SetImportFieldColumn(QStringLiteral("First"), {2, 8, 2});
    s.SetImportFieldColumn(QStringLiteral("Last"), {8, 20, 3});
    s.SetImportFieldColumn(QStringLiteral("Seat"), {20, 24, 4});
    s.SetImportFieldColumn(QStringLiteral("Born"), {24, 34, 5});
    s.SetImportFieldColumn(QStringLiteral("Fee"), {34, 40, 6});
    return s;
}

void ReadAll(const QByteArray& bytes, const DetailsImportSettings& settings)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DetailsImportReader reader(buffer, settings);
    QString line;
    int number = -1;
    int previous = -1;
    while (reader.Next(line, number)) {
        if (line.isEmpty() || line.back().isSpace() || number <= previous)
            abort();
        previous = number;
        if (settings.FileType == 1) {
            // The splitter by position cuts exactly what ExtractToken cuts.
            const QChar separator = settings.FieldDelimitedTab ? QLatin1Char('\t') : settings.FieldDelimiter;
            QStringList cut;
            QString rest = line;
            while (!rest.isEmpty())
                cut << ExtractToken(rest, separator);
            if (cut != SplitDelimitedLine(line, separator))
                abort();
        }
        const CDetailsImportRow row = ParseImportRow(settings, SubjectFields(), line);
        ClassifyImportRow(row, SubjectFields());
        SplitRowAndPosition(row.Folder);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    ReadAll(bytes, Settings(1, false, flags));
    ReadAll(bytes, Settings(1, true, flags));
    ReadAll(bytes, Settings(0, false, flags));
    return 0;
}
