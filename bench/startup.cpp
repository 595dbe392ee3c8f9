// Start-up to a shown main window on a new untitled job, beside a bare QMainWindow program,
// both as whole processes: each run starts this program again in one of two child modes
// and times it from the spawn until the child has shown its window and exited. The child
// of the program runs the application object's real start-up (settings, stores, document,
// main window) on a profile of its own, so the user's settings neither shape nor take the
// run.

#include "app/zelphapp.h"
#include "platform/profile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kProgramMode[] = "--child-program";
const char kBareMode[] = "--child-bare";

QString g_self;

// Shows the window, lets the event loop paint it once, then ends.
int RunProgramChild(int argc, char** argv, const char* profile)
{
    ProfileFileOverride settings(QString::fromLocal8Bit(profile));
    CZelphApp app(argc, argv);
    // The splash window keeps start-up waiting for its 3 s on purpose; the time until the
    // main window could show is what is measured.
    app.SetShowSplash(false);
    if (!app.InitInstance(QStringList{QStringLiteral("quillmar")}))
        return 2;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    app.ExitInstance();
    return 0;
}

int RunBareChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillmar"));
    window.resize(1024, 768);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

void RunChild(benchmark::State& state, const QStringList& arguments)
{
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(g_self, arguments);
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("the child did not start and end cleanly");
            return;
        }
    }
}

void BM_ProgramStartup(benchmark::State& state)
{
    QTemporaryDir folder;
    RunChild(state, {QString::fromLatin1(kProgramMode), folder.filePath(QStringLiteral("profile.ini"))});
}

void BM_BareMainWindowStartup(benchmark::State& state)
{
    RunChild(state, {QString::fromLatin1(kBareMode)});
}

BENCHMARK(BM_ProgramStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BareMainWindowStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc >= 3 && std::strcmp(argv[1], kProgramMode) == 0) {
        int childArgc = 1;
        return RunProgramChild(childArgc, argv, argv[2]);
    }
    if (argc >= 2 && std::strcmp(argv[1], kBareMode) == 0) {
        int childArgc = 1;
        return RunBareChild(childArgc, argv);
    }
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
