#include "platform/folderwatcher.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <map>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// File and folder names, and last-write times (a write or a touch).
constexpr uint32_t kChangeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                 IN_DELETE_SELF | IN_MOVE_SELF;

// The watches of one worker: inotify watches one folder, not a tree, so every subfolder
// gets a watch of its own, and folders made later get theirs when they appear.
class TreeWatches {
public:
    TreeWatches(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}

    // A watched folder given by the user may itself be a link; below it, links are never
    // followed.
    void AddTree(const QString& root, bool followLink)
    {
        QStringList pending{root};
        bool first = true;
        // A worker told to stop leaves a large tree unwalked.
        while (!pending.isEmpty() && !m_stopping.load(std::memory_order_relaxed)) {
            const QString path = pending.takeLast();
            uint32_t mask = kChangeMask | IN_ONLYDIR;
            if (!(first && followLink))
                mask |= IN_DONT_FOLLOW;
            first = false;
            const int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
            // A folder watched already (reached twice through a bind mount) is not walked again.
            if (wd < 0 || m_paths.count(wd) != 0)
                continue;
            m_paths[wd] = path;
            const QStringList children = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                                                              QDir::System | QDir::NoSymLinks);
            for (const QString& child : children)
                pending.append(path + QLatin1Char('/') + child);
        }
    }

    // Reads every waiting event; true when one of them is a change worth a report.
    bool Drain()
    {
        bool changed = false;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = read(m_fd, buffer, sizeof buffer);
            if (length <= 0) {
                if (length < 0 && errno == EINTR)
                    continue;
                return changed;
            }
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW)
                    changed = true;
                if (event->mask & IN_IGNORED) {
                    m_paths.erase(event->wd);
                    continue;
                }
                if (event->mask & kChangeMask)
                    changed = true;
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                    const auto found = m_paths.find(event->wd);
                    if (found != m_paths.end())
                        AddTree(found->second + QLatin1Char('/') + QFile::decodeName(event->name), false);
                }
            }
        }
    }

private:
    int m_fd;
    const std::atomic<bool>& m_stopping;
    std::map<int, QString> m_paths; // watch descriptor -> folder
};

} // namespace

// What the worker thread owns: it may outlive the watcher that started it.
struct CFolderWatcher::Worker {
    Callback callback;
    int userValue = 0;
    int stopFd = -1; // read end of the stop pipe; the worker closes it
    std::atomic<bool> stopping{false};
    std::mutex reportLock; // held while reporting, so a halt waits for a report under way
};

CFolderWatcher::CFolderWatcher(Callback callback, int userValue)
    : m_callback(std::move(callback)), m_userValue(userValue)
{
}

CFolderWatcher::~CFolderWatcher()
{
    Stop();
}

void CFolderWatcher::AddFolder(const QString& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_folders.append(path);
}

void CFolderWatcher::ClearFolders()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_folders.clear();
}

void CFolderWatcher::Start()
{
    QStringList folders;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        folders = m_folders;
    }
    int stopPipe[2];
    if (folders.isEmpty() || m_thread.joinable() || pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto worker = std::make_shared<Worker>();
    worker->callback = m_callback;
    worker->userValue = m_userValue;
    worker->stopFd = stopPipe[0];
    m_stopWrite = stopPipe[1];
    m_worker = worker;
    m_thread = std::thread([worker, folders] { Run(worker, folders); });
}

void CFolderWatcher::Halt()
{
    {
        std::lock_guard<std::mutex> guard(m_worker->reportLock);
        m_worker->stopping = true;
    }
    const char stop = 1;
    while (write(m_stopWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    close(m_stopWrite);
    m_stopWrite = -1;
    m_worker.reset();
}

void CFolderWatcher::Stop()
{
    if (!m_thread.joinable())
        return;
    Halt();
    m_thread.join();
}

void CFolderWatcher::StopWithoutWaiting()
{
    if (!m_thread.joinable())
        return;
    Halt();
    m_thread.detach();
}

void CFolderWatcher::Run(const std::shared_ptr<Worker>& worker, const QStringList& folders)
{
    // Watching yields to the work of the program.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);

    const int stopFd = worker->stopFd;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0) {
        {
            TreeWatches watches(fd, worker->stopping);
            for (const QString& folder : folders)
                watches.AddTree(QDir::cleanPath(folder), true);

            pollfd waits[2] = {{stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
            for (;;) {
                if (poll(waits, 2, -1) < 0) {
                    if (errno == EINTR)
                        continue;
                    break;
                }
                if (waits[0].revents != 0)
                    break;
                if ((waits[1].revents & POLLIN) && watches.Drain() && worker->callback) {
                    std::lock_guard<std::mutex> guard(worker->reportLock);
                    if (!worker->stopping)
                        worker->callback(worker->userValue);
                }
            }
        }
        close(fd);
    } else {
        // Nothing can be watched: only wait to be stopped.
        pollfd stopWait{stopFd, POLLIN, 0};
        while (poll(&stopWait, 1, -1) < 0 && errno == EINTR) {
        }
    }
    close(stopFd);
}
