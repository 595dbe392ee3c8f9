#pragma once

// What the benches that time a reference program beside the program's own code share: the
// number of cores and work spread over them, processor times, a child process run with its input from a file, and the
// list of files such a process reads.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace benchchild {

inline int Cores()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Runs the work for 0 .. count-1 on every core.
template <class Work>
void OnAllCores(int count, Work&& work)
{
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Cores(); ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    for (std::thread& w : workers)
        w.join();
}

inline double CpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

struct Outcome {
    bool ok = false; // started, and ended with status 0
    rusage usage{};  // its processor time and peak memory, with its children's
};

// Runs a program with its output thrown away and its input from a file when one is given.
inline Outcome Spawn(const std::vector<std::string>& args, const QString& input = QString())
{
    Outcome outcome;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray inputPath = input.toLocal8Bit();
    if (!input.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 0, inputPath.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    int status = 0;
    if (wait4(pid, &status, 0, &outcome.usage) == pid)
        outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

// The same, false when it fails; its processor time goes to cpu.
inline bool Run(const std::vector<std::string>& args, const QString& input, double& cpu)
{
    const Outcome outcome = Spawn(args, input);
    cpu += CpuSeconds(outcome.usage);
    return outcome.ok;
}

// Writes the paths, each ended by a NUL (for xargs -0), to a file; false when it fails.
// Everything is written back to the disk before anything is timed.
inline bool WriteFileList(const QStringList& paths, const QString& listPath)
{
    QByteArray list;
    for (const QString& path : paths)
        list += path.toLocal8Bit() + '\0';
    QFile file(listPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
        return false;
    file.close();
    sync();
    return true;
}

} // namespace benchchild
