// Opening a job of 2,500, 5,000, 10,000 and 20,000 images from the database or the file on
// disk, listing every record as the image lists do (the ids of each type, then each image's
// record) and closing it: as an SQL job on the private MariaDB server
// (scripts/mariadb-private.sh start) and as a job file, both made through the stores' own
// AddImage. The time of a store that grows faster than its images shows as a ratio that
// grows with the size.
//
// Counters: Statements, what the open and the listing ran on the store's connection (the
// server's session counter Questions, less the two counter reads); PeakMiB, the peak
// resident memory of the process during one open and listing (reset through
// /proc/self/clear_refs before it). The run ends with each job file against the SQL job of
// the same size, as medians of three runs.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/images/imagerecord.h"
#include "document/images/imagetypes.h"
#include "document/store/documentimpl.h"
#include "platform/profile.h"
#include "sql/mysql.h"
#include "sql/schema.h"
#include "sql/value.h"

#include "ratioreporter.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

const CStringW kJobName = u"Bench";
const int kSizes[] = {2500, 5000, 10000, 20000};

QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The private server as the test scripts export it; none without it.
std::optional<sql::MySqlParams> ServerParams()
{
    sql::MySqlParams params;
    params.host = Env("QUILLMAR_TEST_MYSQL_HOST").toStdU16String();
    params.port = Env("QUILLMAR_TEST_MYSQL_PORT").toInt();
    params.user = Env("QUILLMAR_TEST_MYSQL_USER").toStdU16String();
    params.password = Env("QUILLMAR_TEST_MYSQL_PASSWORD").toStdU16String();
    if (params.port == 0 || params.user.empty())
        return std::nullopt;
    if (params.host.empty())
        params.host = u"127.0.0.1";
    return params;
}

std::shared_ptr<sql::MySql> Connect(const CStringW& database)
{
    sql::InitMySqlLibrary();
    sql::MySqlParams params = *ServerParams();
    params.database = database;
    auto connection = std::make_shared<sql::MySql>();
    sql::ConnectFailure failure;
    if (!connection->Open(params, &failure))
        throw std::runtime_error("cannot connect: " + failure.details.toStdString());
    return connection;
}

// Statements the connection has run so far.
double Questions(sql::MySql& connection)
{
    const std::unique_ptr<sql::Result> result =
        connection.Query("SHOW SESSION STATUS WHERE Variable_name='Questions'");
    sql::Value value;
    return result->Next() && result->GetColumn(1, value) ? value.ToQString().toDouble() : 0;
}

// The peak resident memory starts again from the current one.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
    }
    return 0;
}

// Every record the image lists show; a checksum so that nothing is optimised away.
std::size_t List(CTheDocumentImpl& store)
{
    std::size_t sum = 0;
    for (const int type : {ImageTypeIndividual, ImageTypeGroup})
        for (const CObjectID& image : store.GetImagesOfType(type)) {
            const CImageRecord record = store.GetImageRecord(image);
            sum += record.Key.size() + record.File.size() + std::size_t(record.Flags);
        }
    return sum;
}

