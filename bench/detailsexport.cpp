// The details text export of 100,000 subjects of a job file, and reading the file back as
// the details import does (lines decoded, cut into columns, values converted to their
// fields' types), beside Python's csv module reading the same file (/usr/bin/python3, its
// own timing of the read, run from this program). The job file is made once, saved, and
// opened from disk; the rows per second are in the Rows counter.

#include "document/core/document.h"
#include "document/details/detailsexport.h"
#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "document/details/details.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsimport.h"
#include "foundation/options.h"
#include "platform/profile.h"

#include "pythonreference.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kSubjects = 100000;

// The names must match those in SubjectFields, and their order sets the file's columns:
// ExportSetup appends them in this order after three fixed columns, and ImportRead counts on it.
const char* const kFieldNames[] = {"First Name", "Last Name", "Grade", "Seat", "Teacher", "Email"};

QTemporaryDir& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-detailsexport-XXXXXX"));
    return dir;
}

QString JobPath() { return Folder().filePath(QStringLiteral("subjects.wkz")); }
QString TextPath() { return Folder().filePath(QStringLiteral("subjects.txt")); }

// The ids f1 to f6 are the ones MakeJobFile stores values under. ImportRead passes the same fields
// to the row parser, where the two integer fields make it convert text to numbers.
CDetailsFields SubjectFields()
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(u"f1"), QStringLiteral("First Name"), DetailTypeText, DetailSpecialFirstName));
    fields.Add(CDetailsField(CObjectID(u"f2"), QStringLiteral("Last Name"), DetailTypeText, DetailSpecialLastName));
    fields.Add(CDetailsField(CObjectID(u"f3"), QStringLiteral("Grade"), DetailTypeInteger));
    fields.Add(CDetailsField(CObjectID(u"f4"), QStringLiteral("Seat"), DetailTypeInteger));
    fields.Add(CDetailsField(CObjectID(u"f5"), QStringLiteral("Teacher")));
    fields.Add(CDetailsField(CObjectID(u"f6"), QStringLiteral("Email")));
    return fields;
}

// The job file of the run, made and saved once; then opened from disk by each case.
void MakeJobFile()
{
    static bool made = false;
    if (made)
        return;
    // Set before the work starts, so a later call returns at once even if this one throws.
    made = true;
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW path = JobPath().toStdU16String();
    if (!document.NewFile(&path, 0, nullptr, false))
        throw std::runtime_error("no new job file");
    auto& store = *qobject_cast<CTheDocumentWKZ*>(&document.Impl());
    // A copy is changed and put back, so the rest of the details setup stays as the new file has
    // it. This comes before the items, whose values refer to these field ids.
    CDetailsSetup setup = store.GetDetails().setup;
    setup.ItemFields = SubjectFields();
    store.SetDetailsSetup(setup);
    QList<CObjectID> folders;
    for (int f = 0; f < 40; ++f)
        folders << document.AddFolder(CObjectID(), QStringLiteral("Class %1").arg(f).toStdU16String(), CDetailsValues());
    // Subject 1000 becomes "Zoë 1000", "Müller-Smith 23", grade 5, seat 8, room 0, in folder
    // "Class 0". Each of the 40 folders gets 2,500 subjects. The accented letters exercise the
    // decoding, and the comma in the teacher's name exercises the cutting into columns.
    for (int i = 0; i < kSubjects; ++i) {
        CDetailsValues values;
        values.SetValue(CObjectID(u"f1"), VariantFromQString(QStringLiteral("Zo\u00EB %1").arg(i)));
        values.SetValue(CObjectID(u"f2"), VariantFromQString(QStringLiteral("M\u00FCller-Smith %1").arg(i % 977)));
        values.SetValue(CObjectID(u"f3"), VariantFromI4(1 + i % 12));
        values.SetValue(CObjectID(u"f4"), VariantFromI4(i % 31));
        values.SetValue(CObjectID(u"f5"), VariantFromQString(QStringLiteral("Mrs. O'Brien, room %1").arg(i % 40)));
        values.SetValue(CObjectID(u"f6"), VariantFromQString(QStringLiteral("pupil%1@school.example").arg(i)));
        document.AddItemWithValues(folders[i % folders.size()], QStringLiteral("L%1").arg(i).toStdU16String(), values);
    }
    if (!document.SaveFile())
        throw std::runtime_error("job file not saved");
}

