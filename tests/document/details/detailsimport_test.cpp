// The import file as the details import reads it: lines, rows in both layouts, values, line
// kinds; and the cells the details text export writes.

#include "document/details/details.h"
#include "document/details/detailsexport.h"
#include "document/details/detailsimport.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

struct Line {
    int number;
    QString text;
};

std::vector<Line> ReadAll(const QByteArray& bytes, const DetailsImportSettings& setup)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DetailsImportReader reader(buffer, setup);
    std::vector<Line> lines;
    Line line;
    while (reader.Next(line.text, line.number))
        lines.push_back(line);
    return lines;
}

CDetailsFields SubjectFields()
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(QStringLiteral("fn")), QStringLiteral("First Name"), DetailTypeText,
                             DetailSpecialFirstName));
    fields.Add(CDetailsField(CObjectID(QStringLiteral("ln")), QStringLiteral("Last Name"), DetailTypeText,
                             DetailSpecialLastName));
    fields.Add(CDetailsField(CObjectID(QStringLiteral("gr")), QStringLiteral("Grade"), DetailTypeInteger));
    fields.Add(CDetailsField(CObjectID(QStringLiteral("nt")), QStringLiteral("Note")));
    return fields;
}

QString Value(const CDetailsImportRow& row, const char* field)
{
    return VariantToQString(row.Values.GetValue(CObjectID(QLatin1String(field))));
}

TEST(DetailsImportReader, NumbersEveryLineAndSkipsBlankOnes)
{
    DetailsImportSettings setup;
    setup.SkipFirstLine = true;
    const std::vector<Line> lines = ReadAll("\r\nfirst\r\n   \t\r\nsecond \t\t\r\n\r\nthird", setup);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_EQ(lines[0].text, QStringLiteral("first")) << "an empty first line is the one skipped";
    EXPECT_EQ(lines[1].number, 3);
    EXPECT_EQ(lines[1].text, QStringLiteral("second")) << "trailing tabs go before parsing";
    EXPECT_EQ(lines[2].number, 5);
}

TEST(DetailsImportReader, DecodesTheCodePageOrTheByteOrderMark)
{
    DetailsImportSettings setup;
    EXPECT_EQ(ReadAll("M\xFCller,Z\xE9", setup).at(0).text, QStringLiteral("M\u00FCller,Z\u00E9"));
    EXPECT_EQ(ReadAll("\xEF\xBB\xBFM\xC3\xBCller\r\n", setup).at(0).text, QStringLiteral("M\u00FCller"));
    const QString utf16 = QStringLiteral("\uFEFFM\u00FCller,\u0141\r\n");
    const QByteArray utf16Bytes(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    EXPECT_EQ(ReadAll(utf16Bytes, setup).at(0).text, QStringLiteral("M\u00FCller,\u0141"));
}

TEST(DetailsImportReader, JoinsLinesThatEndInsideAQuotedColumn)
{
    DetailsImportSettings setup;
    const std::vector<Line> lines =
        ReadAll("1,\"two\r\nlines\",x\r\n2,\"said \"\"hi\"\"\r\nthen\"\r\n3,plain \"quote\r\n4,\"a,b\"\r\n", setup);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, QStringLiteral("1,\"two\r\nlines\",x"));
    EXPECT_EQ(lines[1].number, 2) << "the joined line keeps the number of its first line";
    EXPECT_EQ(lines[1].text, QStringLiteral("2,\"said \"\"hi\"\"\r\nthen\""));
    EXPECT_EQ(lines[2].number, 4);
    EXPECT_EQ(lines[3].text, QStringLiteral("4,\"a,b\""));

    setup.FileType = 0;
    EXPECT_EQ(ReadAll("1,\"two\r\nlines\"", setup).size(), 2u) << "fixed-width lines are never joined";
}

