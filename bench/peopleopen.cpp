// Opening a job of 5,000 subjects, 1,500 families in 10 family sets and 200 folders, and
// reading every one of them as the subject, family and folder lists do: as an SQL job on the
// private MariaDB server (scripts/mariadb-private.sh start) and as a job file.
//
// For the SQL job the counters give the statements the open and the walk ran on the store's
// connection, from the server's session status: Com_select (plain SELECTs),
// Com_stmt_execute (prepared statements run) and Questions (every statement). Both give
// ReadCalls, the read system calls of the process per open (from /proc/self/io), and the
// job file its size (FileKiB). The run ends with the job file against the SQL job.
//
// Adding subjects at once, as the text import does (a label, a last and a first name each),
// at 5,000 and 20,000: into the SQL job, one transaction of multi-row inserts, against the
// same into a new job file, saved at the end (AddJobFile); the counters give the SQL job's
// statements per subject.

#include "document/core/document.h"
#include "document/store/documentimpl.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/details/details.h"
#include "document/people/itemslist.h"
#include "platform/profile.h"
#include "platform/variant.h"
#include "sql/mysql.h"
#include "sql/value.h"
#include "sqltest/testdatabase.h"

#include "ratioreporter.h"
#include "sqlbenchjob.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// These counts tie the two jobs together: TheSqlJob and TheJobFile spread people by the same index
// arithmetic. kFamilies * kMembersPerFamily must not exceed kSubjects, because family i takes
// subjects 3i to 3i + 2. The last family, 1499, takes 4497 to 4499, so subjects 4500 to 4999
// belong to no family.
constexpr int kFolders = 200;
constexpr int kSubjects = 5000;
constexpr int kFamilySets = 10;
constexpr int kFamilies = 1500;
constexpr int kMembersPerFamily = 3;

// Read system calls of the process so far.
double ReadCalls()
{
    // The file holds pairs of a name with its colon and a number, so reading word by word meets
    // "syscr:" as one word. The count covers the whole process since its start, which is why
    // callers take the difference of two readings.
    std::ifstream io("/proc/self/io");
    std::string word;
    double value = 0;
    while (io >> word >> value)
        if (word == "syscr:")
            return value;
    // Reached when the file can't be opened or has no such line; the ReadCalls counter then shows
    // 0 rather than failing the benchmark.
    return 0;
}

// Reads everything the subject, family and folder lists show; answers a checksum so that
// nothing is optimised away.
std::size_t Walk(CTheDocumentImpl& store)
{
    // Only lengths and counts are added up, so the sum is no proof that two stores hold equal
    // data. What matters is that each getter is called for each object, the same way for both
    // stores.
    std::size_t sum = 0;
    for (const CObjectID& folder : store.GetFolders()) {
        sum += store.GetFolderRecord(folder).Name.size();
        sum += store.GetParentFolder(folder).text().size();
        sum += store.GetFolderTags(folder).size();
    }
    for (const CObjectID& item : store.GetItems()) {
        const CSubjectRecord record = store.GetItemRecord(item);
        sum += record.Key.size() + store.GetItemLabel(item).size();
        sum += std::size_t(store.GetItemDetailValues(item).GetCount());
        sum += store.GetItemFolder(item).text().size();
        sum += std::size_t(store.GetItemFolderSet(item).size());
    }
    for (const CObjectID& set : store.GetFamilySets())
        sum += store.GetFamilySet(set).Name.size();
    for (const CObjectID& family : store.GetFamilies()) {
        sum += store.GetFamilyRecord(family).Name.size();
        sum += store.GetFamilySetOfFamily(family).text().size();
        sum += store.GetFamilyFolder(family).text().size();
        sum += std::size_t(store.GetFamilyItems(family).size());
        sum += store.GetFamilyTags(family).size();
    }
    return sum;
}

