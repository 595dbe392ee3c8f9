// Design files: the bytes of their streams, reading headers, opening, saving and saving
// elsewhere, and other readers' view of them.

#include "designer/designfile.h"

#include "designtesting.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/guid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace designtesting;

namespace {

// Gives the bytes that write puts into an archive. The position after writing, from Seek(0, 1), is
// their count; the archive is then wound back to 0 so that Read starts at the first byte.
QByteArray ArchiveBytes(const std::function<void(Archive&)>& write)
{
    ArchiveMemory archive(256);
    write(archive);
    const LONG size = archive.Seek(0, 1);
    archive.Seek(0, 0);
    QByteArray bytes(size, '\0');
    archive.Read(bytes.data(), DWORD(size));
    return bytes;
}

// The reader is told the byte count as well as given the archive, since it judges by the length
// whether a header can be there at all. With strict set, too few bytes raise CMyException; without
// it they give an empty header.
CDesignHeader ReadHeaderBytes(const QByteArray& bytes, bool strict)
{
    ArchiveMemory archive(256);
    archive.Write(bytes.constData(), DWORD(bytes.size()));
    archive.Seek(0, 0);
    return ReadDesignHeaderFrom(archive, ULONGLONG(bytes.size()), strict);
}

// A fixed identity whose bytes all differ, so that the expected header shows the byte order: the
// first three groups are stored reversed, 01234567 as 67452301, and the last eight bytes as
// written.
GUID SampleGuid()
{
    GUID guid;
    GuidFromString(QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}"), &guid);
    return guid;
}

class DesignFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(DesignFileTest, HeaderBytesAreExact)
{
    CDesignHeader header;
    header.type = 2;
    header.flags = CDesignHeader::Oriented | CDesignHeader::Component;
    header.identity = SampleGuid();
    header.revision = 7;
    header.description = u"Plate";
    header.key = u"K1";
    // After five leading bytes comes the version word, 00 01 for 0x0100, then type and flags in
    // four bytes each. Identity and revision follow. A text is a length byte and its characters,
    // so "Plate" is 05 and five bytes. The four closing zeros are empty texts, which are written
    // even though the version stays at its lowest.
    const QByteArray expected = QByteArray::fromHex("406871644000010200000011000000"
                                                    "67452301ab89efcd0123456789abcdef"
                                                    "07000000"
                                                    "05506c617465" "024b31" "00" "00" "00" "00");
    EXPECT_EQ(ArchiveBytes([&](Archive& a) { WriteDesignHeaderTo(a, header); }).toHex(), expected.toHex());
    const CDesignHeader back = ReadHeaderBytes(expected, true);
    EXPECT_EQ(back.type, 2);
    EXPECT_EQ(back.flags, header.flags);
    EXPECT_EQ(GuidToString(back.identity), GuidToString(header.identity));
    EXPECT_EQ(back.revision, 7u);
    EXPECT_EQ(back.description, u"Plate");
    EXPECT_EQ(back.key, u"K1");
}

struct VersionCase {
    const char* name;
    // Pointer to the one text the case fills in; null leaves all texts empty, and the test must
    // not dereference it then.
    std::u16string CDesignHeader::*field;
    int version;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
class HeaderVersionTest : public DesignFileTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(HeaderVersionTest, VersionWordIsTheLowestThatHoldsTheLastText)
{
    CDesignHeader header;
    header.type = 10;
    if (GetParam().field)
        header.*(GetParam().field) = u"x";
    const QByteArray bytes = ArchiveBytes([&](Archive& a) { WriteDesignHeaderTo(a, header); });
    // The version word is stored low byte first at offsets 5 and 6, so 0x130 appears as 30 and
    // then 01.
    EXPECT_EQ(quint8(bytes[5]), GetParam().version & 0xFF);
    EXPECT_EQ(quint8(bytes[6]), GetParam().version >> 8);
    if (GetParam().field) {
        EXPECT_EQ(ReadHeaderBytes(bytes, true).*(GetParam().field), u"x");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HeaderVersionTest,
                         ::testing::Values(VersionCase{"None", nullptr, 0x100},
                                           VersionCase{"Key", &CDesignHeader::key, 0x100},
                                           VersionCase{"PriceCode", &CDesignHeader::priceCode, 0x110},
                                           VersionCase{"SizeCode", &CDesignHeader::sizeCode, 0x120},
                                           VersionCase{"ItemTags", &CDesignHeader::itemTags, 0x130},
                                           VersionCase{"DefaultItem", &CDesignHeader::defaultItem, 0x140}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesignFileTest, HeaderReaderTakesOnlyWhatItsVersionCovers)
{
    // Six bytes are too short; strict readers refuse, others give the empty header.
    const QByteArray six = QByteArray::fromHex("406871644000");
    // Too short even for the version word, which ends at the seventh byte.
    EXPECT_TRUE(ReadHeaderBytes(six, false).IsEmpty());
    EXPECT_THROW(ReadHeaderBytes(six, true), CMyException);
    // The version word alone: the type is missing.
    EXPECT_THROW(ReadHeaderBytes(QByteArray::fromHex("40687164400001"), false), Archive::EndOfFile);
    // Version 0x0200 is above the known ones. The zeros supply enough bytes, so the empty result
    // comes from the version and not from the length.
    EXPECT_TRUE(ReadHeaderBytes(QByteArray::fromHex("40687164400002") + QByteArray(40, '\0'), false).IsEmpty());

    CDesignHeader header;
    header.type = 2;
    header.itemTags = u"a;b";
    header.defaultItem = u"d";
    // A default item makes the writer choose 0x0140. Changing only the low byte keeps the high
    // byte at 01, and all texts stay in the bytes whatever the version then claims.
    QByteArray bytes = ArchiveBytes([&](Archive& a) { WriteDesignHeaderTo(a, header); });
    bytes[5] = char(0x20); // 0x0120: item tags and default item are not read
    EXPECT_TRUE(ReadHeaderBytes(bytes, true).itemTags.empty());
    bytes[5] = char(0xFF); // 0x01FF reads like 0x0140
    EXPECT_EQ(ReadHeaderBytes(bytes, true).defaultItem, u"d");
}

TEST_F(DesignFileTest, SavedStreamsAreByteExact)
{
    const QString file = Path("plate.pit");
    auto design = SavedDesign(file);
    design->m_key = u"KEY";
    CCutMarks marks;
    marks.positions.append({2.0, true, false});
    design->SetCutMarks(marks);
    EXPECT_TRUE(design->IsModified());
    // Read between SetCutMarks and Save: the new marks are in memory only, and the file must not
    // show them yet.
    const QByteArray before = StreamBytes(file, designfile::kCutMarks);
    EXPECT_TRUE(before.isEmpty()) << "a new design whose cut marks never changed has no @CutMarks";
    ASSERT_TRUE(design->Save());
    EXPECT_FALSE(design->IsModified());

    // Only the fields expected to differ from a fresh header are set, so anything else that saving
    // filled in would show as a byte difference.
    CDesignHeader expected;
    expected.type = DESIGN_PACK_PLATE_SIZED;
    expected.identity = design->GetIdentity();
    // The design was already saved once, and Save adds one to the revision.
    expected.revision = 2;
    expected.key = u"KEY";
    EXPECT_EQ(StreamBytes(file, designfile::kHeader).toHex(),
              ArchiveBytes([&](Archive& a) { WriteDesignHeaderTo(a, expected); }).toHex());
    EXPECT_EQ(StreamBytes(file, designfile::kAttributes).toHex(), QByteArray("0001"));
    EXPECT_EQ(StreamBytes(file, designfile::kCutMarks).toHex(),
              ArchiveBytes([&](Archive& a) { marks.Write(a); }).toHex());
    EXPECT_FALSE(StreamBytes(file, QStringLiteral("@Images/Default")).isEmpty());
}

TEST_F(DesignFileTest, OtherReadersListEveryStream)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    ASSERT_TRUE(QFile::exists(python)) << "Debian's /usr/bin/python3 with python3-olefile is needed";
    const QString file = Path("split.pit");
    auto design = SavedDesign(file);
    // Puts horizontal and vertical images in place of the default one, which is why the list at
    // the end has no "@Images/Default".
    design->MakeOrientationVersions(0, true);
    // Marks that differ from the default make the save write "@CutMarks", which a new design with
    // untouched marks lacks.
    design->SetCutMarks([] {
        CCutMarks marks;
        marks.horizontal = false;
        return marks;
    }());
    ASSERT_TRUE(design->Save());

    QProcess process;
    process.start(python, {QStringLiteral("-c"), QStringLiteral("import olefile, sys\n"
                                                              "ole = olefile.OleFileIO(sys.argv[1])\n"
                                                              "for e in sorted(ole.listdir()):\n"
                                                              "    print('/'.join(e), ole.get_size('/'.join(e)))\n"),
                           file});
    // False both when the process cannot start and when it runs longer than 30 seconds, so the
    // exit code is looked at only after a real end.
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << "python3-olefile must be installed (scripts/install-deps.sh): "
                                     << process.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QStringList names;
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ');
        names << parts[0];
        // The size that the other reader reports must match the number of bytes our own reader
        // gets from the same stream.
        EXPECT_EQ(parts[1].toInt(), StreamBytes(file, parts[0]).size()) << qPrintable(line);
    }
    // The script sorts its output, so the order is fixed and a missing or additional stream fails
    // the comparison.
    EXPECT_EQ(names, QStringList({"@Attributes", "@CutMarks", "@Header", "@Images/Horizontal", "@Images/Vertical"}));
}

TEST_F(DesignFileTest, ReopenedDesignDrawsTheSamePixels)
{
    const QString file = Path("pixels.pit");
    auto design = SavedDesign(file);
    AddFill(design->GetObject(false), 0x00FF00, Inches(3, 2, 1.5, 1));
    ASSERT_TRUE(design->Save());
    const QImage drawn = Render(design->GetObject(false));

    // The file is opened both read-only and writable, and the design drawn through both forms of
    // GetObject, as each of these could load the images in its own way.
    for (bool writable : {false, true}) {
        auto reopened = OpenDesign(CDesignSource::FromFile(file), writable, true);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->GetType(), DESIGN_PACK_PLATE_SIZED);
        EXPECT_EQ(Render(reopened->GetObject(true)), drawn);
        EXPECT_EQ(Render(reopened->GetObject(false)), drawn);
    }
    // Equal pictures could both be blank. These fixed colours show that the original fill and the
    // added one were really drawn.
    EXPECT_EQ(drawn.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(150, 100), qRgb(0, 255, 0));
}

TEST_F(DesignFileTest, SaveAsCopiesVersionsNeverLoaded)
{
    const QString file = Path("source.pit");
    {
        // The inner block ends the first design's life before the file is opened again below.
        auto design = SavedDesign(file, DESIGN_PACK_LAYOUT);
        design->MakePreviewVersion();
        ASSERT_TRUE(design->Save());
    }
    const QImage drawn = Render(OpenDesign(CDesignSource::FromFile(file), false, true)->GetObject(true));
    auto design = OpenDesign(CDesignSource::FromFile(file), true, true);
    ASSERT_TRUE(design);
    // Asks only whether the preview exists. Its object is not requested from this design before
    // SaveTo, so the copy has to get the preview from the source file.
    EXPECT_TRUE(design->HasVersion(DESIGN_PREVIEW));
    const DWORD revision = design->GetRevision();
    // Saving in place writes only what was loaded; the file keeps the rest.
    ASSERT_TRUE(design->Save());
    EXPECT_EQ(design->GetRevision(), revision + 1);
    const QString copy = Path("copy.pit");
    ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(copy)));
    EXPECT_EQ(design->GetSourcePath(), copy);
    // The new file is built under this name beside the target; after a successful save it must be
    // gone.
    EXPECT_FALSE(QFile::exists(copy + ".saving"));

    auto reopened = OpenDesign(CDesignSource::FromFile(copy), false, true);
    EXPECT_TRUE(reopened->HasVersion(DESIGN_PREVIEW));
    EXPECT_EQ(Render(reopened->GetObject(true)), drawn);
    EXPECT_EQ(Render(reopened->GetVersionObject(DESIGN_PREVIEW, true)), drawn);
    // One step from the save in place and one from SaveTo: a revision of 2 at the start would give
    // 4 in the copy.
    EXPECT_EQ(reopened->GetRevision(), revision + 2);
}

