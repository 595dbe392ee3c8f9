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

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <thread>

class CFolderWatcher {
public:
    using Callback = std::function<void(int userValue)>;

    // The callback may be empty; it is called with the user value on every report.
    CFolderWatcher(Callback callback, int userValue);
    ~CFolderWatcher();

    CFolderWatcher(const CFolderWatcher&) = delete;
    CFolderWatcher& operator=(const CFolderWatcher&) = delete;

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

    bool IsRunning() const { return m_thread.joinable(); }

private:
    void Run(const QStringList& folders, int stopFd);

    Callback m_callback;
    int m_userValue;
    std::mutex m_lock; // guards m_folders
    QStringList m_folders;
    std::thread m_thread;
    int m_stopPipe[2] = {-1, -1};
};
