// The aspect ratios of a job file: what a new job starts with, setting them, where their
// record lies in "@Attributes" and "@AspectRatios", and records of existing files.

#include "documentwkz_testing.h"

#include "document/images/imagetypes.h"
#include "document/resources/aspectratios.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/variant.h"
#include "support/testsupport.h"

using namespace wkztest;
using testsupport::hex;

namespace {

CStringW W(const QString& text) { return text.toStdU16String(); }

const QString kAttributes = QStringLiteral("@Attributes");
const QString kAspectRatios = QStringLiteral("@AspectRatios");

QByteArray HeaderBytes()
{
    return Record([](Archive& ar) {
        ar.Write("@wkz@", 6);
        ar.WriteSchema(0x0100);
        ar.Write("0123456789abcdef", 16);
        ar << WORD(0) << CStringW(u"KEY") << DWORD(1);
    });
}

// "@Attributes" of major 1 up to the aspect ratios: no flags, not indexed, no budget,
// draft size 0x10000.
const QByteArray kFields = QByteArray::fromHex("0001" "00" "00000000" "00000100");

// The built-in default list's record.
const char* const kBuiltInRecord =
    "00 01 03 00 00 00"
    "00 01 00 01 00 03 34 3A 35 04 00 00 00 05 00 00 00 FF 00 00 00 01"
    "00 01 00 01 00 03 35 3A 37 05 00 00 00 07 00 00 00 FF FF 00 00 01"
    "00 01 00 01 00 03 32 3A 33 02 00 00 00 03 00 00 00 00 FF 40 00 01";

// One entry "16×" of 16:9 (id "R7", blue, off), a trim of 5:7 on and a head guide on at 0.45.
const char* const kFullRecord =
    "00 03 01 00 00 00"
    "00 01 00 01 02 52 37 FF FE FF 03 31 00 36 00 D7 00 10 00 00 00 09 00 00 00 00 00 FF 00 00"
    "00 01 01 05 00 00 00 07 00 00 00"
    "00 01 01 66 66 E6 3E 0A D7 A3 3D 85 EB 51 3F 02 00 00 00 03 00 00 00";

CAspectRatioList FromRecord(QByteArray bytes)
{
    CAspectRatioList list;
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> list;
    return list;
}

class AspectRatioEvents : public EventSink {
public:
    explicit AspectRatioEvents(CTheDocument& document) : m_document(document) { document.Subscribe(this); }
    ~AspectRatioEvents() override { m_document.Unsubscribe(this); }
    long OnEvent(EventSource*, Event& event) override
    {
        if (IsEvent<AspectRatiosChangeEvent>(event))
            ++count;
        return 0;
    }
    int count = 0;

private:
    CTheDocument& m_document;
};

} // namespace

class JobFileAspectRatios : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        m_previousDefaults = GetDefaultAspectRatios();
    }
    void TearDown() override
    {
        SetDefaultAspectRatios(m_previousDefaults);
        JobFileTest::TearDown();
    }

    void WriteJobFile(const QString& file, const Contents& contents)
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(file, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        WriteStream(root.get(), QStringLiteral("@Header"), HeaderBytes());
        for (const auto& [name, bytes] : contents)
            WriteStream(root.get(), name, bytes);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }

    CTheDocument document{CTheDocument::StoreJobFile};

private:
    CAspectRatioList m_previousDefaults;
};

TEST_F(JobFileAspectRatios, ANewJobKeepsTheDefaultListAtTheEndOfItsAttributes)
{
    CAspectRatioList builtIn;
    ASSERT_TRUE(builtIn.LoadFromProfile()); // the fixture's profile holds no list
    const struct {
        const char* what;
        CAspectRatioList defaults;
        const char16_t* templatesFolder;
        QByteArray fields;
        QByteArray record;
    } cases[] = {
        {"built-in defaults", builtIn, u"", kFields, hex(kBuiltInRecord)},
        {"defaults with trim and head guide", FromRecord(hex(kFullRecord)), u"", kFields, hex(kFullRecord)},
        // a templates folder makes the attributes major 2, which moves the record
        {"after a templates folder", builtIn, u"T", hex("00 02 00 01 54 00 00 00 00 00 00 00 01 00"),
         hex(kBuiltInRecord)},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetDefaultAspectRatios(c.defaults));
        const QString file = path(QStringLiteral("new%1.wkz").arg(index++));
        const CStringW target = W(file);
        NewJobParameters parameters;
        parameters[u"DraftSize"] = VariantFromI4(0x10000);
        ASSERT_TRUE(document.NewFile(&target, 0, &parameters, false));
        EXPECT_EQ(document.GetAspectRatios(ImageTypeIndividual), c.defaults);
        EXPECT_FALSE(document.IsModified());
        GetDefaultAspectRatios().Ratios.clear(); // the job holds a copy
        EXPECT_EQ(document.GetAspectRatios(ImageTypeIndividual), c.defaults);
        if (*c.templatesFolder)
            document.SetTemplatesFolder(c.templatesFolder);
        ASSERT_TRUE(document.SaveFile());
        ASSERT_TRUE(document.CloseFile());

        const Contents contents = FileContents(file);
        EXPECT_EQ(contents.at(kAttributes), c.fields + c.record);
        EXPECT_EQ(contents.at(kAspectRatios), hex("00 01") + c.record);

        ASSERT_TRUE(document.OpenFile(target, 0));
        EXPECT_EQ(document.GetAspectRatios(ImageTypeIndividual), c.defaults);
        ASSERT_TRUE(document.CloseFile());
    }
}

