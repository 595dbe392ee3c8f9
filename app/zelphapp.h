#pragma once

// The application object: the one QApplication of the process. It runs the start-up
// sequence, owns the document, the main window and the recent-file list for the life of
// the program, fires the application's own events (idle time, exiting, command-line
// switches, and those other subsystems send through it), shuts down in a fixed order, and
// reports any exception that escapes an event handler instead of ending the program.

#include "foundation/event.h"

#include <QApplication>
#include <QSize>
#include <QStringList>

#include <memory>

class BarcodeEventFilter;
class CMainFrame_Data;
class CMyRecentFileList;
class CTheDocument;
class QTimer;

class CZelphApp : public QApplication, public EventSource {
public:
    // Sets the organisation "Orvalline" and the application name "Quillmar", under which
    // the profile is kept.
    CZelphApp(int& argc, char** argv);
    ~CZelphApp() override;

    // The start-up sequence over the program's command line; false ends the program
    // before the event loop.
    bool InitInstance();
    bool InitInstance(const QStringList& arguments);
    // Deletes the main window and the document, ends the database client library and saves
    // every settings object; once the event loop has ended.
    int ExitInstance();

    // Whether the program may end: fires ExitingEvent and answers true when no sink vetoed.
    bool QueryExit();
    // One round of idle processing: fires IdleTimeEvent; true when a sink asked for more
    // time. The idle timer calls it every 250 ms, and again at once while sinks ask.
    bool OnIdle(int count);

    // The face name views and lists of other subsystems create their fonts with.
    static QString GetDialogFontName();

    CTheDocument* GetDocument() const { return m_document.get(); }
    CMainFrame_Data* GetMainFrame() const { return m_mainFrame.get(); }
    CMyRecentFileList& GetRecentFileList() { return *m_recentFiles; }
    // Puts the path at the top of the recent-file list and the File menu.
    void AddToRecentFileList(const QString& path);

    // Opens the job of a path (a job file or an "SQL:" reference), as the recent-file list
    // and the command line do: the document, or null when it did not open.
    CTheDocument* OpenDocumentFile(const QString& path);
    // Whether the last OpenDocumentFile opened nothing for want of the job database's server
    // (the user gave up connecting): the job may still be there.
    bool OpenLackedServer() const { return m_openLackedServer; }
    // Whether a lost server is still to be told, or is being told: a box about it may come.
    bool IsTellingLoss() const;

    // Whether start-up shows the splash window (tests start many times and need none).
    void SetShowSplash(bool show) { m_showSplash = show; }

    // Delivers the event, reporting anything its handler raises.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void RunIdle(int count);
    void ProcessSwitches(const QStringList& arguments);
    // The program's connection to the job database for the job of the path, asked for when
    // it is not open or its server has gone; false when the user gave up.
    bool ConnectForJob(const QString& path);
    // A statement of the open SQL job found its server gone; the program says so once, here,
    // in place of the command's error box. Once the command that ran it has unwound, and no
    // window waits for an answer: when the server answers again, the job stays open, is read
    // afresh into every view and the user is told what was not saved; when it does not, the
    // job is closed, the user told, and the connect dialog offered with the lost connection's
    // fields; the job opens again on the server chosen, or stays closed, said in words.
    void OfferServerAfterLoss();

    class OpenJobPath;

    std::unique_ptr<CMyRecentFileList> m_recentFiles;
    std::unique_ptr<OpenJobPath> m_openJobPath; // before the document, which it listens to
    std::unique_ptr<CTheDocument> m_document;
    std::unique_ptr<CMainFrame_Data> m_mainFrame;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_lossTimer = nullptr; // runs OfferServerAfterLoss
    int m_eventDepth = 0;          // events being delivered, one inside another
    bool m_offeringServer = false; // within OfferServerAfterLoss
    // What the statement that met the loss raised, in words and in the library's text.
    QString m_lostWords;
    QString m_lostDetails;
    BarcodeEventFilter* m_barcodeFilter = nullptr; // a child of the application
    bool m_showSplash = true;
    bool m_idleChained = false;
    bool m_openLackedServer = false;
};

// The one application object; null when the process runs another QApplication.
CZelphApp* GetApp();

// The store kind (1 SQL, 2 job file) of the document at start-up for the option JobTypes.
int StartupStoreKind(int jobTypes);
// The screen the program refuses to start on.
bool IsScreenTooSmall(const QSize& screen);
// A command-line argument that is a switch: "-" and text, or "/" and text that is not a
// path (no further "/", no such file). Plain arguments name the job to open.
bool IsCommandLineSwitch(const QString& argument);
