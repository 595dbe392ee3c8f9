// Files written here must open in other compound-file readers, and files other writers
// made must open here.

#include "platform/storage/storageapi.h"

#include "storagetesting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <ctime>

using namespace storagetesting;

namespace {

// Lets whole streams be compared as short text lines, in the lowercase hex that toHex gives.
QString md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The listing olefile_dump.py prints for these contents.
QStringList olefileListing(const Contents& contents)
{
    QStringList lines;
    for (const auto& [path, bytes] : contents) {
        if (path.endsWith(QLatin1Char('/')))
            lines << path;
        else
            lines << QStringLiteral("%1\t%2\t%3").arg(path).arg(bytes.size()).arg(md5(bytes));
    }
    // olefileRead keeps the order in which the script prints, so the script has to print its lines
    // in this same sorted order.
    lines.sort();
    return lines;
}

QStringList olefileRead(const QString& file)
{
    QByteArray output;
    // The ASSERT macros need a function returning void, so a failed run is only recorded here and
    // whatever was printed is still split into lines.
    EXPECT_EQ(run(python(), {dataFile("olefile_dump.py"), file}, &output), 0);
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The directory of a file as its bytes hold it, to check the trees the writer builds.
class RawDirectory {
public:
    // Type is 1 for a storage, 2 for a stream and 5 for the root; color is 0 for red and 1 for
    // black. Links are indexes into entries, with 0xFFFFFFFF for none.
    struct Entry {
        QString name;
        int type;
        int color;
        quint32 left, right, child;
    };

    // Goes from the header to the list of allocation table sectors, from there to the table, and
    // then along the directory's chain. It does not use the storage code under test. The file must
    // be well formed, as links are followed without checks.
    explicit RawDirectory(const QByteArray& file)
    {
        auto u32 = [&](qint64 at) { return qFromLittleEndian<quint32>(file.constData() + at); };
        // The sector size is stored as a power of two: 9 means 512 bytes and 12 means 4096.
        const int shift = qFromLittleEndian<quint16>(file.constData() + 30);
        const qint64 sector = qint64(1) << shift;
        std::vector<quint32> fat;
        const quint32 fatSectors = u32(44);
        quint32 difat = u32(68);
        std::vector<quint32> fatList;
        // The header has room for 109 sector numbers, from offset 76 up to its end at 512.
        for (quint32 i = 0; i < fatSectors && i < 109; ++i)
            fatList.push_back(u32(76 + 4 * i));
        // Further numbers lie in a chain of extra sectors. With 512-byte sectors each holds 127
        // numbers, and its last four bytes, at 508, name the next one.
        while (fatList.size() < fatSectors) {
            for (qint64 k = 0; k < sector / 4 - 1 && fatList.size() < fatSectors; ++k)
                fatList.push_back(u32((difat + 1) * sector + 4 * k));
            difat = u32((difat + 1) * sector + sector - 4);
        }
        // Tables are appended in list order, so the index into fat is the sector number and the
        // value there is the next sector of the chain. With 512-byte sectors, the second table
        // starts at sector 128.
        for (quint32 s : fatList)
            for (qint64 k = 0; k < sector / 4; ++k)
                fat.push_back(u32((s + 1) * sector + 4 * k));
        // 0xFFFFFFFE marks the end of a chain.
        for (quint32 s = u32(48); s != 0xFFFFFFFE; s = fat[s]) {
            for (qint64 k = 0; k < sector / 128; ++k) {
                const char* e = file.constData() + (s + 1) * sector + 128 * k;
                // The stored length is in bytes and includes the closing null: "Sub" has 8, so 4
                // units less 1 gives 3. An unused slot with length 0 gives -1, which is raised to
                // 0 below.
                const int units = qFromLittleEndian<quint16>(e + 64) / 2 - 1;
                Entry entry;
                entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(e), std::max(units, 0));
                entry.type = quint8(e[66]);
                entry.color = quint8(e[67]);
                entry.left = qFromLittleEndian<quint32>(e + 68);
                entry.right = qFromLittleEndian<quint32>(e + 72);
                entry.child = qFromLittleEndian<quint32>(e + 76);
                // Unused slots are kept too, because the tree links count every slot and an
                // entry's position must equal its id.
                entries.push_back(entry);
            }
        }
    }

    // Checks the red-black tree of a storage's children; answers its height, or -1 with
    // the fault in `fault`.
    int checkTree(quint32 storage, int* count, QString* fault) const
    {
        *count = 0;
        int height = 0;
        // Null strings leave both ends of the range open. Depth starts at 1, so the height counts
        // entries along the longest path and is 0 for a storage without children.
        const int blacks = walk(entries[storage].child, QString(), QString(), 1, count, &height, fault);
        if (blacks < 0)
            return -1;
        // The walk compares only parents with their children, so the color of the top entry needs
        // a check of its own.
        const quint32 top = entries[storage].child;
        if (top != 0xFFFFFFFF && entries[top].color != 1) {
            *fault = QStringLiteral("red top");
            return -1;
        }
        return height;
    }

    std::vector<Entry> entries;

private:
    static bool less(const QString& a, const QString& b)
    {
        // Compound files order names by length before letters, so "Z" comes before "AA". Only
        // names of equal length are compared by letters, in upper case.
        if (a.size() != b.size())
            return a.size() < b.size();
        return a.toUpper() < b.toUpper();
    }

    // The black height below `id`, keys bounded by lo and hi (empty: open).
    int walk(quint32 id, const QString& lo, const QString& hi, int depth, int* count, int* height,
             QString* fault) const
    {
        // A missing child counts as one black level, so a single black entry without children has
        // a black height of 2.
        if (id == 0xFFFFFFFF)
            return 1;
        ++*count;
        *height = std::max(*height, depth);
        const Entry& e = entries[id];
        // Both comparisons are strict, so a name equal to a bound fails as well, which catches
        // duplicates along a path.
        if ((!lo.isNull() && !less(lo, e.name)) || (!hi.isNull() && !less(e.name, hi))) {
            *fault = QStringLiteral("order at ") + e.name;
            return -1;
        }
        for (quint32 c : {e.left, e.right})
            if (e.color == 0 && c != 0xFFFFFFFF && entries[c].color == 0) {
                *fault = QStringLiteral("red child of red ") + e.name;
                return -1;
            }
        // The left side keeps the lower bound and takes this name as its upper one; the right side
        // does the reverse. Every entry is thus checked against all its ancestors and not just its
        // parent.
        const int left = walk(e.left, lo, e.name, depth + 1, count, height, fault);
        const int right = walk(e.right, e.name, hi, depth + 1, count, height, fault);
        if (left < 0 || right < 0)
            return -1;
        if (left != right) {
            *fault = QStringLiteral("black heights differ at ") + e.name;
            return -1;
        }
        // Only black entries add to the height, so every path down from an entry has to pass the
        // same number of them.
        return left + (e.color == 1 ? 1 : 0);
    }
};

class Interchange : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Each test gets its own directory, removed with everything in it when the fixture is
    // destroyed.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Interchange, OlefileAndGsfReadWhatIsWritten)
{
    // The sizes sit on the borders of the format: 4095 bytes still go to the mini stream and 4096
    // to regular sectors, while 64 bytes fill one mini sector and 65 need a second. Storages are
    // listed too, with a closing slash, since both readers report them.
    const Contents expected = {
        {"Empty", QByteArray()},
        {"Small", pattern(1, 100)},
        {"Cutoff", pattern(2, 4095)},
        {"Exact", pattern(3, 4096)},
        {"Large", pattern(4, 300000)},
        {"Sub/", QByteArray()},
        {"Sub/Inner", pattern(5, 5000)},
        {"Sub/Deeper/", QByteArray()},
        {"Sub/Deeper/Leaf", pattern(6, 64)},
        {QString::fromUtf8("Sub/\xc3\x89l\xc3\xa8ve"), pattern(7, 65)},
    };
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(path("out.cfb"), CreateRW | STGM_TRANSACTED, &root), S_OK);
        for (const auto& [name, bytes] : expected) {
            // "Sub/Deeper/" splits into "Sub", "Deeper" and an empty part. The loop opens or
            // creates all but the last part, and an empty last part means there is no stream to
            // write.
            const QStringList parts = name.split(QLatin1Char('/'));
            StoragePtr at = root;
            for (int i = 0; i + 1 < parts.size(); ++i) {
                StoragePtr next;
                if (FAILED(at->OpenStorage(parts[i], OpenRW, &next))) {
                    ASSERT_EQ(at->CreateStorage(parts[i], CreateRW, &next), S_OK);
                }
                at = next;
            }
            if (!parts.last().isEmpty()) {
                ASSERT_EQ(writeStream(at.get(), parts.last(), bytes), S_OK);
            }
        }
        // The root is transacted, so the changes reach the file only with this commit.
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }

    EXPECT_EQ(olefileRead(path("out.cfb")), olefileListing(expected));

    QByteArray listing;
    ASSERT_EQ(run(QStringLiteral("gsf"), {QStringLiteral("list"), path("out.cfb")}, &listing), 0);
    // Captures the kind (f or d), the size and the name. Lines that do not fit, such as headings,
    // are skipped, and names with spaces would not match, so the test data has none.
    const QRegularExpression line(QStringLiteral("^([fd])\\s.*?(\\d+) (\\S+)$"));
    Contents listed;
    for (const QString& text : QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch() || m.captured(3) == QLatin1String("*root*"))
            continue;
        if (m.captured(1) == QLatin1String("d")) {
            listed[m.captured(3) + QLatin1Char('/')] = QByteArray();
            continue;
        }
        QByteArray bytes;
        ASSERT_EQ(run(QStringLiteral("gsf"), {QStringLiteral("cat"), path("out.cfb"), m.captured(3)}, &bytes), 0);
        EXPECT_EQ(QString::number(bytes.size()), m.captured(2)) << m.captured(3).toStdString();
        listed[m.captured(3)] = bytes;
    }
    // Comparing the whole maps also catches streams that gsf leaves out or lists in addition.
    EXPECT_EQ(listed, expected);
}

