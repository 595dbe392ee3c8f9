#include "platform/folderwatcher.h"

#include <QDir>
#include <QFile>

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
    explicit TreeWatches(int fd) : m_fd(fd) {}

    // A watched folder given by the user may itself be a link; below it, links are never
    // followed.
    void AddTree(const QString& root, bool followLink)
    {
        QStringList pending{root};
        bool first = true;
        while (!pending.isEmpty()) {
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
    std::map<int, QString> m_paths; // watch descriptor -> folder
};

} // namespace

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
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_folders.isEmpty())
            return;
    }
    if (m_thread.joinable() || pipe2(m_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    const int stopFd = m_stopPipe[0];
    m_thread = std::thread([this, stopFd] {
        QStringList folders;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            folders = m_folders;
        }
        Run(folders, stopFd);
    });
}

void CFolderWatcher::Stop()
{
    if (!m_thread.joinable())
        return;
    const char stop = 1;
    while (write(m_stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
    m_stopPipe[0] = m_stopPipe[1] = -1;
}

void CFolderWatcher::Run(const QStringList& folders, int stopFd)
{
    // Watching yields to the work of the program.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);

    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0) {
        TreeWatches watches(fd);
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
            if ((waits[1].revents & POLLIN) && watches.Drain() && m_callback)
                m_callback(m_userValue);
        }
        close(fd);
        return;
    }
    // Nothing can be watched: only wait to be stopped.
    pollfd stopWait{stopFd, POLLIN, 0};
    while (poll(&stopWait, 1, -1) < 0 && errno == EINTR) {
    }
}
