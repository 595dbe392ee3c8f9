// Importing subjects from a delimited text file into an SQL job on the private MariaDB server
// (scripts/mariadb-private.sh start), through the program's text-file import (the mapped
// table, the plan and its steps, one transaction), at 5,000 and 20,000 rows: the statements
// run on the connection should grow linearly with the rows, by a small constant per row.
//
// The reference loads the same rows (a subject with a fresh global id, a random key and its
// creation stamp, and its three detail values) from files on disk with LOAD DATA LOCAL
// INFILE into the job's tables, with the same indexes, on a connection of the stock client
// library opened before the timing, over TCP as the program connects: what the server's
// writing costs by itself. Starting the stock client as a process (about 27 ms) is no part
// of it. The counters give the statements run on the import's connection, from the server's
// session status (Com_select: plain SELECTs; Com_stmt_execute: prepared statements run;
// Questions: every statement), and for both cases the processor time the server spent in
// the run (server ms): what of the time is the server's own work.
//
//     eval "$(scripts/mariadb-private.sh start)"
//     build-bench/bench/bench_textimportsql --benchmark_repetitions=9
//     scripts/mariadb-private.sh stop

#include "controls/importsettingsholder.h"
#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "document/details/sqldetails.h"
#include "document/people/createdstamp.h"
#include "document/store/documentruntime.h"
#include "import/csvmodel.h"
#include "import/importfilemodel.h"
#include "import/importobjects.h"
#include "import/textimport.h"
#include "platform/profile.h"
#include "platform/widetext.h"
#include "sqltest/testdatabase.h"
#include "ratioreporter.h"
#include "sqlbenchjob.h"
#include "stockconnection.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

using M = ImportFileModel;

std::string Single(sqltest::TestDatabase& db, const CStringA& sql)
{
    return sql::Result::GetSingleValue(db.Admin().Query(sql).get()).ToQString().toStdString();
}

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

SqlJob& TheSqlJob()
{
    static SqlJob job = [] {
        SqlJob made = MakeSqlJob(QStringLiteral("benchtis"), u"SQL:TextImport");
        CTheDocument document(CTheDocument::StoreSql);
        if (!document.OpenFile(made.path, 9))
            throw std::runtime_error("the SQL job did not open");
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("ID")));
        document.SetItemDetailFields(fields);
        document.CloseFile();
        return made;
    }();
    return job;
}

QString Csv(int rows)
{
    QString text = QStringLiteral("First,Last,ID\n");
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("F%1,L%2,S%1\n").arg(i).arg(i % 997);
    return text;
}

// The job without subjects, the server done with purging the rows deleted: its purge runs
// in the background and would otherwise fall on whichever run comes next.
void ClearSubjects(SqlJob& job)
{
    job.db->Exec("DELETE FROM Subjects WHERE JobID=" + job.job);
    AwaitPurge(*job.db);
}