TEST_F(DesignFileTest, SaveAsOntoItselfSavesInPlace)
{
    const QString file = Path("self.pit");
    auto design = SavedDesign(file);
    // Another spelling of the same file is the same place; a name differing in case is not.
    ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(m_dir.path() + "/./self.pit")));
    // The path keeps its first spelling, which shows a save in place; a save to a new place
    // changes the source path to the new one.
    EXPECT_EQ(design->GetSourcePath(), file);
    ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(Path("SELF.pit"))));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(Path("SELF.pit")));
}

TEST_F(DesignFileTest, FailedSaveAsLeavesTheTargetAndTheDesignAsTheyWere)
{
    const QString file = Path("keep.pit");
    auto design = SavedDesign(file);
    const QString target = Path("target.pit");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    ASSERT_TRUE(QDir().mkdir(target + ".saving")); // the new file cannot be made
    const DWORD revision = design->GetRevision();
    EXPECT_ANY_THROW(design->SaveTo(CDesignSource::FromFile(target)));
    // A successful SaveTo raises the revision and moves the source path. After a failure both must
    // have their old values, or the design would point to a file that does not hold it.
    EXPECT_EQ(design->GetRevision(), revision);
    EXPECT_EQ(design->GetSourcePath(), file);
    QFile check(target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old contents"));
}

TEST_F(DesignFileTest, FilesThatAreNoDesignsAreRefusedClearly)
{
    const QString plain = Path("plain.pit");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a compound file at all");
    file.close();
    // The header reader answers a plain file with an empty header, so such a file can be passed
    // over without an exception. Opening the same file as a template has to raise an error that
    // names it.
    EXPECT_TRUE(ReadDesignFileHeader(plain).IsEmpty());
    try {
        OpenTemplateFile(CDesignSource::FromFile(plain));
        FAIL() << "a plain file opened as a design";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_FILE_INVALID);
        EXPECT_EQ(std::string(error.what()), "Cannot open template file " + plain.toStdString() + ".");
    }

    // A compound file without "@Header".
    StoragePtr storage;
    ASSERT_EQ(StgCreateDocfile(Path("empty.cfb"), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &storage),
              S_OK);
    // Without the commit the new storage need not be in the file; the reset after it ends the
    // exclusive open so that the header reader can get in.
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    storage.reset();
    try {
        ReadDesignFileHeader(Path("empty.cfb"));
        FAIL();
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, STG_E_FILENOTFOUND);
    }
    try {
        // Even with the last argument false, which gives null for a file marked as no design, a
        // missing file raises an error.
        OpenDesign(CDesignSource::FromFile(Path("missing.pit")), false, false);
        FAIL();
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, STG_E_FILENOTFOUND);
        EXPECT_NE(std::string(error.what()).find("missing.pit"), std::string::npos);
    }
}

