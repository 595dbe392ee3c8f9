/*
 * Runs the bulk commands on an open document and checks the stored values, the events sent and the
 * exact bytes of the exported file. SetUp builds the store's maker, fetches the field ids, adds
 * one folder and attaches the event log last. The commands take no settings as arguments but read
 * them from shared state kept per kind, so a test must set them for the right kind before each
 * call. Tests that check events empty the log first, because adding subjects is logged too.
 */
#pragma once

// The bulk details commands of the document (populate, change case, the details text
// export) as one typed suite that every store runs. A maker is default-constructible, holds
// a document with an empty job open while it lives, and answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   // Replace the subject, family or folder field list and answer it with the store's ids.
//   CDetailsFields SetItemFields(const CDetailsFields&);
//   CDetailsFields SetFamilyFields(const CDetailsFields&);

#include "../people/peopleeventlog.h"

#include "document/details/details.h"
#include "document/details/detailsbulk.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "document/details/detailsimport.h"
#include "document/images/imagetypes.h"
#include "document/people/itemslist.h"
#include "foundation/localehelpers.h"
#include "platform/ansi.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "platform/profile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bulktest {

using peopletest::Q;
using peopletest::W;

inline QString Text(const VARIANT& value)
{
    return VariantToQString(value);
}

// Subject fields: Code (text), Seat (integer), First and Last (names).
struct BulkFields {
    // The ids as the store gave them, not those in List(). They are unset until GiveTo has run.
    CObjectID code, seat, first, last;

    // GiveTo and the tests find the fields by position, so new fields belong at the end. The two
    // special types let the document build a subject's name from First and Last, as the "{name}"
    // column shows.
    static CDetailsFields List()
    {
        CDetailsFields fields;
        // A job file takes the ids as given; a database gives its own.
        fields.Add(CDetailsField(CObjectID(QStringLiteral("f1")), QStringLiteral("Code")));
        fields.Add(CDetailsField(CObjectID(QStringLiteral("f2")), QStringLiteral("Seat"), DetailTypeInteger));
        fields.Add(CDetailsField(CObjectID(QStringLiteral("f3")), QStringLiteral("First Name"), DetailTypeText,
                                 DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(QStringLiteral("f4")), QStringLiteral("Last Name"), DetailTypeText,
                                 DetailSpecialLastName));
        return fields;
    }
    // Relies on the maker answering the fields in the order they were handed over, since only the
    // position ties an id to its field.
    template <class Maker>
    void GiveTo(Maker& maker)
    {
        const CDetailsFields given = maker.SetItemFields(List());
        code = given.GetAt(0).Id;
        seat = given.GetAt(1).Id;
        first = given.GetAt(2).Id;
        last = given.GetAt(3).Id;
    }
};

// The bulk brackets and the subject changes a document sends, in order; "other" for the rest.
class BulkEventLog : public DocumentEventLog {
protected:
    // An event of another type still leaves an entry, so a check for an empty log covers all
    // events the log receives and not just the three named here.
    QString Describe(Event& event) override
    {
        if (IsEvent<ItemMultipleBeginEvent>(event))
            return QStringLiteral("ItemMultipleBeginEvent");
        if (IsEvent<ItemMultipleEndEvent>(event))
            return QStringLiteral("ItemMultipleEndEvent");
        if (auto* change = EventCast<ChangeItemEvent>(event))
            return peopletest::Ev("ChangeItemEvent", {change->id});
        return QStringLiteral("other");
    }
};

// The file the details export writes for the subjects with the setup ("" when it fails).
inline QByteArray ExportedSubjects(CTheDocument& document, const DetailsExportSetup& setup,
                                   const QList<CObjectID>& subjects)
{
    // The setup reaches ExportItems through the shared settings of the subjects and stays in force
    // after this function returns.
    SetDetailsExportSetup(DetailsKindSubjects, setup);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subjects.txt"));
    QFile file(path);
    // The file is opened only if the export reported success. ADD_FAILURE is used because the
    // ASSERT macros need a function that returns void; the test goes on with an empty array, which
    // then fails its comparison.
    if (!document.ExportItems(path, subjects) || !file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the export wrote no file";
        return QByteArray();
    }
    return file.readAll();
}

