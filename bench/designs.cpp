// Listing a template folder of 2,000 and of 8,000 designs (folders of 100) with a new library,
// so every header is read, against `find` reading the first 4 KB of the same files (where a
// compound file keeps its header and directory) as a whole process. The run ends with the
// library's time against find's at each size.

#include "designer/designs.h"
#include "designer/designfile.h"

#include "ratioreporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int PerFolder = 100;
const int kSizes[] = {2000, 8000};

// A folder of the given number of designs, made once per size.
QString TemplateFolder(int designs)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    std::unique_ptr<QTemporaryDir>& dir = made[designs];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString first = dir->filePath(QStringLiteral("first.pit"));
        auto design = NewDesign(DESIGN_PACK_PLATE_SIZED);
        design->m_key = u"KEY";
        design->m_description = u"A plate";
        design->SaveTo(CDesignSource::FromFile(first));
        for (int f = 0; f < designs / PerFolder; ++f) {
            const QString folder = dir->filePath(QStringLiteral("folder%1").arg(f));
            QDir().mkpath(folder);
            for (int i = 0; i < PerFolder; ++i)
                QFile::copy(first, QStringLiteral("%1/design%2.pit").arg(folder).arg(f * PerFolder + i));
        }
        QFile::remove(first);
    }
    return dir->path();
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (const int count : kSizes)
        bench->Arg(count);
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

void listDesigns(benchmark::State& state)
{
    const int designs = int(state.range(0));
    const QString folder = TemplateFolder(designs);
    CDesigns::SetFolderLists([](int) { return QStringList(); });
    CDesigns::StartWatching();
    std::size_t listed = 0;
    for (auto _ : state) {
        auto designs = CDesigns::Create();
        designs->SetFolder(folder);
        listed = designs->GetSet(3).entries.size();
    }
    CDesigns::StopWatching();
    if (listed != std::size_t(designs))
        state.SkipWithError("not every design was listed");
    state.counters["designs"] = double(listed);
}
BENCHMARK(listDesigns)->Apply(Sizes);

void listFind(benchmark::State& state)
{
    const int designs = int(state.range(0));
    const QString folder = TemplateFolder(designs);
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
    state.counters["designs"] = double(designs);
}
BENCHMARK(listFind)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchratio::RunAgainstReferences(argc, argv, {{"listDesigns", "listFind"}});
}