void Import(benchmark::State& state)
{
    if (!sqltest::FindPrivateServer()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    const int rows = int(state.range(0));
    SqlJob& job = TheSqlJob();
    std::map<std::string, double> statements;
    double serverMs = 0;
    // The file as the user picks it: read, decoded and sniffed by the import from the disk.
    const QString path = Folder().filePath(QStringLiteral("subjects.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Csv(rows).toUtf8()) < 0) {
            state.SkipWithError("the text file could not be written");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        ClearSubjects(job);
        CTheDocument document(CTheDocument::StoreSql);
        if (!document.OpenFile(job.path, 9)) {
            state.SkipWithError("the SQL job did not open");
            return;
        }
        const CDetailsFields fields = document.GetItemDetailFields();
        ImportSettingsHolder settings;
        DatabaseManager manager(&document);
        ImportFile import(settings, manager);
        const std::map<std::string, double> before = SessionCounters(*job.connection);
        const double serverBefore = ServerCpuMs(*job.db);
        state.ResumeTiming();
        const std::shared_ptr<ImportFileModel> read = import.readFile(path, nullptr);
        if (!read) {
            state.SkipWithError("the text file could not be read");
            return;
        }
        ImportFileModel& model = *read;
        const char* names[] = {"First", "Last", "ID"};
        for (int column = 0; column < 3; ++column) {
            M::Mapping mapping;
            mapping.setProcess(M::SubjectData);
            mapping.setAsField(fields.GetByName(QString::fromLatin1(names[column])).Id);
            model.setMapping(column, mapping);
        }
        model.setUniqueColumn(3, 2);
        import.runImport(Folder().path(), model, 3);
        state.PauseTiming();
        serverMs += ServerCpuMs(*job.db) - serverBefore;
        const std::map<std::string, double> after = SessionCounters(*job.connection);
        for (const auto& counter : after)
            statements[counter.first] = (counter.second - before.at(counter.first)) / rows;
        const std::string made = Single(*job.db, "SELECT COUNT(*) FROM Subjects WHERE JobID=" + job.job);
        if (made != std::to_string(rows))
            state.SkipWithError(("the import made " + made + " subjects").c_str());
        document.CloseFile();
        state.ResumeTiming();
    }
    for (const auto& counter : statements)
        state.counters[counter.first + " per row"] = counter.second;
    state.counters["server ms"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
}

void LoadData(benchmark::State& state)
{
    const std::optional<sqltest::PrivateServer> server = sqltest::FindPrivateServer();
    if (!server) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    const int rows = int(state.range(0));
    SqlJob& job = TheSqlJob();
    sqltest::TestDatabase& db = *job.db;
    db.Exec("SET GLOBAL local_infile=1");
    std::string fieldIds[3];
    const char* names[] = {"First", "Last", "ID"};
    for (int f = 0; f < 3; ++f)
        fieldIds[f] = Single(db, CStringA("SELECT FieldID FROM Fields WHERE Name='") + names[f] + "' ORDER BY FieldID DESC LIMIT 1");
    StockConnection connection(sqltest::Params(db.Name()), true);
    if (!connection.IsOpen()) {
        state.SkipWithError(("no connection for LOAD DATA: " + connection.Error()).c_str());
        return;
    }
    double serverMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearSubjects(job);
        const int first = std::stoi(Single(db, "SELECT COALESCE(MAX(SubjectID),0) FROM Subjects")) + 1;
        const QString subjects = Folder().filePath(QStringLiteral("subjects.tsv"));
        const QString extras = Folder().filePath(QStringLiteral("extras.tsv"));
        {
            // The rows as the import writes them: a fresh global id, a random key and the
            // creation stamp for each subject, its values in its three detail fields.
            QFile s(subjects), e(extras);
            s.open(QIODevice::WriteOnly);
            e.open(QIODevice::WriteOnly);
            QByteArray sb, eb;
            CreatedStamp stamp;
            stamp.StampIfAbsent();
            const QByteArray created = stamp.CreatedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() +
                                       '\t' + stamp.CreatedBy.toUtf8();
            for (int i = 0; i < rows; ++i) {
                const QByteArray id = QByteArray::number(first + i);
                sb += id + '\t' + QByteArray::fromStdString(job.job) + '\t' + QByteArray::fromStdString(NewObjectGid()) +
                      '\t' + AsQString(MakeRandomKey()).toUtf8() + '\t' + created + '\n';
                eb += id + '\t' + QByteArray::fromStdString(fieldIds[0]) + "\tF" + QByteArray::number(i) + '\n';
                eb += id + '\t' + QByteArray::fromStdString(fieldIds[1]) + "\tL" + QByteArray::number(i % 997) + '\n';
                eb += id + '\t' + QByteArray::fromStdString(fieldIds[2]) + "\tS" + QByteArray::number(i) + '\n';
            }
            s.write(sb);
            e.write(eb);
        }
        const std::string loadSubjects = "LOAD DATA LOCAL INFILE '" + subjects.toStdString() +
                                         "' INTO TABLE Subjects (SubjectID,JobID,SubjectGID,SubjectKey,CreatedAt,CreatedBy)";
        const std::string loadExtras = "LOAD DATA LOCAL INFILE '" + extras.toStdString() +
                                       "' INTO TABLE SubjectExtras (SubjectID,FieldID,TextValue)";
        const double serverBefore = ServerCpuMs(db);
        state.ResumeTiming();
        // One transaction, as the import's.
        const bool ran = connection.Run("START TRANSACTION") && connection.Run(loadSubjects) &&
                         connection.Run(loadExtras) && connection.Run("COMMIT");
        state.PauseTiming();
        serverMs += ServerCpuMs(db) - serverBefore;
        const std::string made = Single(db, "SELECT COUNT(*) FROM Subjects WHERE JobID=" + job.job);
        if (!ran || made != std::to_string(rows))
            state.SkipWithError(("LOAD DATA made " + made + " subjects " + connection.Error()).c_str());
        state.ResumeTiming();
    }
    state.counters["server ms"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
}

// Nine runs each: the server's own time for the same rows spreads by a fifth from one run
// to the next (its page cleaner, this machine's neighbours), and a median of five moved
// the ratio by a third between runs of the bench.
BENCHMARK(Import)->Arg(5000)->Arg(20000)->Apply(benchratio::WholeRuns<9>);
BENCHMARK(LoadData)->Arg(5000)->Arg(20000)->Apply(benchratio::WholeRuns<9>);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir settings;
    ProfileFileOverride profile(settings.filePath(QStringLiteral("profile.ini")));
    // Interleaved: the server's background work (purging the rows deleted before each run)
    // and the machine's load fall on both alike.
    return benchratio::RunAgainstReferences(argc, argv, {{"Import", "LoadData"}}, true, ServerConditions);
}