// Built once, by the first benchmark that asks, and then shared by OpenSqlJob and AddSqlJob until
// the process ends. A benchmark that changes its rows must put them back, or later rounds measure
// a bigger job. Callers look for the private server before they come here.
SqlJob& TheSqlJob()
{
    static SqlJob job = [] {
        SqlJob made = MakeSqlJob(QStringLiteral("bench"), u"SQL:Bench");
        // The job's id as text, spliced into the statements below. Inside this lambda it hides the
        // outer job, which is still being built.
        const std::string job = made.job;

        sqltest::TestDatabase& db = *made.db;
        // The columns have to exist before the SubjectDetails rows below name them; IF NOT EXISTS
        // lets a table that already has them pass.
        db.Exec("ALTER TABLE SubjectDetails ADD COLUMN IF NOT EXISTS LastName VARCHAR(255) NULL, "
                "ADD COLUMN IF NOT EXISTS FirstName VARCHAR(255) NULL");
        // These two rows carry the names of the columns just added and no JobID, whereas the Grade
        // row after them is tied to this job and its values go into SubjectExtras under its
        // FieldID.
        db.Exec("INSERT INTO Fields (FieldSet,Sequence,Name,Type,Special) VALUES (3,1,'LastName',0,2),"
                "(3,2,'FirstName',0,1)");
        db.Exec("INSERT INTO Fields (JobID,FieldSet,Sequence,Name,Type) VALUES (" + job + ",3,1,'Grade',0)");
        // The server keeps LAST_INSERT_ID() per connection and changes it with each insert that
        // generates an id, so it is read straight after the Grade row and before any other insert.
        const std::string grade = sql::Result::GetSingleValue(db.Admin().Query("SELECT LAST_INSERT_ID()").get())
                                      .ToQString()
                                      .toStdString();
        // Answers the highest id in use in the whole table, whichever job it belongs to, or 0 for
        // an empty table, where MAX alone would give NULL and std::stoi would have no number to
        // read. One more is the first free id: on an empty Folders table the folders get 1 to 200.
        // Choosing the ids here lets later rows refer to row i as base + i without reading
        // anything back, as long as nothing else inserts meanwhile.
        const auto base = [&](const char* table, const char* id) {
            return std::stoi(sql::Result::GetSingleValue(
                                 db.Admin().Query(CStringA("SELECT COALESCE(MAX(") + id + "),0) FROM " + table).get())
                                 .ToQString()
                                 .toStdString());
        };
        const int folder0 = base("Folders", "FolderID") + 1;
        InsertRows(db, "INSERT INTO Folders (FolderID,JobID,FolderKey,Name)", kFolders, [&](int i) {
            return "(" + std::to_string(folder0 + i) + "," + job + ",'F" + std::to_string(i) + "','Class " +
                   std::to_string(i) + "')";
        });
        InsertRows(db, "INSERT INTO FolderTags (FolderID,Tag)", kFolders,
                   [&](int i) { return "(" + std::to_string(folder0 + i) + ",'class')"; });
        const int subject0 = base("Subjects", "SubjectID") + 1;
        // Subject i goes into folder i % 200, which puts 25 subjects in each folder.
        InsertRows(db, "INSERT INTO Subjects (SubjectID,JobID,SubjectKey,FolderID)", kSubjects, [&](int i) {
            return "(" + std::to_string(subject0 + i) + "," + job + ",'S" + std::to_string(i) + "'," +
                   std::to_string(folder0 + i % kFolders) + ")";
        });
        InsertRows(db, "INSERT INTO SubjectDetails (SubjectID,LastName,FirstName)", kSubjects, [&](int i) {
            return "(" + std::to_string(subject0 + i) + ",'Last" + std::to_string(i) + "','First" +
                   std::to_string(i) + "')";
        });
        // Grades run from 1 to 12 and start over: subject 11 gets 12, subject 12 gets 1 again.
        InsertRows(db, "INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue)", kSubjects, [&](int i) {
            return "(" + std::to_string(subject0 + i) + "," + grade + ",'" + std::to_string(i % 12 + 1) + "')";
        });
        InsertRows(db, "INSERT INTO SubjectLabels (SubjectID,Label)", kSubjects,
                   [&](int i) { return "(" + std::to_string(subject0 + i) + ",'L" + std::to_string(i) + "')"; });
        // One subject in ten gets a SubjectFolders row besides its own FolderID, 500 rows in all.
        // For i = 3 that is subject 30, whose own folder is 30 and whose row here names folder 4.
        // TheJobFile makes the same choice with AddItemToFolder.
        InsertRows(db, "INSERT INTO SubjectFolders (SubjectID,FolderID,Type)", kSubjects / 10, [&](int i) {
            return "(" + std::to_string(subject0 + i * 10) + "," + std::to_string(folder0 + (i + 1) % kFolders) +
                   ",0)";
        });
        const int set0 = base("FamilySets", "FamilySetID") + 1;
        InsertRows(db, "INSERT INTO FamilySets (FamilySetID,JobID,FamilySetKey,Name)", kFamilySets, [&](int i) {
            return "(" + std::to_string(set0 + i) + "," + job + ",'T" + std::to_string(i) + "','Set " +
                   std::to_string(i) + "')";
        });
        const int family0 = base("Families", "FamilyID") + 1;
        // Families go round the 10 sets and the 200 folders at once: family 213 lands in set 3 and
        // folder 13. Each set ends up with 150 families.
        InsertRows(db, "INSERT INTO Families (FamilyID,JobID,FamilyKey,FamilySetID,FolderID,Name)", kFamilies,
                   [&](int i) {
                       return "(" + std::to_string(family0 + i) + "," + job + ",'M" + std::to_string(i) + "'," +
                              std::to_string(set0 + i % kFamilySets) + "," + std::to_string(folder0 + i % kFolders) +
                              ",'Family " + std::to_string(i) + "')";
                   });
        InsertRows(db, "INSERT INTO FamilyTags (FamilyID,Tag)", kFamilies,
                   [&](int i) { return "(" + std::to_string(family0 + i) + ",'home')"; });
        // One row per member, so i counts members and not families. For i = 7 the family is 7 / 3
        // = 2, the subject is 7 and the place in the family is 7 % 3 = 1.
        InsertRows(db, "INSERT INTO FamilyMembers (FamilyID,SubjectID,SortOrder)", kFamilies * kMembersPerFamily,
                   [&](int i) {
                       return "(" + std::to_string(family0 + i / kMembersPerFamily) + "," +
                              std::to_string(subject0 + i) + ",'" + std::to_string(i % kMembersPerFamily) + "')";
                   });
        return made;
    }();
    return job;
}

