// The table reports of a job file printed to a PDF file: order statistics (every subject's
// pre-orders counted, one row per folder and package) and checked & delivered (a row per
// subject, pages growing with the job) for 2,500 and 10,000 subjects in 40 folders. The
// time per subject is reported; it stays flat from the 1x to the 4x job (linear growth).
// Each job is made once, in memory, before it is timed.

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/details/detailsfields.h"
#include "document/orders/packages.h"
#include "foundation/options.h"
#include "reports/folderorders.h"
#include "reports/orderstatistics.h"
#include "reports/reportsurface.h"
#include "reports/tablereports.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

// Made on the first call and removed, with the job files and the PDF in it, when statics are
// destroyed after main.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-reports-XXXXXX"));
    return dir;
}

// The jobs by size; they go before the application does.
std::map<int, std::unique_ptr<CTheDocument>>& Jobs()
{
    static std::map<int, std::unique_ptr<CTheDocument>> jobs;
    return jobs;
}

// A job of the given number of subjects, each with a package and a portrait pack ordered;
// every third has paid.
CTheDocument& Job(int subjects)
{
    // This refers to the map's own slot, empty the first time a size is asked for, so filling it
    // below also keeps the job. Later repetitions, and the other report, get the same document
    // back.
    auto& job = Jobs()[subjects];
    if (job)
        return *job;
    job = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    const CStringW path = Folder().filePath(QStringLiteral("job%1.wkz").arg(subjects)).toStdU16String();
    if (!job->NewFile(&path, 0, nullptr, false))
        throw std::runtime_error("no new job file");
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
    job->SetItemDetailFields(fields);
    // The fields went in with empty ids, so they are read back by name for the ids that the
    // subjects' values are set under.
    const CDetailsFields stored = job->GetItemDetailFields();
    const CObjectID first = stored.GetByName(QStringLiteral("First")).Id;
    const CObjectID last = stored.GetByName(QStringLiteral("Last")).Id;
    CPackages packages;
    // The currency's second argument counts ten-thousandths, so each package costs 12.50.
    for (const char16_t* code : {u"A", u"B", u"C", u"D"})
        packages.AddPackage(code, CStringW(u"Package ") + code, COleCurrency(12, 5000));
    packages.AddComponent(u"W", COleCurrency(3, 0));
    job->SetPackages(packages);
    QList<CObjectID> folders;
    for (int f = 0; f < 40; ++f)
        folders << job->AddFolder(CObjectID(), QStringLiteral("Class %1").arg(f, 2, 10, QLatin1Char('0')).toStdU16String(),
                                  CDetailsValues());
    // Four codes divide evenly into 40 folders, so all subjects of a folder order the same
    // package: subjects 5, 45 and 85 fall in folder 5 and get B.
    static const char16_t* const kCodes[] = {u"A", u"B", u"C", u"D"};
    for (int i = 0; i < subjects; ++i) {
        CDetailsValues values;
        values.SetValue(first, VariantFromQString(QStringLiteral("Pupil %1").arg(i)));
        // Family names start again at subject 1777, so both job sizes hold 1777 different ones.
        values.SetValue(last, VariantFromQString(QStringLiteral("Family %1").arg(i % 1777)));
        // Subjects are dealt out in turn: 10,000 give 250 to a folder; 2,500 give 63 to the first
        // 20 folders and 62 to the rest.
        const CObjectID subject = job->AddItemWithValues(folders[i % folders.size()], CStringW(), values);
        COrderCode code;
        COrderCodeLine package;
        package.packageCode = kCodes[i % 4];
        package.copies = 1 + i % 3;
        code.Add(package);
        COrderCodeLine pack;
        pack.items.append(COrderCodeItem{OrderItemPortrait, u"W%1", 2});
        code.Add(pack);
        const COrderObject object(COrderObject::Subject, subject);
        job->SetPreOrder(object, code, CStringW(), CObjectID());
        // The same remainder sets the copies above, so the paid subjects are those with one copy
        // of their package.
        if (i % 3 == 0)
            job->SetObjectHasPaid(object, true, CStringW());
    }
    return *job;
}

std::unique_ptr<CReportSurface> PdfSurface(const QString& file)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setOutputFileName(file);
    return MakePrinterReportSurface(std::move(printer));
}

// The job is fetched before the loop, so building it is not timed. Making the report and the
// surface, printing, and destroying both at the end of the iteration are.
void Report(benchmark::State& state, bool perSubject)
{
    const int subjects = int(state.range(0));
    CTheDocument& job = Job(subjects);
    const QString file = Folder().filePath(QStringLiteral("report.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const std::unique_ptr<CReportGenerator> report =
            perSubject ? reports::MakeFolderOrdersReport(job, reports::KindCheckedDelivered, QString())
                       : reports::MakeOrderStatisticsReport(job, QString());
        const std::unique_ptr<CReportSurface> surface = PdfSurface(file);
        if (!report->Print(*surface, report->GetTitle()))
            state.SkipWithError("the report did not print");
        pages = report->GetPageCount();
    }
    state.counters["subjects"] = subjects;
    state.counters["pages"] = pages;
    // The rate divides by the seconds taken and the inversion turns that over, leaving
    // microseconds per subject: 2,500 subjects in 0.5 s give 0.0025 / 0.5 = 0.005, inverted 200.
    state.counters["us_per_subject"] = benchmark::Counter(double(subjects) * state.iterations() / 1e6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(subjects);
}

void BM_OrderStatistics(benchmark::State& state)
{
    Report(state, false);
}

void BM_CheckedDelivered(benchmark::State& state)
{
    Report(state, true);
}

} // namespace

// One fixed iteration means a repetition prints the report once. The complexity fit takes its N
// from SetComplexityN, so each case must set it.
BENCHMARK(BM_OrderStatistics)
    ->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CheckedDelivered)
    ->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    // Qt reads the platform when the application is constructed, so this must come first; a
    // platform the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvalline"));
    QApplication::setApplicationName(QStringLiteral("QuillmarBench"));
    InstallJobFileStore();
    GetOptions().FilesPath = Folder().path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The map is a static and would otherwise outlive the application, a local of main. Clearing
    // it here destroys the documents while both the application and their folder still exist.
    Jobs().clear();
    return 0;
}
