/*
 * Checks the layers below the import dialog: the table read from CSV text, the import model with
 * its mappings, unique columns and row rules, and the store that remembers those choices. Table
 * tests feed text through a stream and watch the model's signals; mapping tests set values and
 * count the announcements. For the store, remember takes a model's choices under a key and save
 * writes them to the settings; another store then needs load before restore can apply them to a
 * fresh model. Settings go through a temporary directory set up for each test.
 */
#include "controls/importsettingsholder.h"
#include "csvtext.h"
#include "import/csvmodel.h"
#include "import/importedfields.h"
#include "import/importfilemodel.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

using M = ImportFileModel;

using importtest::ModelOf;

// The header line fixes the width: the data row has five cells, but the table stays at three
// columns.
TEST(CsvModel, ShowsTheHeaderColumnsAndKeepsLongerRows)
{
    QString content = QStringLiteral("\"a\",\"b\",\"c\"\n\"ann\",\"12\",\"x\",\"extra\",\"more\"\n");
    QTextStream stream(&content);
    CsvModel model;
    // The tester is attached before the text is loaded, so it also checks the insert signals and
    // not only the finished table.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setStream(&stream);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("c"));
    // Rows are labelled from 1, so row 0 reads "1".
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(model.index(0, 1).data(Qt::EditRole).toString(), QStringLiteral("12"));
    EXPECT_FALSE(model.index(0, 1).data(Qt::ToolTipRole).isValid());
    // Reading puts the stream back at its start, so a caller can read the same text again from the
    // beginning.
    EXPECT_EQ(stream.pos(), 0);
}

TEST(CsvModel, WithoutHeaderNumbersTheColumnsOfTheWidestRow)
{
    QString content = QStringLiteral("1,2\n3,4,5,6\n7,8\n");
    QTextStream stream(&content);
    CsvModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setStream(&stream);
    // Nobody told the model so: it decided from the text, whose first line is made of numbers,
    // that there is no header.
    EXPECT_FALSE(model.hasHeader());
    // The second line is the widest, with four cells, and sets the width. Row 0 has two, so its
    // cell in column 3 has no value at all.
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Field 4"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_FALSE(model.index(0, 3).data().isValid());

    // The user's choice moves the first row between the header and the data.
    model.setHasHeader(true);
    EXPECT_EQ(model.rowCount(), 2);
    // The first line, "1,2", now names the columns, so the heading of column 1 is "2".
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("2"));
    model.setHasHeader(false);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("1"));
}

TEST(CsvModel, ASecondFileRemovesTheOldRowsAndColumnsFirst)
{
    // The files differ in delimiter and in width, so the second load has to detect the delimiter
    // afresh and change the columns.
    QString first = QStringLiteral("name,age\nann,12\nbob,13\n");
    QString second = QStringLiteral("x;y;z\n1;2;3\n");
    QTextStream one(&first), two(&second);
    CsvModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setStream(&one);
    QStringList order;
    // Notes the column count at the moment the rows go. "rows-2" in the expected order means that
    // the two old columns were still there, as a view needs while it drops rows. The handlers are
    // connected after the first load, so they see the second one only.
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { order << "rows-" + QString::number(model.columnCount()); });
    QObject::connect(&model, &QAbstractItemModel::columnsRemoved, [&] { order << "columns-"; });
    QObject::connect(&model, &QAbstractItemModel::columnsInserted, [&] { order << "columns+"; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { order << "rows+"; });
    model.setStream(&two);
    EXPECT_EQ(order, QStringList({"rows-2", "columns-", "columns+", "rows+"}));
    EXPECT_EQ(model.delimiter(), QLatin1Char(';'));
    model.setProperty("delimiter", QChar(QLatin1Char('|')));
    EXPECT_EQ(model.property("delimiter").toChar(), QLatin1Char('|'));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("3"));
}

TEST(ImportFileModel, PassesTheModelTesterOverTheFile)
{
    auto model = ModelOf("name,age\nann,12\nbob,13\n");
    // The text is already loaded when the tester starts, so this checks the finished table and not
    // the loading.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("bob"));
}