// The fixture is built anew for each test and each maker type, so each test starts with one
// folder, no subjects and the four fields.
template <class Maker>
class DetailsBulkContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked before a maker exists, because making one opens a document. After the skip gtest
        // does not run the test body, so the null m_maker is not used.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        fields.GiveTo(*m_maker);
        m_folder = Document().AddFolder(CObjectID(), W("Class 1"), CDetailsValues());
        // Attached last, so the log doesn't hold the events of the field list and the folder.
        log.Attach(Document());
    }

    CTheDocument& Document() { return m_maker->Document(); }

    // Adds a subject to the fixture's folder. An empty list makes a subject without any values,
    // which the tests use as the case with nothing to read.
    CObjectID AddSubject(std::initializer_list<std::pair<CObjectID, VARIANT>> values, const char* label = "")
    {
        CDetailsValues map;
        for (const auto& value : values)
            map.SetValue(value.first, value.second);
        return Document().AddItemWithValues(m_folder, W(label), map);
    }

    // Null until SetUp has passed the check for a missing store.
    std::unique_ptr<Maker> m_maker;
    BulkFields fields;
    CObjectID m_folder;
    BulkEventLog log; // detached before the maker's document goes
};

// The tests below reach the fixture through "this->", because the base class depends on the type
// parameter and its members are not found by plain name.
TYPED_TEST_SUITE_P(DetailsBulkContract);

TYPED_TEST_P(DetailsBulkContract, PopulateNumbersAfterTheHighestValueTheListHolds)
{
    CTheDocument& document = this->Document();
    const CObjectID code = this->fields.code;
    // Subjects 3 and 6 have no code; the others hold S0001 ... S0006.
    QList<CObjectID> ids;
    // Counts only the subjects that get a code, so the numbers have no gap: subject 4 holds S0003
    // and subject 8 holds S0006.
    int held = 0;
    for (int i = 1; i <= 8; ++i) {
        if (i == 3 || i == 6)
            ids << this->AddSubject({});
        else
            ids << this->AddSubject({{code, VariantFromQString(QStringLiteral("S%1").arg(++held, 4, 10, QLatin1Char('0')))}});
    }
    PopulateSettings settings;
    // The field is named "Code"; the target is found without regard to case.
    settings.Field = QStringLiteral("CODE");
    settings.StartNumber = 1;
    // The length covers the digits only. The prefix comes on top, so 7 becomes "S0007".
    settings.Length = 4;
    settings.Prefix = QStringLiteral("S");
    SetPopulateSettings(DetailsKindSubjects, settings);
    // Drops the events of the eight additions, so that the first entry below is the start of the
    // populate bracket.
    this->log.Take();

    document.PopulateItemFields(ids);

    // Counting starts at 1, but 1 to 6 are held by subjects in the list, so the two without a code
    // get 7 and 8.
    EXPECT_EQ(Text(document.GetItemDetailValue(ids[2], code)), QStringLiteral("S0007"));
    EXPECT_EQ(Text(document.GetItemDetailValue(ids[5], code)), QStringLiteral("S0008"));
    EXPECT_EQ(Text(document.GetItemDetailValue(ids[7], code)), QStringLiteral("S0006")) << "values stay";
    const QStringList events = this->log.Take();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(), QStringLiteral("ItemMultipleBeginEvent"));
    EXPECT_EQ(events.last(), QStringLiteral("ItemMultipleEndEvent"));
    // Exactly two changes: subjects that keep their value are not written again and send no event.
    EXPECT_EQ(events.filter(QStringLiteral("ChangeItemEvent")),
              (QStringList{peopletest::Ev("ChangeItemEvent", {ids[2]}), peopletest::Ev("ChangeItemEvent", {ids[5]})}));

    // The prefix "S" is still set but has no effect on an integer field, which gets the plain
    // numbers 7 and 8.
    settings.Field = QStringLiteral("Seat");
    settings.StartNumber = 7;
    settings.Overwrite = true;
    SetPopulateSettings(DetailsKindSubjects, settings);
    // The list is given in reverse, so the second subject gets the start number. Numbers follow
    // the order of the call, not the order of creation.
    document.PopulateItemFields({ids[1], ids[0]});
    EXPECT_EQ(document.GetItemDetailValue(ids[1], this->fields.seat).vt, VT_I4);
    EXPECT_EQ(Text(document.GetItemDetailValue(ids[1], this->fields.seat)), QStringLiteral("7")) << "list order";
    EXPECT_EQ(Text(document.GetItemDetailValue(ids[0], this->fields.seat)), QStringLiteral("8"));

    this->log.Take();
    settings.Field = QStringLiteral("No such field");
    SetPopulateSettings(DetailsKindSubjects, settings);
    document.PopulateItemFields(ids);
    EXPECT_TRUE(this->log.Take().isEmpty()) << "an unknown target changes nothing and sends nothing";
}