// A small design is read whole from memory; a large one through the shared open. Both give
// the header that was saved.
TEST_F(DesignFileTest, HeadersOfSmallAndLargeFilesAreTheSame)
{
    auto design = NewDesign(DESIGN_PACK_PLATE_SIZED);
    design->m_key = u"KEY";
    design->m_description = u"A plate";
    const QString small = Path("small.pit");
    design->SaveTo(CDesignSource::FromFile(small));
    const QString large = Path("large.pit");
    ASSERT_TRUE(QFile::copy(small, large));
    {
        // The block matters: storage and stream are closed before the size is checked and the
        // header read.
        StoragePtr storage;
        ASSERT_EQ(StgOpenStorage(large, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &storage), S_OK);
        StreamPtr stream;
        ASSERT_EQ(storage->CreateStream(QStringLiteral("Padding"), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                        &stream),
                  S_OK);
        const QByteArray padding(1024 * 1024, 'x');
        ULONG written = 0;
        ASSERT_EQ(stream->Write(padding.constData(), ULONG(padding.size()), &written), S_OK);
        stream.reset();
        ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    }
    // The padding alone is 1048576 bytes and the design comes on top. The check makes sure the
    // large file really is above that size, or both passes of the loop could take the same way
    // through the reader.
    ASSERT_GT(QFileInfo(large).size(), 1024 * 1024);
    for (const QString& file : {small, large}) {
        SCOPED_TRACE(file.toStdString());
        const CDesignHeader header = ReadDesignFileHeader(file);
        EXPECT_EQ(header.type, DESIGN_PACK_PLATE_SIZED);
        EXPECT_EQ(header.key, u"KEY");
        EXPECT_EQ(header.description, u"A plate");
    }
    // The padding was added directly to the storage and not by saving the design, so the revision
    // must not have moved.
    EXPECT_EQ(ReadDesignFileHeader(small).revision, ReadDesignFileHeader(large).revision);
}