DetailsExportSetup ExportSetup()
{
    DetailsExportSetup setup;
    setup.IncludeUnmatched = true;
    // A column is given either by a placeholder in its first member or by a field name in its
    // second. With the six fields below this makes nine columns: key, label, folder, then the
    // fields.
    setup.Columns << DetailsExportColumn{QStringLiteral("{key}"), QString(), 0}
                  << DetailsExportColumn{QStringLiteral("{label}"), QString(), 0}
                  << DetailsExportColumn{QStringLiteral("{folder}"), QString(), 0};
    for (const char* name : kFieldNames)
        setup.Columns << DetailsExportColumn{QString(), QLatin1String(name), 0};
    return setup;
}

void Export(benchmark::State& state)
{
    MakeJobFile();
    // ExportItems is given only a path and the items, so the columns are set up beforehand.
    SetDetailsExportSetup(DetailsKindSubjects, ExportSetup());
    CTheDocument document(CTheDocument::StoreJobFile);
    if (!document.OpenFile(JobPath().toStdU16String(), 0)) {
        state.SkipWithError("job file not opened");
        return;
    }
    const QList<CObjectID> items = document.GetItems();
    // Each round writes to the same path; the file of the last one stays for ImportRead and
    // PythonCsvRead.
    for (auto _ : state)
        benchmark::DoNotOptimize(document.ExportItems(TextPath(), items));
    // The total over all rounds, which the library divides by the measured time: three rounds of
    // 100,000 items count as 300,000 rows.
    state.counters["Rows"] = benchmark::Counter(double(items.size()) * state.iterations(),
                                                benchmark::Counter::kIsRate);
    state.counters["FileMiB"] = double(QFile(TextPath()).size()) / (1 << 20);
}

// Reads the file that Export left and does not make one itself, so it must run after it.
void ImportRead(benchmark::State& state)
{
    if (!QFile::exists(TextPath())) {
        state.SkipWithError("no export file; run Export first");
        return;
    }
    DetailsImportSettings settings;
    // The last number is the column, counted from 1 in the order of ExportSetup. The fields follow
    // from 4, so "Email", the sixth, is column 9.
    settings.FieldItem = {0, 0, 1};
    settings.FieldLabel = {0, 0, 2};
    settings.FieldFolder = {0, 0, 3};
    for (int i = 0; i < 6; ++i)
        settings.SetImportFieldColumn(QLatin1String(kFieldNames[i]), {0, 0, 4 + i});
    const CDetailsFields fields = SubjectFields();
    std::int64_t rows = 0;
    for (auto _ : state) {
        // The clock starts before the file is opened, as it does in the Python script, so both
        // times cover opening and reading.
        const auto start = std::chrono::steady_clock::now();
        QFile file(TextPath());
        file.open(QIODevice::ReadOnly);
        DetailsImportReader reader(file, settings);
        QString line;
        int number = 0;
        while (reader.Next(line, number)) {
            const CDetailsImportRow row = ParseDelimitedImportRow(settings, fields, line);
            // Uses the parsed row, so that the compiler cannot drop the work as unneeded.
            benchmark::DoNotOptimize(row.Values.GetCount());
            ++rows;
        }
        // With UseManualTime this is the time the library counts, and it has to be set in each
        // iteration.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["Rows"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

// Python's csv module reading the same file; the script times its own read (without the
// interpreter's start) and the case reports that time.
void PythonCsvRead(benchmark::State& state)
{
    // The script's lines start at the left margin because Python would reject an indent there.
    // newline='' leaves line ends to the csv module, and the last line prints rows, cells and
    // seconds.
    const char* script = R"(
import csv, sys, time
start = time.perf_counter()
rows = 0
cells = 0
with open(sys.argv[1], newline='', encoding='cp1252') as f:
    for row in csv.reader(f):
        rows += 1
        cells += len(row)
print(rows, cells, time.perf_counter() - start)
)";
    benchpython::TimeScript(state, script, TextPath());
}

// Cases run in the order they are registered, so Export stays first: the other two read its file.
BENCHMARK(Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ImportRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(PythonCsvRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Kept as a local of main so that the override lasts until the run is over.
    ProfileFileOverride profile(Folder().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Folder().path();
    // Comes before the run, since the cases create their documents with StoreJobFile.
    InstallJobFileStore();
    // Export has no reference and is reported by itself; only the two readers are compared.
    return benchratio::RunAgainstReferences(argc, argv, {{"ImportRead", "PythonCsvRead"}});
}