TYPED_TEST_P(DetailsBulkContract, PopulateLengthMustHoldTheJobsSubjects)
{
    CTheDocument& document = this->Document();
    for (int i = 0; i < 100; ++i)
        this->AddSubject({});
    // The count takes in all subjects of the job, and it is what the lower limit of the length is
    // worked out from.
    ASSERT_EQ(document.CountDetailsObjects(DetailsKindSubjects), 100);
    PopulateSettings random;
    random.Type = 1;
    random.Random = 0;
    const auto text = PopulateLengthRange(random, DetailTypeText, document.CountDetailsObjects(DetailsKindSubjects));
    // Together the two checks pin the limit to 4: 100 subjects need 100000 possible values, and
    // length 3 gives only 46656.
    EXPECT_GT(text.first, 3) << "length 3 is refused";
    EXPECT_LE(text.first, 4) << "length 4 is taken";
    random.Random = 2;
    const auto integer =
        PopulateLengthRange(random, DetailTypeInteger, document.CountDetailsObjects(DetailsKindSubjects));
    EXPECT_EQ(integer.second, 9);
}

TYPED_TEST_P(DetailsBulkContract, PopulateFolderTagsAndFixedTexts)
{
    CTheDocument& document = this->Document();
    const CObjectID second = document.AddFolder(CObjectID(), W("Class 2"), CDetailsValues());
    // Two tags, so that the test can tell replacing the whole set from adding to it or changing
    // one tag.
    document.SetFolderTags(this->m_folder, {W("old"), W("older")});
    PopulateSettings settings;
    settings.Field = QStringLiteral("{tag}");
    settings.Type = 2;
    // "@folder" is filled in for each object, here with the folder's own name, so the same setting
    // gives "Room Class 1" and "Room Class 2".
    settings.Fixed = QStringLiteral("Room @folder");
    settings.Overwrite = true;
    SetPopulateSettings(DetailsKindFolders, settings);
    document.PopulateFolderFields({this->m_folder, second});
    EXPECT_EQ(document.GetFolderTags(this->m_folder), (std::set<CStringW>{W("Room Class 1")}));
    EXPECT_EQ(document.GetFolderTags(second), (std::set<CStringW>{W("Room Class 2")}));
}

TYPED_TEST_P(DetailsBulkContract, ChangeCaseRewritesEveryListedSubject)
{
    CTheDocument& document = this->Document();
    const CObjectID last = this->fields.last;
    const CObjectID a = this->AddSubject({{last, VariantFromQString(QStringLiteral("mcdonald-SMITH"))}});
    const CObjectID b = this->AddSubject({{last, VariantFromQString(QStringLiteral("o'brien"))}});
    const CObjectID c = this->AddSubject({});
    ChangeCaseSettings settings;
    // Matches the field "Last Name" whatever the case.
    settings.Field = QStringLiteral("LAST NAME");
    settings.Type = 2;
    SetChangeCaseSettings(DetailsKindSubjects, settings);
    // The three additions were logged, so they are dropped before the command runs.
    this->log.Take();

    document.ChangeItemFieldCase({a, b, c});

    EXPECT_EQ(Text(document.GetItemDetailValue(a, last)), QStringLiteral("McDonald-Smith"));
    EXPECT_EQ(Text(document.GetItemDetailValue(b, last)), QStringLiteral("O'Brien"));
    // The subject without a last name still reads as an empty text after the change.
    EXPECT_EQ(Text(document.GetItemDetailValue(c, last)), QString());
    const QStringList events = this->log.Take();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(), QStringLiteral("ItemMultipleBeginEvent"));
    EXPECT_EQ(events.last(), QStringLiteral("ItemMultipleEndEvent"));
    EXPECT_TRUE(events.contains(peopletest::Ev("ChangeItemEvent", {a})));

    // Both targets exist but are refused for subjects: the name is no field of its own there, and
    // the seat is an integer. Refusing means that not even the begin and end events are sent.
    for (const char* field : {"{name}", "Seat"}) {
        settings.Field = QLatin1String(field);
        SetChangeCaseSettings(DetailsKindSubjects, settings);
        document.ChangeItemFieldCase({a, b, c});
        EXPECT_TRUE(this->log.Take().isEmpty()) << field << " is not a text field of subjects";
    }
}