TEST(ImportFileModel, SetMappingAnnouncesOnlyADifference)
{
    auto model = ModelOf("a,b\n1,2\n");
    QSignalSpy changed(model.get(), &ImportFileModel::processChanged);
    M::Mapping mapping;
    mapping.setProcess(M::SubjectData);
    mapping.setAsField(CObjectID(QStringLiteral("7")));
    model->setMapping(1, mapping);
    // The same mapping a second time makes no announcement, so listeners are not woken for
    // nothing.
    model->setMapping(1, mapping);
    EXPECT_EQ(changed.count(), 1);
    mapping.setAsField(CObjectID(QStringLiteral("8")));
    model->setMapping(1, mapping);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toInt(), 1);
    // A name kept in a target of another code does not count.
    M::Mapping named = model->mapping(1);
    // The mapping points to an existing field, so a name for a new field plays no part in it. The
    // model compares only what the chosen target uses, and the count stays at 2.
    named.target().newFieldName = QStringLiteral("other");
    model->setMapping(1, named);
    EXPECT_EQ(changed.count(), 2);
}

TEST(ImportFileModel, EachProcessKeepsItsTargetUntilIgnored)
{
    M::Mapping mapping(QStringLiteral("Heading"));
    mapping.setProcess(M::SubjectData);
    // Until a name is given, the heading is proposed as the name of the new field.
    EXPECT_EQ(mapping.newFieldName(), QStringLiteral("Heading"));
    mapping.setAsNewField(QStringLiteral("Grade"), 1);
    // Each process holds its own target, so the family side starts with none while the subject
    // side keeps "Grade".
    mapping.setProcess(M::FamilyData);
    EXPECT_EQ(mapping.as(), M::AsNone);
    mapping.setProcess(M::SubjectData);
    EXPECT_EQ(mapping.as(), M::AsNewField);
    EXPECT_EQ(mapping.newFieldName(), QStringLiteral("Grade"));
    // Ignoring a column drops the stored target: subject data then starts afresh, with the heading
    // as the proposed name.
    mapping.setProcess(M::Ignore);
    mapping.setProcess(M::SubjectData);
    EXPECT_EQ(mapping.as(), M::AsNone);
    EXPECT_EQ(mapping.newFieldName(), QStringLiteral("Heading"));

    // Setting the image pose also switches the process, with no separate setProcess call.
    mapping.setImagePose();
    EXPECT_EQ(mapping.process(), M::ImageData);
    EXPECT_TRUE(mapping.isImagePose());
    EXPECT_FALSE(mapping.isOrderItem());
}

TEST(ImportFileModel, UniqueColumnAnnouncesThePreviousColumn)
{
    auto model = ModelOf("a,b,c\n1,2,3\n");
    QSignalSpy changed(model.get(), &ImportFileModel::uniqueColumnChanged);
    model->setUniqueColumn(3, 2);
    // Repeating the value is silent, so three calls give two signals.
    model->setUniqueColumn(3, 2);
    model->setUniqueColumn(3, -1);
    ASSERT_EQ(changed.count(), 2);
    // The arguments are the type, the new column and the one before it, with -1 for none. The
    // previous column is passed along so that a listener can refresh the header that loses the
    // mark.
    EXPECT_EQ(changed[0], QVariantList({3, 2, -1}));
    EXPECT_EQ(changed[1], QVariantList({3, -1, 2}));
    EXPECT_EQ(model->uniqueColumn(3), -1);
}

// Gives each test its own settings place and one subject list. The directory is declared first, so
// it is removed last, after the settings holder has been destroyed.
class ModelConfigurationsTest : public ::testing::Test {
protected:
    // setPath affects only QSettings objects made after the call, so settings must not be opened
    // before it.
    void SetUp() override { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path()); }

    static CDetailsFields SubjectFields()
    {
        CDetailsFields list;
        list.Add(CDetailsField(CObjectID(QStringLiteral("11")), QStringLiteral("Grade"), DetailTypeInteger));
        list.Add(CDetailsField(CObjectID(QStringLiteral("12")), QStringLiteral("Born"), DetailTypeDate));
        return list;
    }

    QTemporaryDir m_dir;
    ImportSettingsHolder m_settings;
    Fields m_subjects{nullptr, nullptr, Fields::KindSubject, SubjectFields()};
    FieldsByType m_fields{{3, &m_subjects}};
};