// Rewrites a saved design's header with another type or flags.
void PatchHeader(const QString& file, int type, DWORD flags)
{
    // Starting from the stored header keeps identity, revision and texts. Type and flags have a
    // fixed width, so the new header is as long as the old one and covers it exactly, with no old
    // bytes left behind.
    CDesignHeader header = ReadDesignFileHeader(file);
    header.type = type;
    header.flags = flags;
    StoragePtr storage;
    // A fatal assertion leaves only this function, which must therefore return void; the calling
    // test goes on with an unpatched file.
    ASSERT_EQ(StgOpenStorage(file, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &storage), S_OK);
    StreamPtr stream;
    ASSERT_EQ(storage->OpenStream(designfile::kHeader, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream), S_OK);
    ArchiveStream archive(stream);
    WriteDesignHeaderTo(archive, header);
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
}

struct HeaderPatchCase {
    const char* name;
    int type;
    DWORD flags;
    // What OpenDesign does with its last argument true. The next field is for false, where a
    // refused header may give a null design instead of an exception.
    bool strictThrows;
    bool lenientGivesNull;
};
void PrintTo(const HeaderPatchCase& c, std::ostream* os) { *os << c.name; }
class HeaderPatchTest : public DesignFileTest, public ::testing::WithParamInterface<HeaderPatchCase> {};