TEST_F(Interchange, ReadsWhatGsfWrites)
{
    QDir dir(path("tree"));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Folder/Nested")));
    const Contents files = {
        {"Empty", QByteArray()},
        {"Small", pattern(11, 333)},
        {"Exact", pattern(12, 4096)},
        {"Large", pattern(13, 300000)},
        {"Folder/", QByteArray()},
        {"Folder/Inner", pattern(14, 9000)},
        {"Folder/Nested/", QByteArray()},
        {"Folder/Nested/Leaf", pattern(15, 10)},
    };
    QStringList top;
    for (const auto& [name, bytes] : files) {
        if (!name.endsWith(QLatin1Char('/')))
            writeFileBytes(dir.filePath(name), bytes);
        // gsf takes the top-level files and folders and walks the folders itself.
        if (name.count(QLatin1Char('/')) == (name.endsWith(QLatin1Char('/')) ? 1 : 0))
            top << dir.filePath(name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name);
    }
    QStringList arguments = {QStringLiteral("createole"), path("gsf.cfb")};
    arguments += top;
    ASSERT_EQ(run(QStringLiteral("gsf"), arguments), 0);

    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path("gsf.cfb"), STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    Contents read;
    ASSERT_EQ(contentsOf(root.get(), &read), S_OK);
    EXPECT_EQ(read, files);
}