TEST_F(ModelConfigurationsTest, ARememberedMappingComesBackWhole)
{
    auto model = ModelOf("id,name,grade,born,class,tag\n1,ann,4,2003-05-12,A,x\n");
    M::Mapping id;
    // The columns get different kinds of target: a new field in 0, an existing one in 2, the
    // folder name in 4 and a job tag in 5. Columns 1 and 3 stay unmapped.
    id.setProcess(M::SubjectData);
    id.setAsNewField(QStringLiteral("Pupil id"), 0);
    model->setMapping(0, id);
    M::Mapping grade;
    grade.setProcess(M::SubjectData);
    grade.setAsField(CObjectID(QStringLiteral("11")));
    model->setMapping(2, grade);
    M::Mapping folder;
    folder.setProcess(M::FolderData);
    folder.setAsName();
    model->setMapping(4, folder);
    M::Mapping tag;
    tag.setJobTag();
    model->setMapping(5, tag);
    model->setUniqueColumn(3, 0);
    model->setUniqueColumn(5, 1); // images: not remembered
    // Always looks at no cell, so this rule needs no column and must come back without one.
    model->setRowRule(M::JobRule, M::Always);
    model->setRowRule(M::FolderRule, M::Contains, 4, QStringLiteral("Class"));
    model->setDateOrder(YMD);

    {
        // The first store ends with this block, so what the second one finds can only have come
        // through the settings.
        ModelConfigurations configurations(m_settings);
        configurations.remember(QStringLiteral("K"), m_fields, *model);
        configurations.save();
    }
    ModelConfigurations again(m_settings);
    again.load();
    // The headings are the same but the row is different: choices are remembered and data is not.
    auto restored = ModelOf("id,name,grade,born,class,tag\n2,bob,5,2004-01-01,B,y\n");
    ASSERT_TRUE(again.restore(QStringLiteral("K"), m_fields, *restored));
    EXPECT_EQ(restored->mapping(0).as(), M::AsNewField);
    EXPECT_EQ(restored->mapping(0).newFieldName(), QStringLiteral("Pupil id"));
    EXPECT_EQ(restored->mapping(2).fieldId(), CObjectID(QStringLiteral("11")));
    EXPECT_EQ(restored->mapping(4).process(), M::FolderData);
    EXPECT_EQ(restored->mapping(4).as(), M::AsName);
    EXPECT_TRUE(restored->mapping(5).isJobTag());
    EXPECT_EQ(restored->uniqueColumn(3), 0);
    // The unique column of type 5 was set to 1 above and comes back as -1, because it is left out
    // when storing.
    EXPECT_EQ(restored->uniqueColumn(5), -1);
    EXPECT_TRUE(restored->rowRule(M::JobRule).enabled);
    EXPECT_EQ(restored->rowRule(M::JobRule).condition, M::Always);
    EXPECT_TRUE(restored->rowRule(M::FolderRule).enabled);
    EXPECT_EQ(restored->rowRule(M::FolderRule).column, 4);
    EXPECT_EQ(restored->rowRule(M::FolderRule).text, QStringLiteral("Class"));
    EXPECT_EQ(restored->dateOrder(), YMD);
    EXPECT_FALSE(restored->rowRule(M::FamilyRule).enabled);
}

TEST_F(ModelConfigurationsTest, KeepsTheSixteenMostRecentAndMovesARememberedKeyToTheFront)
{
    auto model = ModelOf("a,b\n1,2\n");
    ModelConfigurations configurations(m_settings);
    // Keys "0" to "16" are 17 entries, one more than the store keeps. The newest is in front, so
    // "16" is first, and "0" has dropped off the end, which leaves "1" as the last.
    for (int i = 0; i < 17; ++i)
        configurations.remember(QString::number(i), m_fields, *model);
    ASSERT_EQ(configurations.entries().size(), 16);
    EXPECT_EQ(configurations.entries().first().first, QStringLiteral("16"));
    EXPECT_EQ(configurations.entries().last().first, QStringLiteral("1"));
    // A known key moves to the front and is not added twice, so nothing else is pushed out.
    configurations.remember(QStringLiteral("5"), m_fields, *model);
    EXPECT_EQ(configurations.entries().size(), 16);
    EXPECT_EQ(configurations.entries().first().first, QStringLiteral("5"));
}