TEST_P(HeaderPatchTest, OpenRefusesHeadersThatDoNotFit)
{
    const QString file = Path("patched.pit");
    SavedDesign(file);
    PatchHeader(file, GetParam().type, GetParam().flags);
    try {
        const auto design = OpenDesign(CDesignSource::FromFile(file), false, true);
        // Reached only if the open returned, so a case that should throw fails here, and one that
        // should not throw fails in the handler.
        EXPECT_FALSE(GetParam().strictThrows);
    } catch (const CMyException& error) {
        EXPECT_TRUE(GetParam().strictThrows);
        EXPECT_EQ(error.code, E_FILE_INVALID);
    }
    // The lenient open is tried only where null is expected; the other cases say nothing about its
    // result.
    if (GetParam().lenientGivesNull) {
        EXPECT_FALSE(OpenDesign(CDesignSource::FromFile(file), false, false));
    }
}

// Where the parts of a small saved design lie (version 3, one allocation table sector).
quint32 U32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
void Put32(QByteArray& b, int at, quint32 value) { qToLittleEndian<quint32>(value, b.data() + at); }
// The file header fills the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
int SectorAt(quint32 sector) { return int(sector + 1) * 512; }
// The word at 76 names the first allocation table sector, and each entry takes four bytes. Only
// that one sector is looked at, so the result holds for sector numbers below 512 / 4 = 128.
int FatEntryAt(const QByteArray& b, quint32 sector) { return SectorAt(U32(b, 76)) + 4 * int(sector); }
// Works like FatEntryAt for the 64-byte sectors of the mini stream, whose table starts at the
// sector named at 60. The table's own chain is not followed, so mini must be below 128 here too.
int MiniFatEntryAt(const QByteArray& b, quint32 mini) { return SectorAt(U32(b, 60)) + 4 * int(mini); }
// Directory entries by id, through the directory's chain.
int EntryAt(const QByteArray& b, quint32 id)
{
    quint32 sector = U32(b, 48);
    for (quint32 skip = id / 4; skip > 0; --skip)
        sector = U32(b, FatEntryAt(b, sector));
    return SectorAt(sector) + 128 * int(id % 4);
}
// The length at offset 64 counts bytes and includes the closing zero: "@Header" has 16, and 16 / 2
// - 1 gives 7 characters. An unused entry with length 0 gives -1 and matches no name. Names are
// compared without their parent storage, and the lowest matching id wins.
quint32 EntryId(const QByteArray& b, const QString& name)
{
    for (quint32 id = 0; id < 256; ++id) {
        const int at = EntryAt(b, id);
        const int units = qFromLittleEndian<quint16>(b.constData() + at + 64) / 2 - 1;
        if (units == name.size() &&
            QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + at), units) == name)
            return id;
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return 0;
}
// Byte offsets within a 128-byte directory entry. The type is a single byte; the others are read
// and written as 32-bit words. kLeft and kChild hold ids of other entries, which is how the cases
// below build cycles.
constexpr int kLeft = 68, kChild = 76, kStart = 116, kSize = 120, kType = 66;