TEST(ParseDelimitedImportRow, QuotesRaggedRowsAndValues)
{
    DetailsImportSettings setup;
    setup.FieldItem = {0, 0, 1};
    setup.FieldFolder = {0, 0, 2};
    setup.FieldLabel = {0, 0, 9}; // beyond the row
    setup.SetImportFieldColumn(QStringLiteral("first name"), {0, 0, 3});
    setup.SetImportFieldColumn(QStringLiteral("LAST NAME"), {0, 0, 4});
    setup.SetImportFieldColumn(QStringLiteral("Grade"), {0, 0, 5});
    setup.SetImportFieldColumn(QStringLiteral("Note"), {0, 0, 6});
    setup.FieldLineBreak = QLatin1Char('|');
    const CDetailsFields fields = SubjectFields();

    const CDetailsImportRow row =
        ParseDelimitedImportRow(setup, fields, QStringLiteral("K1,\"Room, 4\",Ann,\"O\"\"Neil\",7,a|b"));
    EXPECT_EQ(row.Item, QStringLiteral("K1"));
    EXPECT_EQ(row.Folder, QStringLiteral("Room, 4"));
    EXPECT_EQ(row.Label, QString());
    EXPECT_EQ(Value(row, "fn"), QStringLiteral("Ann"));
    EXPECT_EQ(Value(row, "ln"), QStringLiteral("O\"Neil"));
    EXPECT_EQ(row.Values.GetValue(CObjectID(QStringLiteral("gr"))).vt, VT_I4);
    EXPECT_EQ(Value(row, "nt"), QStringLiteral("a\r\nb"));

    const CDetailsImportRow ragged = ParseDelimitedImportRow(setup, fields, QStringLiteral("K2,Room x\"y,Bo"));
    EXPECT_EQ(ragged.Folder, QStringLiteral("Room x\"y")) << "a column not starting with a quote ends at the comma";
    EXPECT_EQ(Value(ragged, "fn"), QStringLiteral("Bo"));
    EXPECT_FALSE(ragged.Values.HasValue(CObjectID(QStringLiteral("ln")))) << "missing columns are not read";

    setup.FieldDelimitedTab = true;
    setup.FormGroup = 2;
    setup.FieldGroupRow = {0, 0, 2};
    setup.FieldGroupRowPosition = {0, 0, 3};
    const CDetailsImportRow tabbed = ParseDelimitedImportRow(setup, fields, QStringLiteral("K3\t3rd\tx3\t,b"));
    EXPECT_EQ(tabbed.GroupRow, 3);
    EXPECT_EQ(tabbed.GroupRowPosition, 0);
    EXPECT_EQ(Value(tabbed, "ln"), QStringLiteral(",b"));
}

TEST(ParseFixedImportRow, StandardColumnsReadOneCharacterDetailFieldsDoNot)
{
    DetailsImportSettings setup;
    setup.FileType = 0;
    setup.FieldItem = {5, 5, 0};
    setup.FieldFolder = {0, 3, 0};
    setup.FieldFamily = {20, 30, 0};
    setup.FormGroup = 1;
    setup.FieldGroupRowAndPosition = {6, 12, 0};
    setup.SetImportFieldColumn(QStringLiteral("First Name"), {5, 5, 0});
    setup.SetImportFieldColumn(QStringLiteral("Last Name"), {13, 18, 0});
    const CDetailsImportRow row = ParseFixedImportRow(setup, SubjectFields(), QStringLiteral("AB  Xr2 p14  Smith"));
    EXPECT_EQ(row.Item, QStringLiteral("X"));
    EXPECT_EQ(row.Folder, QStringLiteral("AB"));
    EXPECT_EQ(row.Family, QString()) << "beyond the line";
    EXPECT_EQ(row.GroupRow, 2);
    EXPECT_EQ(row.GroupRowPosition, 14);
    EXPECT_FALSE(row.Values.HasValue(CObjectID(QStringLiteral("fn"))));
    EXPECT_EQ(Value(row, "ln"), QStringLiteral("Smith"));
}

TEST(ClassifyImportRow, NamesMakeTheLineKind)
{
    const CDetailsFields fields = SubjectFields();
    struct Case {
        const char* last;
        const char* first;
        DetailsImportLineKind kind;
    } cases[] = {
        {"SLATE", "", DetailsImportLineKind::FolderSlate},  {"Fam", "ily", DetailsImportLineKind::Family},
        {"[miscellaneous]", "", DetailsImportLineKind::Miscellaneous},
        {"gro", "up", DetailsImportLineKind::Group},         {"Smith", "Ann", DetailsImportLineKind::Subject},
        {"9", "9", DetailsImportLineKind::FolderSlate},
    };
    for (const Case& c : cases) {
        CDetailsImportRow row;
        row.Values.SetValue(CObjectID(QStringLiteral("ln")), VariantFromQString(QLatin1String(c.last)));
        if (*c.first)
            row.Values.SetValue(CObjectID(QStringLiteral("fn")), VariantFromQString(QLatin1String(c.first)));
        EXPECT_EQ(int(ClassifyImportRow(row, fields).kind), int(c.kind)) << c.last << c.first;
    }
}