TYPED_TEST_P(DetailsBulkContract, ChangeCaseRenamesFamiliesAndFolders)
{
    CTheDocument& document = this->Document();
    const CObjectID family = document.AddFamily(CObjectID(), this->m_folder, W("the smiths"), CDetailsValues());
    ChangeCaseSettings settings;
    // For families and folders "{name}" is the stored name itself, so here it is a valid target,
    // unlike for subjects.
    settings.Field = QStringLiteral("{name}");
    settings.Type = 0;
    SetChangeCaseSettings(DetailsKindFamilies, settings);
    // The same object is changed and set again for the other kind. Each kind keeps its own
    // settings, so families are still turned to capitals while folders go to small letters.
    settings.Type = 1;
    SetChangeCaseSettings(DetailsKindFolders, settings);
    document.ChangeFamilyFieldCase({family});
    document.ChangeFolderFieldCase({this->m_folder});
    EXPECT_EQ(Q(document.GetFamilyName(family)), QStringLiteral("THE SMITHS"));
    EXPECT_EQ(Q(document.GetFolderName(this->m_folder)), QStringLiteral("class 1"));
}

TYPED_TEST_P(DetailsBulkContract, ExportWritesTheRowsBytesAndTheImportReadsThemBack)
{
    CTheDocument& document = this->Document();
    const BulkFields& f = this->fields;
    const CObjectID ann = this->AddSubject({{f.first, VariantFromQString(QStringLiteral("Ann"))},
                                            {f.last, VariantFromQString(QStringLiteral("Smith"))},
                                            {f.seat, VariantFromI4(7)},
                                            {f.code, VariantFromQString(QStringLiteral("a,b"))}},
                                           "L1");
    const CObjectID zoe = this->AddSubject({{f.first, VariantFromQString(QStringLiteral("Zo\u00EB"))},
                                            {f.last, VariantFromQString(QStringLiteral("M\u00FCller"))}});
    const CObjectID none = this->AddSubject({});

    DetailsExportSetup setup;
    // None of the three subjects has an image, so without this flag the file would have no rows,
    // as the end of the test shows.
    setup.IncludeUnmatched = true;
    // A column names either a built-in value in braces or a field by its title. The title "Gone"
    // belongs to no field and must leave an empty cell, so that the columns after it keep their
    // places.
    setup.Columns = {{QStringLiteral("{name}"), QString(), 0},        {QString(), QStringLiteral("last name"), 0},
                     {QString(), QStringLiteral("Seat"), 0},          {QStringLiteral("{label}"), QString(), 0},
                     {QString(), QStringLiteral("Code"), 0},          {QStringLiteral("{folder}"), QString(), 0},
                     {QString(), QStringLiteral("Gone"), 0},          {QStringLiteral("{image:no}"), QString(), 0},
                     {QStringLiteral("{image:corrections}"), QString(), 0}};
    SetDetailsExportSetup(DetailsKindSubjects, setup);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subjects.txt"));
    // The list order differs from the order of creation, and the rows must follow the list.
    ASSERT_TRUE(document.ExportItems(path, {zoe, ann, none}));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One byte per character: EB and FC are the two accented letters. The code "a,b" becomes
    // "a_b", because the comma is the delimiter and would otherwise split the cell. The column of
    // corrections has six parts, so without an image its five slashes remain.
    EXPECT_EQ(bytes, QByteArray("Zo\xEB M\xFCller,M\xFCller,,,,Class 1,,,/////\r\n"
                                "Ann Smith,Smith,7,L1,a_b,Class 1,,,/////\r\n"
                                ",,,,,Class 1,,,/////\r\n"))
        << bytes.toStdString();

    // The columns count from 1 in the order of the export above: the label is the fourth, the
    // folder the sixth, and the last name, seat and code are 2, 3 and 5.
    DetailsImportSettings import;
    import.FieldLabel = {0, 0, 4};
    import.FieldFolder = {0, 0, 6};
    import.SetImportFieldColumn(QStringLiteral("Last Name"), {0, 0, 2});
    import.SetImportFieldColumn(QStringLiteral("Seat"), {0, 0, 3});
    import.SetImportFieldColumn(QStringLiteral("Code"), {0, 0, 5});
    // readAll left the position at the end of the file, so the reader would find no line without
    // this.
    file.seek(0);
    DetailsImportReader reader(file, import);
    const CDetailsFields subjectFields = document.GetItemDetailFields();
    QString line;
    int number = -1;
    QList<CDetailsImportRow> rows;
    while (reader.Next(line, number))
        rows << ParseDelimitedImportRow(import, subjectFields, line);
    // The checks below index into the list, so the test must stop here if a row is missing.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(Text(rows[0].Values.GetValue(f.last)), QStringLiteral("M\u00FCller"));
    EXPECT_EQ(rows[1].Label, QStringLiteral("L1"));
    // The field list given to the parser decides the type: the text "7" comes back as an integer
    // because Seat is an integer field.
    EXPECT_EQ(rows[1].Values.GetValue(f.seat).vt, VT_I4);
    EXPECT_EQ(Text(rows[1].Values.GetValue(f.seat)), QStringLiteral("7"));
    // The import can't undo the replaced comma, so the value comes back changed.
    EXPECT_EQ(Text(rows[1].Values.GetValue(f.code)), QStringLiteral("a_b"));
    EXPECT_EQ(rows[2].Folder, QStringLiteral("Class 1"));
    // An empty cell may come back as no value at all or as an empty variant. Both pass; a 0 would
    // not.
    EXPECT_FALSE(rows[2].Values.HasValue(f.seat) && rows[2].Values.GetValue(f.seat).vt != VT_EMPTY);

    // The encoding is a profile setting and not part of the export setup. It is put back to 0
    // straight after the export, because the later exports read it too.
    WriteProfileInt(QStringLiteral("Export"), QStringLiteral("Utf8TextFiles"), 1);
    ASSERT_TRUE(document.ExportItems(path, {zoe}));
    WriteProfileInt(QStringLiteral("Export"), QStringLiteral("Utf8TextFiles"), 0);
    QFile utf8(path);
    ASSERT_TRUE(utf8.open(QIODevice::ReadOnly));
    // The file now starts with the byte order mark EF BB BF, and each accented letter takes two
    // bytes: C3 AB where EB stood, C3 BC where FC stood.
    EXPECT_EQ(utf8.readAll(), QByteArray("\xEF\xBB\xBFZo\xC3\xAB M\xC3\xBCller,M\xC3\xBCller,,,,Class 1,,,/////\r\n"));

    setup.IncludeUnmatched = false;
    SetDetailsExportSetup(DetailsKindSubjects, setup);
    // Leaving out all subjects is not an error: the call answers true and leaves a file of size 0.
    // An unknown folder in the path, below, answers false.
    ASSERT_TRUE(document.ExportItems(path, {zoe, ann}));
    EXPECT_EQ(QFile(path).size(), 0) << "objects without a primary image are left out";
    EXPECT_FALSE(document.ExportItems(dir.filePath(QStringLiteral("no/such/folder.txt")), {ann}));
}

