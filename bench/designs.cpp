// Listing a template folder of 2,000 designs (20 folders of 100) with a new library, so
// every header is read, against `find` reading the first 4 KB of the same files (where a
// compound file keeps its header and directory) as a whole process. The run ends with the
// library's time against find's.

#include "designer/designs.h"
#include "designer/designfile.h"

#include "ratioreporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Folders = 20;
constexpr int PerFolder = 100;

const QString& TemplateFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const QString first = dir.filePath(QStringLiteral("first.pit"));
        auto design = NewDesign(DESIGN_PACK_PLATE_SIZED);
        design->m_key = u"KEY";
        design->m_description = u"A plate";
        design->SaveTo(CDesignSource::FromFile(first));
        for (int f = 0; f < Folders; ++f) {
            const QString folder = dir.filePath(QStringLiteral("folder%1").arg(f));
            QDir().mkpath(folder);
            for (int i = 0; i < PerFolder; ++i)
                QFile::copy(first, QStringLiteral("%1/design%2.pit").arg(folder).arg(f * PerFolder + i));
        }
        QFile::remove(first);
        return true;
    }();
    (void)made;
    static const QString path = dir.path();
    return path;
}

void listDesigns(benchmark::State& state)
{
    const QString folder = TemplateFolder();
    CDesigns::SetFolderLists([](int) { return QStringList(); });
    CDesigns::StartWatching();
    std::size_t listed = 0;
    for (auto _ : state) {
        auto designs = CDesigns::Create();
        designs->SetFolder(folder);
        listed = designs->GetSet(3).entries.size();
    }
    CDesigns::StopWatching();
    if (listed != std::size_t(Folders * PerFolder))
        state.SkipWithError("not every design was listed");
    state.counters["designs"] = double(listed);
}
BENCHMARK(listDesigns)->Unit(benchmark::kMillisecond)->UseRealTime();

void listFind(benchmark::State& state)
{
    const QString folder = TemplateFolder();
    for (auto _ : state) {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {folder, QStringLiteral("-type"), QStringLiteral("f"),
                                            QStringLiteral("-name"), QStringLiteral("*.pit"), QStringLiteral("-exec"),
                                            QStringLiteral("head"), QStringLiteral("-c"), QStringLiteral("4096"),
                                            QStringLiteral("{}"), QStringLiteral("+")});
        if (!find.waitForFinished(120000) || find.exitCode() != 0)
            state.SkipWithError("find failed");
    }
    state.counters["designs"] = double(Folders * PerFolder);
}
BENCHMARK(listFind)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchratio::RunAgainstReferences(argc, argv, {{"listDesigns", "listFind"}});
}