// Every tenth image a group image, each with a file name.
void AddImages(CTheDocumentImpl& store, int count)
{
    for (int i = 0; i < count; ++i) {
        CNewImageInfo info;
        info.Path = QStringLiteral("/shoot/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')).toStdU16String();
        store.AddImage(i % 10 == 0 ? ImageTypeGroup : ImageTypeIndividual, -1, info, 0, nullptr);
    }
}

bool sqlJobsMade = false;

struct SqlJobs {
    CStringW database;
    std::shared_ptr<sql::MySql> connection;
    std::map<int, CStringW> paths; // by image count
};

SqlJobs& TheSqlJobs()
{
    static SqlJobs jobs = [] {
        SqlJobs made;
        made.database = QStringLiteral("bench_sqlimages_%1").arg(QCoreApplication::applicationPid()).toStdU16String();
        const std::shared_ptr<sql::MySql> admin = Connect(CStringW());
        admin->Query("DROP DATABASE IF EXISTS " + admin->QuoteIdentifier(made.database));
        sql::CreateJobDatabase(*admin, made.database);
        made.connection = Connect(made.database);
        const std::shared_ptr<sql::MySql> connection = made.connection;
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {[connection](CTheDocument* owner) {
                                           return QSharedPointer<CTheDocumentImpl>(
                                               new CTheDocumentSQL(connection, owner));
                                       },
                                       &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        for (const int count : kSizes) {
            CTheDocument document(CTheDocument::StoreSql);
            CStringW name = u"SQL:" + kJobName + QString::number(count).toStdU16String();
            if (!document.NewFile(&name, CTheDocumentSQL::OpenNoAuxiliary, nullptr, false))
                throw std::runtime_error("no SQL job");
            AddImages(document.Impl(), count);
            CTheDocumentSQL& store = *qobject_cast<CTheDocumentSQL*>(document.GetImpl().data());
            made.paths[count] = store.GetJobPath(store.GetJobId());
            document.CloseFile();
        }
        sqlJobsMade = true;
        return made;
    }();
    return jobs;
}

void DropSqlJobs()
{
    if (!sqlJobsMade)
        return;
    SqlJobs& jobs = TheSqlJobs();
    for (const CStringW& name : {jobs.database, jobs.database + u"_aux"})
        jobs.connection->Query("DROP DATABASE IF EXISTS " + jobs.connection->QuoteIdentifier(name));
}

const CStringW& TheJobFile(int count)
{
    static QTemporaryDir dir;
    static std::map<int, CStringW> paths;
    CStringW& path = paths[count];
    if (path.empty()) {
        path = dir.filePath(QStringLiteral("bench%1.wkz").arg(count)).toStdU16String();
        CTheDocument document(CTheDocument::StoreJobFile);
        if (!document.NewFile(&path, 0, nullptr, false))
            throw std::runtime_error("no job file");
        AddImages(document.Impl(), count);
        if (!document.SaveFile())
            throw std::runtime_error("job file not saved");
    }
    return path;
}

void ListSqlJob(benchmark::State& state)
{
    if (!ServerParams()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    SqlJobs& jobs = TheSqlJobs();
    const CStringW& path = jobs.paths.at(int(state.range(0)));
    double statements = 0;
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        const double before = Questions(*jobs.connection);
        CTheDocument document(CTheDocument::StoreSql);
        if (!document.OpenFile(path, CTheDocumentSQL::OpenNoAuxiliary)) {
            state.SkipWithError("the SQL job did not open");
            return;
        }
        benchmark::DoNotOptimize(List(document.Impl()));
        statements = Questions(*jobs.connection) - before - 1;
        peak = std::max(peak, PeakMiB());
        document.CloseFile();
    }
    state.counters["Statements"] = statements;
    state.counters["PeakMiB"] = peak;
}

void ListJobFile(benchmark::State& state)
{
    const CStringW& path = TheJobFile(int(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        CTheDocument document(CTheDocument::StoreJobFile);
        if (!document.OpenFile(path, 1)) {
            state.SkipWithError("the job file did not open");
            return;
        }
        benchmark::DoNotOptimize(List(document.Impl()));
        peak = std::max(peak, PeakMiB());
        document.CloseFile();
    }
    state.counters["PeakMiB"] = peak;
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (const int count : kSizes)
        bench->Arg(count);
    // Medians of three runs: the ratio should not follow a busy moment of the machine.
    bench->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(ListSqlJob)->Apply(Sizes);
BENCHMARK(ListJobFile)->Apply(Sizes);

} // namespace

// A main of its own: the document needs a QApplication, as the program gives it.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir settings;
    ProfileFileOverride profile(settings.filePath(QStringLiteral("profile.ini")));
    InstallJobFileStore();
    const int result = benchratio::RunAgainstReferences(argc, argv, {{"ListJobFile", "ListSqlJob"}});
    DropSqlJobs();
    return result;
}