TYPED_TEST_P(DetailsBulkContract, ExportWritesTheCroppingOfThePrimaryImageInTheDefaultForm)
{
    CTheDocument& document = this->Document();
    const CObjectID ann = this->AddSubject({{this->fields.first, VariantFromQString(QStringLiteral("Ann"))}});
    const CObjectID bob = this->AddSubject({{this->fields.first, VariantFromQString(QStringLiteral("Bob"))}});
    const CObjectID image = document.Impl().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    // Matching takes the number of the image and not its id, so the number is looked up first.
    document.MatchToItem(document.GetImageNumber(image), ann);
    // The entry that joins the image to Ann is found by its subject and then marked, as the crop
    // column reads the primary image only.
    for (const CObjectID& entry : document.GetMatchEntries())
        if (document.GetMatchItem(entry) == ann)
            document.SetMatchPrimary(entry, true);
    ASSERT_EQ(document.GetItemPrimaryImage(ann), image);
    // The current crop is read and only three members are changed, so the others go back as the
    // document had them.
    CCropScale crop = document.GetImageCropScale(image, CObjectID());
    crop.CropX = 0.12;
    crop.CropY = 0.05;
    crop.Scale = 1.0;
    document.SetImageCropScale(image, crop, CObjectID());

    // The setup as a new installation has it, with the column of the cropping.
    DetailsExportSetup setup;
    setup.Columns = {{QStringLiteral("{name}"), QString(), 0}, {QStringLiteral("{image:cropping}"), QString(), 0}};
    const QByteArray bytes = ExportedSubjects(document, setup, {ann, bob});
    // The parts are percentages with the sign of the vertical one turned: 0.12 gives +12, 0.05
    // gives -5 and scale 1.0 gives 100. Bob has no image but is still in the file, with three
    // empty parts. The blank after each name stands before the missing last name.
    EXPECT_EQ(bytes, QByteArray("Ann ,+12/-5/100\r\nBob ,//\r\n"));
}