TEST_F(Interchange, ReadsHandAssembledVersion3And4Files)
{
    // These formulas must agree with what handmade_cfb.py writes; a change on one side needs the
    // same on the other. "Note" with 700 bytes and "Small" with 100 are below the 4096 cutoff,
    // "Big" with 10000 is above it.
    const Contents expected = [] {
        QByteArray note(700, '\0');
        for (int i = 0; i < 700; ++i)
            note[i] = char((i * 7) % 251);
        QByteArray big(10000, '\0');
        for (int i = 0; i < 10000; ++i)
            big[i] = char((i * 13 + 5) % 256);
        return Contents{{"Note", note},
                        {"Empty", QByteArray()},
                        {"Folder/", QByteArray()},
                        {"Folder/Big", big},
                        {"Folder/Small", QByteArray("small ").repeated(16) + "tail"}};
    }();
    for (const char* version : {"3", "4"}) {
        const QString file = path(QStringLiteral("hand%1.cfb").arg(version));
        ASSERT_EQ(run(python(), {dataFile("handmade_cfb.py"), version, file}), 0);
        // The fixture itself is sound for an independent reader.
        EXPECT_EQ(olefileRead(file), olefileListing(expected)) << "version " << version;
        StoragePtr root;
        ASSERT_EQ(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK) << "version " << version;
        Contents read;
        ASSERT_EQ(contentsOf(root.get(), &read), S_OK);
        EXPECT_EQ(read, expected) << "version " << version;
        // The read handle denies writing to others, so it has to be released before the file is
        // opened for writing.
        root.reset();

        // A version 4 file opened for writing is written back as version 3.
        ASSERT_EQ(StgOpenStorage(file, JobRW, &root), S_OK);
        ASSERT_EQ(writeStream(root.get(), "Added", "added"), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        root.reset();
        const QByteArray bytes = fileBytes(file);
        // Offset 26 of the header holds the major version. For the version 3 file this checks that
        // it stays as it was.
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 26), 3);
        Contents withAdded = expected;
        withAdded["Added"] = "added";
        EXPECT_EQ(olefileRead(file), olefileListing(withAdded));
    }
}