TEST(SplitRowAndPosition, TakesTheFirstTwoRunsOfDigits)
{
    EXPECT_EQ(SplitRowAndPosition(QStringLiteral("row 3, seat 12")), std::make_pair(3, 12));
    EXPECT_EQ(SplitRowAndPosition(QStringLiteral("4")), std::make_pair(4, 0));
    EXPECT_EQ(SplitRowAndPosition(QString()), std::make_pair(0, 0));
}

TEST(DetailsExportCells, CorrectionsAndCroppingInEveryFormat)
{
    const int six[6] = {5, -3, 0, 0, 0, 2};
    const double crop[3] = {0.12, 0.05, 1.0};
    struct Case {
        int format;
        const char* corrections;
        const char* noImageCorrections;
        const char* cropping;
        const char* noImageCropping;
    } cases[] = {
        {0, "I+5/C-3/R0/G0/B0/S+2", "/////", "X+12/Y-5/S100", "//"},
        {1, "I+5C-3R0G0B0S+2", "", "X+12Y-5S100", ""},
        {2, "+5-3 0 0 0+2", "", "+12-5 100", ""},
        {3, "+5;-3;0;0;0;+2", ";;;;;", "+12;-5;100", ";;"},
        {4, "+5/-3/0/0/0/+2", "/////", "+12/-5/100", "//"},
        {9, "I+5/C-3/R0/G0/B0/S+2", "/////", "X+12/Y-5/S100", "//"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatExportCorrections(c.format, QLatin1Char(';'), six), QLatin1String(c.corrections)) << c.format;
        EXPECT_EQ(FormatExportCorrections(c.format, QLatin1Char(';'), nullptr), QLatin1String(c.noImageCorrections));
        EXPECT_EQ(FormatExportCropping(c.format, QLatin1Char(';'), crop), QLatin1String(c.cropping)) << c.format;
        EXPECT_EQ(FormatExportCropping(c.format, QLatin1Char(';'), nullptr), QLatin1String(c.noImageCropping));
    }
    const double tiny[3] = {0.004, 0, 0.5};
    EXPECT_EQ(FormatExportCropping(1, QLatin1Char(','), tiny), QStringLiteral("X+0Y0S50"));
}

TEST(DetailsExportCells, FixedWidthAndDelimitedRules)
{
    DetailsExportSetup fixed;
    fixed.FileType = 0;
    DetailsExportColumn five{QString(), QStringLiteral("x"), 5};
    DetailsExportColumn none{QString(), QStringLiteral("x"), 0};
    QString line;
    AppendExportCell(line, true, fixed, five, QStringLiteral("42"), true, false);
    AppendExportCell(line, false, fixed, five, QStringLiteral("ab"), false, false);
    AppendExportCell(line, false, fixed, none, QStringLiteral("gone"), false, false);
    AppendExportCell(line, false, fixed, five, QStringLiteral("toolong"), false, false);
    EXPECT_EQ(line, QStringLiteral("   42ab   toolo"));

    DetailsExportSetup comma;
    line.clear();
    AppendExportCell(line, true, comma, five, QStringLiteral("a,b\rc"), false, false);
    AppendExportCell(line, false, comma, five, QStringLiteral("+1,+2"), false, true);
    EXPECT_EQ(line, QStringLiteral("a_b_c,+1,+2"));
    DetailsExportSetup tab;
    tab.FieldDelimitedTab = true;
    line.clear();
    AppendExportCell(line, true, tab, five, QStringLiteral("a,b"), false, false);
    AppendExportCell(line, false, tab, five, QString(), false, false);
    EXPECT_EQ(line, QStringLiteral("a,b\t"));
}

} // namespace