// One stored text with what column 0 and the date order must look like after restoring it. The
// first member only names the case in the test output.
struct StoredCase {
    const char* what;
    const char* json;
    int as;
    int newFieldType;
    const char* newFieldName; // proposed for the column's new field
    int dateOrder;
    bool restored;
};

// GoogleTest finds this function by the type's namespace, so it has to stay beside StoredCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.what;
}

// Joins the settings fixture with the case parameter, so each case runs on a new fixture.
class StoredTextTest : public ModelConfigurationsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredTextTest, ReadsWhatItKnowsAndIgnoresTheRest)
{
    const StoredCase& c = GetParam();
    {
        // Writes one array entry by hand, under the group, array and key names that load reads. If
        // the stored layout changes, this has to change with it.
        QSettings& settings = m_settings.GetSettings();
        settings.beginGroup(QStringLiteral("Import File"));
        settings.beginWriteArray(QStringLiteral("Model Configuration"), 1);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("key"), QStringLiteral("K"));
        settings.setValue(QStringLiteral("value"), QByteArray(c.json));
        // The settings object is shared with the store below, so the array and the group have to
        // be closed; otherwise the store's own group would open inside this one.
        settings.endArray();
        settings.endGroup();
    }
    ModelConfigurations configurations(m_settings);
    configurations.load();
    auto model = ModelOf("a,b\n1,2\n");
    // An unknown value inside valid JSON does not make restore fail; only text that cannot be
    // parsed gives false and leaves the model as it was.
    EXPECT_EQ(configurations.restore(QStringLiteral("K"), m_fields, *model), c.restored);
    EXPECT_EQ(model->mapping(0).as(), c.as);
    EXPECT_EQ(model->mapping(0).newFieldType(), c.newFieldType);
    EXPECT_EQ(model->mapping(0).newFieldName(), QString::fromUtf8(c.newFieldName));
    EXPECT_EQ(model->dateOrder(), c.dateOrder);
}

// The list entry at position 0 belongs to column 0, and a list shorter than the file is accepted.
// Type names are matched without regard to case, so "integer" gives 1, while a date order must be
// written exactly. "GRADE" finds the existing field Grade even though the stored type says Text,
// so it becomes a field target and not a new field.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredTextTest,
    ::testing::Values(
        StoredCase{"LowerCaseDateOrderIsUnknown", R"({ "process" : [ ], "date-order" : "ymd" })", M::AsNone, 0, "",
                   NoDateOrder, true},
        StoredCase{"TypeNamesIgnoreCase",
                   R"({ "process" : [ { "as" : "subject-data", "map" : "field", "field" : { "name" : "Age", "type" : "integer" } } ] })",
                   M::AsNewField, 1, "Age", NoDateOrder, true},
        StoredCase{"GraphicBecomesText",
                   R"({ "process" : [ { "as" : "subject-data", "map" : "field", "field" : { "name" : "Pic", "type" : "Graphic" } } ] })",
                   M::AsNewField, 0, "Pic", NoDateOrder, true},
        // Turned into a new field in the wizard, it is named after the column's heading.
        StoredCase{"AnExistingFieldInOtherCase",
                   R"({ "process" : [ { "as" : "subject-data", "map" : "field", "field" : { "name" : "GRADE", "type" : "Text" } } ] })",
                   M::AsField, 0, "a", NoDateOrder, true},
        StoredCase{"ABlankSavedNameTakesTheHeading",
                   R"({ "process" : [ { "as" : "subject-data", "map" : "field", "field" : { "name" : " ", "type" : "Text" } } ] })",
                   M::AsNewField, 0, "a", NoDateOrder, true},
        StoredCase{"NotJson", "{ \"process\" : [ { \"as\" ", M::AsNone, 0, "", NoDateOrder, false}));

} // namespace