// Each order column shows one part per pre-order set, the default set first, joined by "|".
TYPED_TEST_P(DetailsBulkContract, ExportOrderColumnsJoinTheSetsWithABar)
{
    CTheDocument& document = this->Document();
    const CObjectID ann = this->AddSubject({{this->fields.first, VariantFromQString(QStringLiteral("Ann"))}});
    // Ann has no order in either set, so apart from the set names the parts are empty. The second
    // set is what brings the bar into each order column.
    document.AddOrderSet(u"Spring");

    DetailsExportSetup setup;
    setup.IncludeUnmatched = true;
    setup.Columns = {{QStringLiteral("{name}"), QString(), 0},          {QStringLiteral("{order:comment}"), QString(), 0},
                     {QStringLiteral("{order:set}"), QString(), 0},     {QStringLiteral("{order:paid}"), QString(), 0},
                     {QStringLiteral("{order:cost}"), QString(), 0}};
    const QByteArray bytes = ExportedSubjects(document, setup, {ann});
    // The default set has no name to show, so the column of set names starts with the bar:
    // "|Spring".
    EXPECT_EQ(bytes, QByteArray("Ann ,|,|Spring,|,|\r\n"));
}

// The stamp columns show who made the object and when, in the short date form.
TYPED_TEST_P(DetailsBulkContract, ExportWritesTheCreationStamp)
{
    CTheDocument& document = this->Document();
    const CObjectID ann = this->AddSubject({{this->fields.first, VariantFromQString(QStringLiteral("Ann"))}});
    const CreatedStamp created = document.GetItemRecord(ann).Created;
    // These checks stop the test if the stamp is empty, since empty cells would then match an
    // empty expectation and prove nothing.
    ASSERT_FALSE(created.Unstamped);
    ASSERT_TRUE(created.CreatedAt.isValid());
    ASSERT_FALSE(created.CreatedBy.isEmpty());

    DetailsExportSetup setup;
    setup.IncludeUnmatched = true;
    setup.Columns = {{QStringLiteral("{created-by}"), QString(), 0}, {QStringLiteral("{created-at}"), QString(), 0}};
    const QByteArray bytes = ExportedSubjects(document, setup, {ann});
    // User and day differ from run to run, so the expected row is built from the record. The time
    // is turned to local time first, because near midnight the date could otherwise be a day off.
    const QString date = FormatShortDate(COleDateTime(created.CreatedAt.toLocalTime()));
    EXPECT_EQ(QString::fromLatin1(bytes), created.CreatedBy + QLatin1Char(',') + date + QStringLiteral("\r\n"));
}