// The same job as a job file, made through the store interface.
const CStringW& TheJobFile()
{
    // Declared before path, whose initialiser puts the file in it, and static so that the folder
    // lasts as long as the path does; it is removed when the process ends.
    static QTemporaryDir dir;
    // Made on the first call and kept for later ones. If the lambda throws, the static stays
    // uninitialised and the next call would try again from the start.
    static const CStringW path = [] {
        const CStringW file = dir.filePath(QStringLiteral("bench.wkz")).toStdU16String();
        CTheDocument document(CTheDocument::StoreJobFile);
        if (!document.NewFile(&file, 0, nullptr, false))
            throw std::runtime_error("no job file");
        CTheDocumentImpl& store = document.Impl();
        const CDetailsFields& fields = store.GetDetailFieldSets().ItemFields;
        // Either id can come back empty when the field set lacks that field; the name is then left
        // out of the values instead of being stored under an empty id.
        const CObjectID last = GetLastNameFieldId(fields);
        const CObjectID first = GetFirstNameFieldId(fields);
        std::vector<CObjectID> folders;
        for (int i = 0; i < kFolders; ++i) {
            folders.push_back(
                store.AddFolder(CObjectID(), QStringLiteral("Class %1").arg(i).toStdU16String(), CDetailsValues()));
            store.SetFolderTags(folders.back(), {u"class"});
        }
        // Ids are kept in the order the subjects are made, because the families below pick their
        // members by index.
        std::vector<CObjectID> subjects;
        for (int i = 0; i < kSubjects; ++i) {
            CDetailsValues values;
            if (!last.IsEmpty())
                values.SetValue(last, VariantFromQString(QStringLiteral("Last%1").arg(i)));
            if (!first.IsEmpty())
                values.SetValue(first, VariantFromQString(QStringLiteral("First%1").arg(i)));
            subjects.push_back(store.AddItemWithValues(folders[std::size_t(i % kFolders)],
                                                       QStringLiteral("L%1").arg(i).toStdU16String(), values));
            // Matches the SubjectFolders rows of the SQL job: subject 30 is also added to folder
            // 30 / 10 + 1 = 4.
            if (i % 10 == 0)
                store.AddItemToFolder(subjects.back(), folders[std::size_t((i / 10 + 1) % kFolders)]);
        }
        std::vector<CObjectID> sets;
        for (int i = 0; i < kFamilySets; ++i)
            sets.push_back(store.AddFamilySet(QStringLiteral("Set %1").arg(i).toStdU16String()));
        for (int i = 0; i < kFamilies; ++i) {
            const CObjectID family =
                store.AddFamily(sets[std::size_t(i % kFamilySets)], folders[std::size_t(i % kFolders)],
                                QStringLiteral("Family %1").arg(i).toStdU16String(), CDetailsValues());
            store.SetFamilyTags(family, {u"home"});
            // The highest index used is 1499 * 3 + 2 = 4499, inside the 5,000 subjects; larger
            // family counts would read past the end of the vector.
            for (int m = 0; m < kMembersPerFamily; ++m)
                store.AddFamilyItem(family, subjects[std::size_t(i * kMembersPerFamily + m)]);
        }
        if (!document.SaveFile())
            throw std::runtime_error("job file not saved");
        return file;
    }();
    return path;
}