TEST_F(Interchange, DirectoriesAreRedBlackTreesOfLogarithmicHeight)
{
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(path("trees.cfb"), CreateRW, &root), S_OK);
    // Small counts and those around powers of two, where a full tree such as 7 or 15 gains another
    // level, then two larger ones.
    const std::vector<int> sizes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 100, 1000};
    for (int n : sizes) {
        StoragePtr sub;
        ASSERT_EQ(root->CreateStorage(QStringLiteral("S%1").arg(n), CreateRW, &sub), S_OK);
        // The multiplication scatters the names, so they do not arrive in sorted order. For i = 1
        // the number 7919 is "63z" in base 36, doubled to "63z63z" and, as i is odd, written in
        // upper case.
        for (int i = 0; i < n; ++i) {
            // Names of mixed length and case.
            const QString name = QString::number(i * 7919 % 100003, 36).repeated(1 + i % 3).left(31);
            ASSERT_EQ(writeStream(sub.get(), i % 2 ? name.toUpper() : name, QByteArray()), S_OK);
        }
    }
    root.reset();

    const RawDirectory dir(fileBytes(path("trees.cfb")));
    for (quint32 id = 0; id < dir.entries.size(); ++id) {
        // Only storages and the root have a tree of children; streams and unused slots are passed
        // over.
        if (dir.entries[id].type != 1 && dir.entries[id].type != 5)
            continue;
        int count = 0;
        QString fault;
        const int height = dir.checkTree(id, &count, &fault);
        EXPECT_GE(height, 0) << dir.entries[id].name.toStdString() << ": " << fault.toStdString();
        int log2 = 0;
        // Finds the number of levels in the flattest possible tree: 3 for 7 entries, 4 for 8 and
        // 10 for 1000. This is stricter than the red-black rules alone, which allow about twice
        // that.
        while ((1 << log2) <= count)
            ++log2;
        EXPECT_LE(height, log2) << dir.entries[id].name.toStdString();
    }
}

TEST_F(Interchange, FiveThousandStreamsCommitAndOlefileListsThemAll)
{
    const auto cpuStart = std::clock();
    Contents expected;
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(path("many.cfb"), CreateRW | STGM_TRANSACTED, &root), S_OK);
        for (int i = 0; i < 5000; ++i) {
            // Padding to five digits gives all names the same length, so they are added in
            // ascending order, which would turn an unbalanced tree into a list.
            const QString name = QStringLiteral("-Image%1").arg(i, 5, 10, QLatin1Char('0'));
            // Every seventh stream has 5000 bytes and goes to regular sectors. The others have at
            // most 299 and go to the mini stream, some of them, such as number 300, being empty.
            const QByteArray bytes = pattern(i, i % 7 == 0 ? 5000 : i % 300);
            ASSERT_EQ(writeStream(root.get(), name, bytes), S_OK);
            expected[name] = bytes;
        }
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(path("many.cfb"), STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    Contents read;
    ASSERT_EQ(contentsOf(root.get(), &read), S_OK);
    EXPECT_EQ(read, expected);
    // Writing, committing and reading all back takes a fraction of a second. Counted in
    // processor time, since other work on a shared machine stretches the wall clock.
    EXPECT_LT((std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC, 3000);

    const QStringList listed = olefileRead(path("many.cfb"));
    EXPECT_EQ(listed.size(), 5000);
    EXPECT_EQ(listed, olefileListing(expected));
    const RawDirectory dir(fileBytes(path("many.cfb")));
    int count = 0;
    QString fault;
    EXPECT_LE(dir.checkTree(0, &count, &fault), 13) << fault.toStdString();
    EXPECT_EQ(count, 5000);
}
