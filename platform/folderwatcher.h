#pragma once

// Watches folders on disk, with all their subfolders, and reports every change of a file
// name, a folder name or a file's last-write time: a file created, written, touched,
// renamed or removed anywhere below a watched folder. Symbolic links to folders are not
// followed, so a link back up the tree cannot make the watch loop.
//
// The watching runs on a worker thread of its own, and the callback is called there, not on
// the GUI thread: a callback that touches widgets or the document hands its work over.
// Changes close together may come as one report.
//
// Calling order: Stop, ClearFolders, AddFolder for each folder, Start. The folder list
// takes effect at the next Start, since the running worker works on its own copy.
//
// Letting go of an inotify handle makes the kernel wait a grace period (some 20 ms); an
// owner that need not see the handle gone calls StopWithoutWaiting, and the worker closes it
// on its own after the owner has moved on.

#include "platform/noncopyable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CFolderWatcher : private NonCopyable {
public:
    using Callback = std::function<void(int userValue)>;

    // The callback may be empty; it is called with the user value on every report.
    CFolderWatcher(Callback callback, int userValue);
    ~CFolderWatcher();


    // No test for duplicates.
    void AddFolder(const QString& path);
    void ClearFolders();
    // Starts the worker when the list holds a folder; with an empty list nothing starts.
    // Folders that cannot be watched (missing, not a folder, no access) are left out
    // silently. Not to be called while the worker runs.
    void Start();
    // Ends the worker and returns only when it has let go of every watch; nothing when
    // none runs.
    void Stop();
    // Ends the worker without waiting for it: no report comes once this returns, and the
    // worker lets go of its watches by itself shortly after, touching nothing of this
    // watcher, which may be destroyed at once.
    void StopWithoutWaiting();

    bool IsRunning() const { return m_thread.joinable(); }

private:
    struct Worker;
    static void Run(const std::shared_ptr<Worker>& worker, const QStringList& folders);
    // Wakes the worker and makes sure no report follows.
    void Halt();

    Callback m_callback;
    int m_userValue;
    std::mutex m_lock; // guards m_folders
    QStringList m_folders;
    std::thread m_thread;
    std::shared_ptr<Worker> m_worker; // of the running thread, shared with it
    int m_stopWrite = -1;             // write end of the running thread's stop pipe
};