// Under French the file holds every value as the user reads it, dates and amounts alike, as
// the grid shows them; and so do the texts made of the fields (captions, display names).
TYPED_TEST_P(DetailsBulkContract, ExportWritesDatesAndAmountsInOneConvention)
{
    // Holds until the end of the test, so the expected texts below are formatted under the same
    // locale as the export.
    ScopedUserLocale french(QLocale(QLocale::French, QLocale::France));
    // The new fields follow the four usual ones and therefore have the positions 4 to 6.
    CDetailsFields list = BulkFields::List();
    list.Add(CDetailsField(CObjectID(QStringLiteral("f5")), QStringLiteral("Size"), DetailTypeReal));
    list.Add(CDetailsField(CObjectID(QStringLiteral("f6")), QStringLiteral("Paid"), DetailTypeCurrency));
    list.Add(CDetailsField(CObjectID(QStringLiteral("f7")), QStringLiteral("Born"), DetailTypeDate));
    // This replaces the list that SetUp gave, so the ids are taken from the new answer, the first
    // name included, and not from the fixture's fields.
    const CDetailsFields given = this->m_maker->SetItemFields(list);
    const CObjectID size = given.GetAt(4).Id, paid = given.GetAt(5).Id, born = given.GetAt(6).Id;
    const CObjectID ann = this->AddSubject({{given.GetAt(2).Id, VariantFromQString(QStringLiteral("Ann"))},
                                            {size, VariantFromR8(12.5)},
                                            {paid, VariantFromCy(CY{125000})},
                                            {born, VariantFromDate(COleDateTime(2020, 12, 31, 0, 0, 0).m_dt)}});

    DetailsExportSetup setup;
    setup.IncludeUnmatched = true;
    // French writes the decimal sign as a comma. With the usual comma as delimiter, "12,50" would
    // clash with it, as "a,b" does in the test above.
    setup.FieldDelimiter = QLatin1Char(';');
    setup.Columns = {{QString(), QStringLiteral("Size"), 0}, {QString(), QStringLiteral("Paid"), 0},
                     {QString(), QStringLiteral("Born"), 0}};
    const QByteArray bytes = ExportedSubjects(this->Document(), setup, {ann});
    // The currency sign and the spacing come from the locale data, so the amount is formatted here
    // and not spelled out. The check below pins the part that matters, the decimal comma and two
    // places.
    const QString amount = FormatCurrency(COleCurrency(CY{125000}));
    ASSERT_TRUE(amount.startsWith(QStringLiteral("12,50"))) << amount.toStdString();
    // Decoded with the ANSI code page and not as Latin-1, which has no euro sign.
    EXPECT_EQ(ansi::toUnicode(bytes), QStringLiteral("12,50;%1;31/12/2020\r\n").arg(amount)) << bytes.toStdString();

    const CDetailsValues values = this->Document().GetItemDetailValues(ann);
    // The same three texts must come out of a template, so captions and the exported file agree.
    EXPECT_EQ(ExpandFieldTemplate(QStringLiteral("@Size / @Paid / @Born"), given, values),
              QStringLiteral("12,50 / %1 / 31/12/2020").arg(amount));
    // A caption or plate asks the field's value; the export's left-out list names the subject.
    VARIANT caption;
    ASSERT_TRUE(CDetailsFieldsValues(given, values).GetDisplayValue(QStringLiteral("Size"), false, caption));
    EXPECT_EQ(Text(caption), QStringLiteral("12,50"));
    const QString name = Q(this->Document().GetItemDisplayName(ann));
    // The display name must hold the size with the comma. The second half rules out the form with
    // a point.
    EXPECT_TRUE(name.contains(QStringLiteral("12,50")) && !name.contains(QStringLiteral("12.5"))) << name.toStdString();
}

// Each test defined above must be named here, or gtest reports it when the suite is instantiated.
// A store runs the suite by naming its maker in INSTANTIATE_TYPED_TEST_SUITE_P.
REGISTER_TYPED_TEST_SUITE_P(DetailsBulkContract, PopulateNumbersAfterTheHighestValueTheListHolds,
                            PopulateLengthMustHoldTheJobsSubjects, PopulateFolderTagsAndFixedTexts,
                            ChangeCaseRewritesEveryListedSubject, ChangeCaseRenamesFamiliesAndFolders,
                            ExportWritesTheRowsBytesAndTheImportReadsThemBack,
                            ExportWritesTheCroppingOfThePrimaryImageInTheDefaultForm,
                            ExportOrderColumnsJoinTheSetsWithABar, ExportWritesTheCreationStamp,
                            ExportWritesDatesAndAmountsInOneConvention);

} // namespace bulktest