// What reading a header came to: its fields, or the text of what it raised.
std::string HeaderOutcome(const std::function<CDesignHeader()>& read)
{
    try {
        // Success and failure both become one line of text, so two ways of reading can be compared
        // with a single check. A header of type 2 and revision 7 reads "type 2, revision 7,
        // K1/Plate".
        const CDesignHeader header = read();
        return "type " + std::to_string(header.type) + ", revision " + std::to_string(header.revision) + ", " +
               QString::fromStdU16String(header.key + u"/" + header.description).toStdString();
    } catch (const CMyException& error) {
        // The error code is part of the text, so two readers that fail with different codes count
        // as different even if their messages agree.
        return "raised " + std::to_string(error.code) + " " + error.what();
    } catch (const std::exception& error) {
        return std::string("raised ") + error.what();
    }
}

// A damaged design is listed or refused as the full open of its file lists or refuses it,
// whatever part of the file the damage is in.
TEST_F(DesignFileTest, DamagedDesignsReadAsAFullOpenReadsThem)
{
    const QString saved = Path("saved.pit");
    {
        auto design = SavedDesign(saved);
        // Long enough for the header to take several sectors of the mini stream.
        design->m_key = u"KEY";
        // By the layout in HeaderBytesAreExact this gives at least 35 + 151 + 4 + 4 = 194 bytes,
        // more than three mini sectors of 64. The chain cases need those several links to bend.
        design->m_description = std::u16string(150, u'd');
        ASSERT_TRUE(design->Save());
    }
    QFile in(saved);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray intact = in.readAll();
    in.close();
    // FatEntryAt looks at a single allocation table sector, so the cases that use it are valid
    // only while the file has just one.
    ASSERT_EQ(U32(intact, 44), 1u);
    // An offset found once in the intact bytes. It holds for every case, since each one starts
    // from a new copy, and the lambdas capture it by reference.
    const int header = EntryAt(intact, EntryId(intact, designfile::kHeader));
    const quint32 headerStart = U32(intact, header + kStart);
    ASSERT_GT(U32(intact, header + kSize), 3u * 64);

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        bool headerRead; // the full open reads the header stream whole
    };
    // headerRead is about the stream, not about whether its contents make a header: sizes of 40
    // and 0 fit the chain and are read whole, whatever the decoding then says. A size of 4000
    // would need 63 mini sectors, more than the chain has. Overwriting the second character of the
    // name gives "@Xeader", of the same length, so the entry stays well formed and only the lookup
    // fails.
    const Case cases[] = {
        {"intact", [](QByteArray&) {}, true},
        {"truncated to half", [](QByteArray& b) { b.truncate(b.size() / 2); }, false},
        {"truncated inside the header", [](QByteArray& b) { b.truncate(200); }, false},
        {"last sector cut short", [](QByteArray& b) { b.chop(100); }, false},
        {"directory chain loops", [](QByteArray& b) { Put32(b, FatEntryAt(b, U32(b, 48)), U32(b, 48)); }, false},
        {"header chain loops",
         [&](QByteArray& b) { Put32(b, MiniFatEntryAt(b, U32(b, MiniFatEntryAt(b, headerStart))), headerStart); }, false},
        {"header chain ends early", [&](QByteArray& b) { Put32(b, MiniFatEntryAt(b, headerStart), 0xFFFFFFFE); }, false},
        {"header larger than its chain", [&](QByteArray& b) { Put32(b, header + kSize, 4000); }, false},
        {"header larger than the file", [&](QByteArray& b) { Put32(b, header + kSize, 0x7FFFFFFF); }, false},
        {"header cut short", [&](QByteArray& b) { Put32(b, header + kSize, 40); }, true},
        {"header empty", [&](QByteArray& b) { Put32(b, header + kSize, 0); }, true},
        {"header is a storage", [&](QByteArray& b) { b[header + kType] = 1; }, false},
        {"no header", [&](QByteArray& b) { b[header + 2] = 'X'; }, false},
        {"directory cycle through the root's elements",
         [&](QByteArray& b) { Put32(b, header + kLeft, U32(b, EntryAt(b, 0) + kChild)); }, false},
        {"storage its own child",
         [&](QByteArray& b) {
             // The storage's child id becomes its own id, so a walk down the tree would go round
             // for ever unless visited entries are noticed.
             const quint32 images = EntryId(b, designfile::kImages);
             Put32(b, EntryAt(b, images) + kChild, images);
         },
         false},
        {"unknown element below the images",
         [&](QByteArray& b) { b[EntryAt(b, U32(b, EntryAt(b, EntryId(b, designfile::kImages)) + kChild)) + kType] = 7; },
         false},
        {"root of another type", [](QByteArray& b) { b[EntryAt(b, 0) + kType] = 1; }, false},
        {"mini stream larger than the file", [](QByteArray& b) { Put32(b, EntryAt(b, 0) + kSize, 0x7FFFFFF); }, false},
        {"allocation table past the end", [](QByteArray& b) { Put32(b, 76, 0x00FFFFFF); }, false},
        {"wrong sector size", [](QByteArray& b) { b[30] = 12; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = intact;
        c.damage(bytes);
        const QString file = Path(QStringLiteral("damaged.pit"));
        QFile out(file);
        // All cases use one file name, and some results are shorter than the one before;
        // truncating keeps an old tail from surviving.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
        // The full open sets the standard. A null storage counts as an empty header, which is also
        // what ReadDesignFileHeader gives for a file that is no compound file.
        const std::string full = HeaderOutcome([&] {
            const StoragePtr storage = OpenDesignStorage(CDesignSource::FromFile(file), false, false);
            return storage ? ReadDesignHeader(storage.get(), false) : CDesignHeader();
        });
        EXPECT_EQ(HeaderOutcome([&] { return ReadDesignFileHeader(file); }), full);
        // Only what the full open reads is read from the bytes.
        QByteArray stream;
        const bool direct = StgReadRootStream(bytes, designfile::kHeader, &stream) == S_OK;
        // Equal outcomes are not enough: reading from the bytes must itself fail wherever the full
        // open does not reach the whole stream, and must succeed in the other cases, so that it
        // neither accepts damage nor gives up needlessly.
        EXPECT_EQ(direct, c.headerRead) << full;
    }
}

// Only NotADesign has a null lenient result. The oriented flag is refused because the saved design
// has no orientation versions to go with it, while type 10 is accepted even by the strict open
// although the design was saved as another kind.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderPatchTest,
                         ::testing::Values(HeaderPatchCase{"TypeNamingNoKind", 3, 0, true, false},
                                           HeaderPatchCase{"TypeAboveTheKinds", 14, 0, true, false},
                                           HeaderPatchCase{"NotADesign", 2, CDesignHeader::NotADesign, true, true},
                                           HeaderPatchCase{"OrientedFlagWithoutVersions", 2, CDesignHeader::Oriented,
                                                           true, false},
                                           HeaderPatchCase{"OtherKind", 10, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesignFileTest, DesignsOpenFromBytesAndResources)
{
    const QString file = Path("bytes.pit");
    SavedDesign(file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The drawing from memory is compared with the one from the file, so both sources must lead to
    // the same images.
    const auto design = OpenTemplateFile(CDesignSource::FromBytes(in.readAll()));
    EXPECT_EQ(Render(design->GetObject(true)), Render(OpenTemplateFile(CDesignSource::FromFile(file))->GetObject(true)));
    EXPECT_THROW(OpenTemplateFile(CDesignSource::FromResource(":/no/such/design.pit")), CMyException);
    CDesignSource row;
    row.kind = CDesignSource::DatabaseRow;
    row.table = "Designs; DROP TABLE Jobs";
    // The table text is more than a plain name, and opening must end in the same exception type as
    // a missing resource, so a caller has one kind of failure to handle.
    EXPECT_THROW(OpenTemplateFile(row), CMyException);
}

} // namespace

namespace {

TEST_F(DesignFileTest, CompactingKeepsTheDesignAndReplacesTheFileInOneStep)
{
    const QString file = Path("compact.pit");
    auto design = SavedDesign(file, DESIGN_PACK_LAYOUT);
    // Each round adds a fill, makes the preview anew and saves, so the file has been rewritten
    // several times before it is compacted. The fills move right by 0.3, from 1 to 2.2, and differ
    // in colour, so losing one would change the picture.
    for (int i = 0; i < 5; ++i) {
        AddFill(design->GetObject(false), 0x00FF00 + i, Inches(1 + i * 0.3, 1, 0.5, 0.5));
        design->MakePreviewVersion();
        ASSERT_TRUE(design->Save());
    }
    const QImage drawn = Render(design->GetObject(false));
    // Closes the design first, so that nothing holds the file open while it is replaced.
    design.reset();
    CompactDesignFile(file);
    // Compacting builds the new file under this name, and after success it must no longer be
    // there.
    EXPECT_FALSE(QFile::exists(file + ".cmp"));
    auto compacted = OpenDesign(CDesignSource::FromFile(file), false, true);
    EXPECT_EQ(Render(compacted->GetObject(true)), drawn);
    EXPECT_TRUE(compacted->HasVersion(DESIGN_PREVIEW));

    // A file that cannot be compacted stays as it was.
    const QByteArray before = [&] {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();
    // A directory of that name blocks the new file, so compacting fails before the original is
    // replaced and its bytes can be compared with those read above.
    ASSERT_TRUE(QDir().mkdir(file + ".cmp"));
    EXPECT_THROW(CompactDesignFile(file), CMyException);
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

} // namespace
