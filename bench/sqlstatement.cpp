// One statement of an SQL job as the program's own thread runs it, behind the waiting window
// the program installs (the statement runs on the session's caller thread, watched, so that
// a held statement can be waited for and cancelled), beside the same statement on a
// connection of the stock client library run where it is called: what the watching costs
// each statement, a write and a read alike.
//
//     eval "$(scripts/mariadb-private.sh start)"
//     build-bench/bench/bench_sqlstatement
//     scripts/mariadb-private.sh stop

#include "document/ui/statementwait.h"
#include "platform/profile.h"
#include "sqltest/testdatabase.h"
#include "ratioreporter.h"
#include "sqlbenchjob.h"
#include "stockconnection.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The statements of each round: a write the server must find the row for and lock, and a
// read of a row, as a change and a look-up of the program send them.
std::string Update(const std::string& job)
{
    return "UPDATE Jobs SET IsActive=1-IsActive WHERE JobID=" + job;
}

std::string Select(const std::string& job)
{
    return "SELECT Name FROM Jobs WHERE JobID=" + job;
}

constexpr int kRounds = 500;

SqlJob& TheSqlJob()
{
    static SqlJob job = MakeSqlJob(QStringLiteral("benchstmt"), u"SQL:Statements");
    return job;
}

void Program(benchmark::State& state)
{
    if (!sqltest::FindPrivateServer()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    SqlJob& job = TheSqlJob();
    const CStringA update(Update(job.job).c_str());
    const CStringA select(Select(job.job).c_str());
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            job.connection->Query(update);
            const std::unique_ptr<sql::Result> rows = job.connection->Query(select);
            if (!rows->Next()) {
                state.SkipWithError("the job's row was not read");
                return;
            }
        }
    }
}

void Stock(benchmark::State& state)
{
    if (!sqltest::FindPrivateServer()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    SqlJob& job = TheSqlJob();
    StockConnection connection(sqltest::Params(job.db->Name()), false);
    if (!connection.IsOpen()) {
        state.SkipWithError(("no stock connection: " + connection.Error()).c_str());
        return;
    }
    const std::string update = Update(job.job);
    const std::string select = Select(job.job);
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            if (!connection.Run(update) || !connection.Run(select)) {
                state.SkipWithError(connection.Error().c_str());
                return;
            }
        }
    }
}

BENCHMARK(Program)->Apply(benchratio::WholeRuns<9>);
BENCHMARK(Stock)->Apply(benchratio::WholeRuns<9>);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir settings;
    ProfileFileOverride profile(settings.filePath(QStringLiteral("profile.ini")));
    InstallStatementWait();
    return benchratio::RunAgainstReferences(argc, argv, {{"Program", "Stock"}}, true, ServerConditions);
}