void OpenSqlJob(benchmark::State& state)
{
    if (!sqltest::FindPrivateServer()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    // Fetched before the loop and before the first ReadCalls, so that building the job on the
    // first use is neither timed nor counted as reads.
    SqlJob& job = TheSqlJob();
    std::map<std::string, double> statements;
    const double readsBefore = ReadCalls();
    for (auto _ : state) {
        // Taken anew in each round, on the job's own connection, since the session's counters keep
        // growing. Both readings fall within the timed round, as do the walk and the close.
        const std::map<std::string, double> before = SessionCounters(*job.connection);
        CTheDocument document(CTheDocument::StoreSql);
        if (!document.OpenFile(job.path, 9)) {
            state.SkipWithError("the SQL job did not open");
            return;
        }
        benchmark::DoNotOptimize(Walk(document.Impl()));
        const std::map<std::string, double> after = SessionCounters(*job.connection);
        // An assignment, not a sum: the counters reported are those of the last round, while
        // ReadCalls is an average over the rounds. Both readings must list the same names, because
        // at() throws for one that the first lacks.
        for (const auto& counter : after)
            statements[counter.first] = counter.second - before.at(counter.first);
        document.CloseFile();
    }
    for (const auto& counter : statements)
        state.counters[counter.first] = counter.second;
    state.counters["ReadCalls"] = (ReadCalls() - readsBefore) / double(state.iterations());
}

void OpenJobFile(benchmark::State& state)
{
    // As in OpenSqlJob, the file is made before reads are counted and before timing starts.
    const CStringW& path = TheJobFile();
    const double readsBefore = ReadCalls();
    for (auto _ : state) {
        // A new document in each round, so that nothing the previous one had loaded can serve this
        // one.
        CTheDocument document(CTheDocument::StoreJobFile);
        if (!document.OpenFile(path, 1)) {
            state.SkipWithError("the job file did not open");
            return;
        }
        benchmark::DoNotOptimize(Walk(document.Impl()));
        document.CloseFile();
    }
    state.counters["ReadCalls"] = (ReadCalls() - readsBefore) / double(state.iterations());
    state.counters["FileKiB"] = double(QFileInfo(QString::fromStdU16String(path)).size()) / 1024;
}

// The values of the n-th subject added.
CDetailsValues AddedValues(const CDetailsFields& fields, int n)
{
    // A field the job lacks is skipped, so the result may hold two values, one or none.
    CDetailsValues values;
    const CObjectID last = GetLastNameFieldId(fields);
    const CObjectID first = GetFirstNameFieldId(fields);
    if (!last.IsEmpty())
        values.SetValue(last, VariantFromQString(QStringLiteral("Added%1").arg(n)));
    if (!first.IsEmpty())
        values.SetValue(first, VariantFromQString(QStringLiteral("New%1").arg(n)));
    return values;
}

// The subjects added at once, each labelled and named as AddedValues names it.
QList<NewItem> AddedItems(const CObjectID& folder, const CDetailsFields& fields, int count)
{
    // Both adding benchmarks call this inside their timed part, so the cost of building the list
    // is the same share of work on either side.
    QList<NewItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append({folder, QStringLiteral("A%1").arg(i).toStdU16String(), AddedValues(fields, i)});
    return items;
}

// Times the adding alone: opening, closing and clearing up happen with the clock stopped. Each
// round leaves the shared job as it found it, so that the next one adds to 5,000 subjects again.
void AddSqlJob(benchmark::State& state)
{
    if (!sqltest::FindPrivateServer()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    const int count = int(state.range(0));
    SqlJob& job = TheSqlJob();
    std::map<std::string, double> statements;
    for (auto _ : state) {
        state.PauseTiming();
        // The highest id before anything is added marks the boundary for the DELETE at the end of
        // the round. It is kept as text since it only goes back into a statement.
        const std::string last =
            sql::Result::GetSingleValue(job.db->Admin().Query("SELECT MAX(SubjectID) FROM Subjects").get())
                .ToQString()
                .toStdString();
        CTheDocument document(CTheDocument::StoreSql);
        if (!document.OpenFile(job.path, 9)) {
            state.SkipWithError("the SQL job did not open");
            return;
        }
        CTheDocumentImpl& store = document.Impl();
        const CObjectID folder = store.GetFolders().value(0);
        const CDetailsFields fields = store.GetDetailFieldSets().ItemFields;
        // Read after the document is open and the folder and fields are fetched, so that the
        // difference holds the statements of the adding and not those of the open.
        const std::map<std::string, double> before = SessionCounters(*job.connection);
        state.ResumeTiming();
        store.AddItemsWithValues(AddedItems(folder, fields, count));
        state.PauseTiming();
        const std::map<std::string, double> after = SessionCounters(*job.connection);
        // Divided by the number added, so multi-row inserts show as small fractions: 50 statements
        // for 5,000 subjects give 0.01. As in OpenSqlJob, the last round's figures stand.
        for (const auto& counter : after)
            statements[counter.first] = (counter.second - before.at(counter.first)) / count;
        // The document is closed before its new rows are deleted underneath it.
        document.CloseFile();
        job.db->Exec("DELETE FROM Subjects WHERE SubjectID>" + last);
        // The clock has to run again before the round ends: the loop stops it itself after the
        // last round, and the next round begins by pausing it.
        state.ResumeTiming();
    }
    for (const auto& counter : statements)
        state.counters[counter.first + " per subject"] = counter.second;
}

void AddJobFile(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const CStringW file = dir.filePath(QStringLiteral("added.wkz")).toStdU16String();
        // The folder outlives the rounds, so the file saved by the previous round is removed and
        // each round starts with a new one. On the first round there is nothing to remove, and the
        // result is ignored.
        QFile::remove(QString::fromStdU16String(file));
        CTheDocument document(CTheDocument::StoreJobFile);
        if (!document.NewFile(&file, 0, nullptr, false)) {
            state.SkipWithError("no job file");
            return;
        }
        CTheDocumentImpl& store = document.Impl();
        // A new job file is given one folder to hold the subjects, made before the clock starts;
        // AddSqlJob uses a folder its job already has.
        const CObjectID folder = store.AddFolder(CObjectID(), u"Class", CDetailsValues());
        const CDetailsFields fields = store.GetDetailFieldSets().ItemFields;
        state.ResumeTiming();
        store.AddItemsWithValues(AddedItems(folder, fields, count));
        // Saving is part of the timed work here. AddSqlJob has no such step: after adding, it just
        // closes the document with the clock stopped.
        if (!document.SaveFile())
            state.SkipWithError("the job file was not saved");
        state.PauseTiming();
        document.CloseFile();
        state.ResumeTiming();
    }
}

// Five rounds are fixed for the opening cases, so Google Benchmark does not search for a count by
// running them repeatedly.
BENCHMARK(OpenSqlJob)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenJobFile)->Unit(benchmark::kMillisecond)->Iterations(5);
// Each Arg is a run of its own and reaches the function as state.range(0), the number of subjects
// to add.
BENCHMARK(AddSqlJob)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Apply(benchratio::WholeRuns<3>);
BENCHMARK(AddJobFile)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Apply(benchratio::WholeRuns<3>);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because that is when Qt chooses its platform plugin;
    // no display is then needed. It replaces any value the caller's environment had.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Declared before the override that names a file in it: locals are destroyed in reverse order,
    // so the folder is still there when the override ends.
    QTemporaryDir settings;
    ProfileFileOverride profile(settings.filePath(QStringLiteral("profile.ini")));
    // Called before the benchmarks run, since two of them make documents with StoreJobFile.
    InstallJobFileStore();
    // Each pair names the measured benchmark first and its reference second. The strings repeat
    // the names of the functions registered above, so renaming one of those means changing it here
    // too.
    return benchratio::RunAgainstReferences(argc, argv, {{"OpenJobFile", "OpenSqlJob"}, {"AddSqlJob", "AddJobFile"}});
}
