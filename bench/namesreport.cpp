// The names link sheets of 2,500 and of 10,000 subjects (25 to a folder, one page per
// folder) printed into a PDF file through the report surface, from a job file made in
// memory. The subjects per second are reported; they stay at least as high from 1x to 4x
// (linear growth).

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/details/details.h"
#include "foundation/options.h"
#include "platform/profile.h"
#include "platform/variant.h"
#include "reports/namesreportcommands.h"
#include "reports/namesdata.h"
#include "reports/reportsurface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// Sets where a new folder starts, so 2,500 subjects give 100 folders and 10,000 give 400.
constexpr int kPerFolder = 25;

QTemporaryDir& Folder()
{
    // Made on the first call and destroyed after main returns, so the directory outlives main's
    // locals, the profile override among them.
    static QTemporaryDir folder;
    return folder;
}

struct Job {
    std::unique_ptr<CTheDocument> document;
    QList<CObjectID> folders;
};

// Throws if the job file cannot be created, so a returned job has an open document. The folders
// are kept in the order they were made, which is the order they are handed to the printing.
Job MakeJob(int subjects)
{
    Job job{std::make_unique<CTheDocument>(CTheDocument::StoreJobFile), {}};
    const CStringW path = Folder().filePath(QStringLiteral("names%1.wkz").arg(subjects)).toStdU16String();
    if (!job.document->NewFile(&path, 0, nullptr, false))
        throw std::runtime_error("no new job file");
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
    job.document->SetItemDetailFields(fields);
    // The fields above were made with a default CObjectID, so the Ids that key the values are
    // taken from the document's own list.
    const CDetailsFields stored = job.document->GetItemDetailFields();
    const CObjectID first = stored.GetByName(QStringLiteral("First")).Id;
    const CObjectID last = stored.GetByName(QStringLiteral("Last")).Id;
    static const char* kFirst[] = {"Ann", "Bob", "Cy", "Dee", "Eve", "Finn", "Gus", "Hal", "Ida", "Jo"};
    static const char* kLast[] = {"Archer", "Baker", "Cole", "Dean", "Evans", "Fox", "Gray", "Hill", "Ives", "Jones"};
    for (int i = 0; i < subjects; ++i) {
        // True at i = 0, so a folder exists before folders.last() is first used. Subject 25 opens
        // "Class 0001", the number padded to four digits.
        if (i % kPerFolder == 0)
            job.folders << job.document->AddFolder(CObjectID(), QStringLiteral("Class %1").arg(i / kPerFolder, 4, 10, QLatin1Char('0')).toStdU16String(),
                                                   CDetailsValues());
        CDetailsValues values;
        values.SetValue(first, VariantFromQString(QString::fromLatin1(kFirst[i % 10])));
        // The first name changes with each subject and the last name every ten; the appended i
        // keeps last names distinct. Subject 123 is "Dee", "Cole 123", in folder "Class 0004".
        values.SetValue(last, VariantFromQString(QStringLiteral("%1 %2").arg(QString::fromLatin1(kLast[(i / 10) % 10])).arg(i)));
        job.document->AddItemWithValues(job.folders.last(), CStringW(), values);
    }
    return job;
}

void BM_NamesLinkSheetsToPdf(benchmark::State& state)
{
    const int subjects = int(state.range(0));
    // Built ahead of the loop, so making the job is not in the measured time.
    Job job = MakeJob(subjects);
    const QString file = Folder().filePath(QStringLiteral("names.pdf"));
    for (auto _ : state) {
        // The surface takes over the printer, so each iteration needs a new one. Both are set up
        // inside the timed loop.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(file);
        const std::unique_ptr<CReportSurface> surface = MakePrinterReportSurface(std::move(printer));
        // The sheets are printed only if StartDoc succeeds; a failure of either marks the run as
        // an error.
        if (!surface->StartDoc(QStringLiteral("names"))
            || !reports::PrintNamesLinkSheets(*job.document, *surface, job.folders, 4, 12, QStringLiteral("Date:")))
            state.SkipWithError("the sheets did not print");
    }
    state.counters["subjects"] = subjects;
    state.counters["subjects_per_s"] = benchmark::Counter(double(subjects) * state.iterations(),
                                                          benchmark::Counter::kIsRate);
    // Divides by the folder count, which stands for the page count at one page per folder.
    state.counters["kB_per_page"] = double(QFile(file).size()) / job.folders.size() / 1e3;
    state.SetComplexityN(subjects);
}

} // namespace

BENCHMARK(BM_NamesLinkSheetsToPdf)
    ->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true)->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform on construction. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProfileFileOverride profile(Folder().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Folder().path();
    InstallJobFileStore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