TEST_F(JobFileAspectRatios, SettingTheListOfIndividualImagesSurvivesSaveAndReopen)
{
    const CStringW target = W(path(QStringLiteral("set.wkz")));
    ASSERT_TRUE(document.NewFile(&target, 0, nullptr, false));
    AspectRatioEvents events(document);
    const CAspectRatioList list = FromRecord(hex(kFullRecord));

    document.SetAspectRatios(ImageTypeGroup, list); // the job file keeps one list only
    EXPECT_EQ(events.count, 0);
    EXPECT_FALSE(document.IsModified());
    EXPECT_NE(document.GetAspectRatios(ImageTypeIndividual), list);

    document.SetAspectRatios(ImageTypeIndividual, list);
    EXPECT_EQ(events.count, 1);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.GetAspectRatios(ImageTypeIndividual), list);
    EXPECT_EQ(&document.GetAspectRatios(ImageTypeGroup), &document.GetAspectRatios(ImageTypeIndividual));

    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    ASSERT_TRUE(document.OpenFile(target, 0));
    EXPECT_EQ(document.GetAspectRatios(ImageTypeIndividual), list);
    EXPECT_EQ(document.GetAspectRatios(ImageTypeGroup), list);
}

TEST_F(JobFileAspectRatios, RecordsOfExistingFilesAreReadAndWrittenBackUnchanged)
{
    const struct {
        const char* what;
        QByteArray record;
        QByteArray written; // empty: the same bytes
    } cases[] = {
        {"empty list", hex("00 01 00 00 00 00"), {}},
        {"built-in entries", hex(kBuiltInRecord), {}},
        {"trim", hex("00 02 00 00 00 00 00 01 00 03 00 00 00 02 00 00 00"), {}},
        {"entry, trim and head guide", hex(kFullRecord), {}},
        // the values stay; the schema becomes the lowest that holds them
        {"head-guide schema holding defaults",
         hex("07 03 00 00 00 00 00 01 00 01 00 00 00 01 00 00 00"
             "00 01 00 00 00 00 3F 0A D7 A3 3D 85 EB 51 3F 02 00 00 00 03 00 00 00"),
         hex("00 01 00 00 00 00")},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("existing%1.wkz").arg(index++));
        WriteJobFile(file, {{kAttributes, kFields + c.record}});
        ASSERT_TRUE(document.OpenFile(W(file), 0));
        EXPECT_EQ(document.GetAspectRatios(ImageTypeIndividual), FromRecord(c.record));
        document.SetJobNotes(u"changed");
        ASSERT_TRUE(document.SaveFile());
        ASSERT_TRUE(document.CloseFile());

        const QByteArray written = c.written.isEmpty() ? c.record : c.written;
        const Contents contents = FileContents(file);
        EXPECT_EQ(contents.at(kAttributes), kFields + written);
        EXPECT_EQ(contents.at(kAspectRatios), hex("00 01") + written);
    }
}

TEST_F(JobFileAspectRatios, TheAspectRatiosStreamReplacesTheListOfTheAttributes)
{
    const QString file = path(QStringLiteral("both.wkz"));
    WriteJobFile(file, {{kAttributes, kFields + hex(kBuiltInRecord)},
                        {kAspectRatios, hex("00 01") + hex(kFullRecord)}});
    ASSERT_TRUE(document.OpenFile(W(file), 0));
    EXPECT_EQ(document.GetAspectRatios(ImageTypeIndividual), FromRecord(hex(kFullRecord)));
    document.SetJobNotes(u"changed");
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    EXPECT_EQ(FileContents(file).at(kAttributes), kFields + hex(kFullRecord));
}

TEST_F(JobFileAspectRatios, DamagedOrNewerRecordsRefuseTheFile)
{
    const QString invalid = QStringLiteral("Cannot open file as it is invalid.");
    const QString newer =
        QStringLiteral("Cannot open file as it was created in a more recent version of the application.");
    const QByteArray full = hex(kFullRecord);
    const struct {
        const char* what;
        Contents contents;
        QString message;
    } cases[] = {
        {"attributes without a list", {{kAttributes, kFields}}, invalid},
        {"list cut in the head guide", {{kAttributes, kFields + full.left(full.size() - 1)}}, invalid},
        {"list of major 4", {{kAttributes, kFields + hex("00 04 00 00 00 00")}}, newer},
        {"entry of major 2", {{kAttributes, kFields + full.left(6) + hex("00 02") + full.mid(8)}}, newer},
        {"stream cut", {{kAttributes, kFields + full}, {kAspectRatios, hex("00 01") + full.left(20)}}, invalid},
        {"stream of major 2", {{kAttributes, kFields + full}, {kAspectRatios, hex("00 02") + full}}, newer},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("damaged%1.wkz").arg(index++));
        WriteJobFile(file, c.contents);
        try {
            document.OpenFile(W(file), 0);
            ADD_FAILURE() << "opened";
        } catch (const CMyException& error) {
            EXPECT_EQ(error.code, E_FILE_INVALID);
            EXPECT_EQ(QString::fromLocal8Bit(error.what()), c.message);
        }
        EXPECT_FALSE(document.IsOpen());
    }
}
