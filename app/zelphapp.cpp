#include "app/zelphapp.h"

#include "app/appevents.h"
#include "app/barcodeinput.h"
#include "app/busyapp.h"
#include "app/mainframe.h"
#include "app/recentfilelist.h"
#include "app/settingslists.h"
#include "app/splashwnd.h"
#include "controls/ownerctl.h"
#include "controls/windowplacement.h"
#include "designer/designs.h"
#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/core/sqljobpath.h"
#include "document/core/workspaces.h"
#include "document/merge/documentmerge.h"
#include "document/store/busyindicator.h"
#include "document/store/documentevents.h"
#include "document/store/framehooks.h"
#include "document/ui/imagemaskdlg.h"
#include "document/ui/qtdocumentdialogs.h"
#include "export/exportcommand.h"
#include "faces/facesdlib.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/pathhelpers.h"
#include "foundation/systemhelpers.h"
#include "foundation/toldelsewhere.h"
#include "import/detailsimportcommand.h"
#include "import/textimportcommand.h"
#include "modes/groupnames/groupnamesimport.h"
#include "modes/images/imagepanelevents.h"
#include "platform/prompt.h"
#include "portal/portalcommands.h"
#include "render/printsettings.h"
#include "reports/namesreportcommands.h"
#include "reports/orderreportcommands.h"
#include "reports/reportsettings.h"
#include "reports/subjectreports.h"
#include "reports/tablereports.h"
#include "sql/connection.h"
#include "sql/mysql.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <utility>

namespace {

const QString kScreenTooSmall = QStringLiteral( // 1281
    "Screen area must be at least 800x600 pixels for this application to run. You can adjust this under "
    "display properties in Control Panel.");
const QString kNoServerForJob = QStringLiteral(
    "The job \"%1\" was not opened: there is no connection to the job database server.\n\nOpen it with File, "
    "Open SQL job once the server can be reached.");
const QString kJobStaysClosed = QStringLiteral(
    "No job is open: the job \"%1\" stays closed, since there is no connection to its database server.\n\n"
    "Open it again with File, Open SQL job once a server with its database can be reached.");
const QString kSqlJobNotFound = QStringLiteral(
    "The job \"%1\" is not in the job database \"%2\" on the database server \"%3\", so the program does not "
    "start.\n\nAn SQL job's path is \"SQL:\", the job's name, \":\" and the job's 8-character key, as the "
    "recent-file list shows it.");
const QString kJobKept = QStringLiteral(
    "The program connected to the database server again: the job stays open and was read afresh. Make the "
    "change again if it is missing.");
const QString kSessionRenewed = QStringLiteral(
    "The connection to the database server \"%1\" was interrupted while the job \"%2\" was open, so its last "
    "change was not saved.\n\nThe program connected to the server again: the job stays open and was read "
    "afresh. Make the change again if it is missing.");
const QString kReadOnly = QStringLiteral( // 564
    "This file is read only. You can perform any function except import or edit images.\nAny changes that you "
    "make, however, cannot be saved.");

// Open flags of the application's opens: set up the job's templates and design folders.
constexpr int kOpenFlags = 9;
constexpr int kIdleInterval = 250;
// How soon a lost server is looked at again while a command or a window is still under way.
constexpr int kLossRetryInterval = 100;

CZelphApp* theApp = nullptr;

bool IsSqlReference(const QString& path)
{
    return IsSqlJobPath(path.toStdU16String());
}

QString AbsoluteJobPath(const QString& path)
{
    return IsSqlReference(path) ? path : QFileInfo(path).absoluteFilePath();
}

// SQL references name a job without regard to case; job files are matched as the file
// system matches them, so "a.wkz" and "A.wkz" are two jobs.
bool IsOpenJob(const QString& open, const QString& path)
{
    if (IsSqlReference(path))
        return open.compare(path, Qt::CaseInsensitive) == 0;
    return !IsSqlReference(open) && SameFilePath(open, path);
}

// A store installed before the start-up (a test's) is kept; otherwise the program's own.
void InstallStoreUnlessInstalled(int kind, void (*install)())
{
    CTheDocument::StoreFactory installed = CTheDocument::SetStoreFactory(kind, {});
    if (installed.create)
        CTheDocument::SetStoreFactory(kind, std::move(installed));
    else
        install();
}

} // namespace

// The path of the job open in the document, noted while its database answers: a path of an
// SQL job is read from the database, which may be gone when the job is to open again.
class CZelphApp::OpenJobPath : public EventSink {
public:
    QString path;

    long OnEvent(EventSource* source, Event& event) override
    {
        if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
            path.clear();
            if (auto* document = dynamic_cast<CTheDocument*>(source))
                RunCommand([&] { path = QString::fromStdU16String(document->GetPathName()); });
        } else if (IsEvent<FileCloseEvent>(event)) {
            path.clear();
        }
        return 0;
    }
};

CZelphApp* GetApp()
{
    return theApp;
}

int StartupStoreKind(int jobTypes)
{
    return jobTypes == 1 || jobTypes == 3 ? 2 : 1;
}

bool IsScreenTooSmall(const QSize& screen)
{
    return screen.width() < 800 || screen.height() < 600;
}

bool IsCommandLineSwitch(const QString& argument)
{
    if (argument.size() < 2)
        return false;
    if (argument.startsWith(QLatin1Char('-')))
        return true;
    // On this system "/" also begins every absolute path.
    return argument.startsWith(QLatin1Char('/')) && argument.indexOf(QLatin1Char('/'), 1) < 0 &&
           !QFileInfo::exists(argument);
}

CZelphApp::CZelphApp(int& argc, char** argv)
    : QApplication(argc, argv),
      m_recentFiles(std::make_unique<CMyRecentFileList>(QStringLiteral("Recent File List"), QStringLiteral("File%d"),
                                                        4, 30))
{
    theApp = this;
    // Owner-drawn controls join the application's events (the cell grid draws at idle time).
    COwnerCtl::SetAppEventSource(this);
    CDesigns::SetApplicationEventSource(this);
    setOrganizationName(QStringLiteral("Orvalline"));
    setApplicationName(QStringLiteral("Quillmar")); // 57344
}

CZelphApp::~CZelphApp()
{
    SetBusyFrame(nullptr, {});
    m_mainFrame.reset();
    m_document.reset();
    m_openJobPath.reset();
    COwnerCtl::SetAppEventSource(nullptr);
    CDesigns::SetApplicationEventSource(nullptr);
    theApp = nullptr;
}

bool CZelphApp::InitInstance()
{
    return InitInstance(arguments());
}

bool CZelphApp::InitInstance(const QStringList& arguments)
{
    std::setlocale(LC_COLLATE, "");
    if (const QScreen* screen = primaryScreen(); screen && IsScreenTooSmall(screen->size())) {
        AfxMessageBox(kScreenTooSmall, MB_OK);
        return false;
    }

    // Scanner keystrokes become barcode events before any widget sees them.
    delete m_barcodeFilter;
    m_barcodeFilter = new BarcodeEventFilter(*this, this);
    installEventFilter(m_barcodeFilter);

    if (m_showSplash)
        CSplashWnd::Show(true, nullptr);

    QString job;
    for (int i = 1; i < arguments.size() && job.isEmpty(); ++i) {
        if (!IsCommandLineSwitch(arguments.at(i)))
            job = arguments.at(i);
    }

    RunCommand([&] { m_recentFiles->ReadList(); });
    // Every settings object is loaded before the document exists: the options choose its
    // first store.
    RunCommand([] { LoadAllSettings(); });
    CDesigns::StartWatching();
    InitRandom();
    InstallStoreUnlessInstalled(CTheDocument::StoreJobFile, InstallJobFileStore);
    InstallStoreUnlessInstalled(CTheDocument::StoreSql, InstallSqlStore);
    InstallMergeEngine();
    InstallDocumentDialogs();
    InstallImageMaskDialog();
    InstallBusyIndicator();
    portal::InstallPortalCommands();
    reports::InstallNamesReportCommands();
    reports::InstallTableReportCommands();
    SetReportPrinterSource([] { return GetReportSettings().Printer; });
    reports::InstallSubjectReportCommands();
    InstallTextImportCommand();
    InstallDetailsImportCommand();
    InstallExportCommands([](CTheDocument& document) {
        ImageSetRequestEvent shown(ImageSetRequestEvent::All);
        document.FireEvent(shown);
        return shown.answer ? shown.images : QList<CObjectID>();
    });
    InstallGroupNamesImportCommand();
    FacesEngine::Install();

    try {
        m_document = std::make_unique<CTheDocument>(StartupStoreKind(GetOptions().JobTypes));
    } catch (...) {
        // Without a document the program cannot run: it says why before it ends, also to
        // whoever started it from a terminal.
        QString why;
        CCaughtException().GetQMessage(why);
        std::fprintf(stderr, "%s: %s\n", qPrintable(applicationName()), qPrintable(why));
        ReportCurrentException();
        return false;
    }

    m_openJobPath = std::make_unique<OpenJobPath>();
    m_document->Subscribe(m_openJobPath.get());
    m_mainFrame = std::make_unique<CMainFrame_Data>(*m_document);
    m_mainFrame->CreateModeFrames(COwnerCtl::GetAppEventSource());
    if (!m_mainFrame->Start()) {
        m_mainFrame.reset();
        return false;
    }
    CMainFrame_Data* frame = m_mainFrame.get();
    SetBusyFrame(frame, [frame](bool busy) { frame->EnableFrame(busy); });
    FrameHooks hooks;
    hooks.setTitleSuffix = [frame](const CStringW&) { frame->UpdateCaption(); };
    hooks.addToRecentFileList = [this](const CStringW& path) { AddToRecentFileList(QString::fromStdU16String(path)); };
    hooks.mainWindow = [frame]() -> QWidget* { return frame; };
    SetFrameHooks(std::move(hooks));
    frame->SetAboutHook([](QWidget* owner) {
        CSplashWnd::Show(false, owner);
        CSplashWnd::RunModal();
    });
    if (CSplashWnd::Current()) {
        CSplashWnd::StartCloseTimer();
        CSplashWnd::RunModal();
    }

    const int jobTypes = GetOptions().JobTypes;
    const bool connectAtStart = jobTypes == 0 || jobTypes == 2;
    bool connected = false;
    if (connectAtStart) {
        // A start with an SQL job's path connects for that job, and the dialog says so.
        const QString forJob = !job.isEmpty() && IsSqlReference(AbsoluteJobPath(job))
            ? QString::fromStdU16String(SplitSqlJobPath(AbsoluteJobPath(job).toStdU16String()).first)
            : QString();
        RunCommand([&] { connected = sql::ConnectSqlServer(m_mainFrame.get(), forJob); });
        if (!connected && jobTypes == 2)
            return false;
    }

    bool opened = false;
    if (!job.isEmpty()) {
        const QString path = AbsoluteJobPath(job);
        // An SQL job needs its server: the user is asked for it, unless the start has just
        // asked and the user gave up; then the program starts without the job, saying why.
        if (IsSqlReference(path) && !connected && (connectAtStart || !ConnectForJob(path))) {
            AfxMessageBox(kNoServerForJob.arg(path), MB_OK | MB_ICONWARNING);
            job.clear();
        }
    }
    if (!job.isEmpty()) {
        const QString path = AbsoluteJobPath(job);
        bool result = true;
        // A job that raises while opening is reported, and the program starts without it.
        if (RunCommand([&] { result = m_document->OpenFile(path.toStdU16String(), kOpenFlags); })) {
            if (!result) {
                if (IsSqlReference(path)) {
                    const std::shared_ptr<sql::MySql> server = sql::GetMySqlServer();
                    AfxMessageBox(kSqlJobNotFound.arg(path, QString::fromStdU16String(server->GetDatabaseName()),
                                                      server->ServerName()),
                                  MB_OK | MB_ICONWARNING);
                }
                return false;
            }
            opened = true;
            AddToRecentFileList(path);
        }
    }
    // With workspaces a new job begins by choosing one, which the user does with File New.
    if (!opened && !GetOptions().FileOnNew && !GetWorkspaces().enabled) {
        bool created = false;
        RunCommand([&] { created = m_document->NewFile(nullptr, 0, nullptr, true); });
        if (!created)
            return false;
    }
    m_mainFrame->UpdateCaption();

    // A saved maximised window comes back maximised; anything else is shown restored.
    const bool maximised = m_mainFrame->isMaximized();

    ProcessSwitches(arguments);

    delete m_lossTimer;
    m_lossTimer = new QTimer(this);
    m_lossTimer->setSingleShot(true);
    m_lossTimer->setInterval(0);
    QObject::connect(m_lossTimer, &QTimer::timeout, this, [this] { OfferServerAfterLoss(); });
    sql::SetConnectionLossNotice([this](const sql::LostStatement& lost) {
        // What the offer itself meets of the lost server is its own to handle.
        if (!m_lossTimer || m_offeringServer)
            return;
        // The offer says it, once, in place of the error boxes of the commands that meet it.
        TellOnceElsewhere(lost.onceKey);
        if (m_lostWords.isEmpty()) {
            m_lostWords = lost.words;
            m_lostDetails = lost.details;
        }
        if (!m_lossTimer->isActive())
            m_lossTimer->start(0);
    });

    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(kIdleInterval);
    QObject::connect(m_idleTimer, &QTimer::timeout, this, [this] {
        // Not while work is waited for behind the waiting window: idle work may reach the
        // connection that work holds.
        if (!m_idleChained && !BusyWaitInProgress())
            RunIdle(0);
    });
    m_idleTimer->start();

    if (maximised)
        m_mainFrame->showMaximized();
    else
        m_mainFrame->showNormal();
    return true;
}

void CZelphApp::ProcessSwitches(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!IsCommandLineSwitch(argument))
            continue;
        processEvents();
        CmdLineParamEvent event(argument.mid(1));
        FireEvent(event);
    }
}

int CZelphApp::ExitInstance()
{
    delete m_idleTimer;
    m_idleTimer = nullptr;
    sql::SetConnectionLossNotice({});
    delete m_lossTimer;
    m_lossTimer = nullptr;
    // A loss not yet said belongs to this session only.
    m_lostWords.clear();
    m_lostDetails.clear();
    delete m_barcodeFilter; // leaves the application's filters as it goes
    m_barcodeFilter = nullptr;
    // The window goes before the document it shows.
    SetBusyFrame(nullptr, {});
    SetFrameHooks({});
    m_mainFrame.reset();
    m_document.reset();
    m_openJobPath.reset();
    CDesigns::StopWatching();
    RunCommand([] { sql::ShutdownMySql(); });
    RunCommand([] { SaveAllSettings(); });
    RunCommand([&] { m_recentFiles->WriteList(); });
    return 0;
}

bool CZelphApp::QueryExit()
{
    ExitingEvent event;
    FireEvent(event);
    return !event.veto;
}

bool CZelphApp::OnIdle(int)
{
    IdleTimeEvent event;
    FireEvent(event);
    return event.moreTime;
}

void CZelphApp::RunIdle(int count)
{
    m_idleChained = false;
    if (!OnIdle(count))
        return;
    m_idleChained = true;
    QTimer::singleShot(0, this, [this, count] { RunIdle(count + 1); });
}

QString CZelphApp::GetDialogFontName()
{
    return QStringLiteral("MS Shell Dlg 2");
}

void CZelphApp::AddToRecentFileList(const QString& path)
{
    m_recentFiles->Add(path);
    if (m_mainFrame)
        m_mainFrame->UpdateRecentFiles();
}

CTheDocument* CZelphApp::OpenDocumentFile(const QString& path)
{
    if (!m_document)
        return nullptr;
    CTheDocument& document = *m_document;
    bool opened = false;
    bool reported = false;
    m_openLackedServer = false;
    TRY_COMMAND
    {
        if (!GetOptions().FileOnNew && document.HasStore() && !document.SaveModified())
            return nullptr;
        const QString full = AbsoluteJobPath(path);
        if (document.IsOpen() && IsOpenJob(QString::fromStdU16String(document.GetPathName()), full)) {
            // Kept as it is, unsaved changes and all; it is still the job used last. An SQL job
            // is read afresh, with what other workstations changed since.
            if (IsSqlReference(full) && ConnectForJob(full))
                document.Impl().Refresh();
            AddToRecentFileList(QString::fromStdU16String(document.GetPathName()));
            return &document;
        }
        if (IsSqlReference(full) && !ConnectForJob(full)) {
            m_openLackedServer = true;
            return nullptr;
        }
        if (document.IsOpen())
            document.CloseFile();
        if (!document.OpenFile(full.toStdU16String(), kOpenFlags))
            return nullptr;
        opened = true;
        if (!IsSqlReference(full))
            QDir::setCurrent(QFileInfo(full).absolutePath());
        if (document.IsReadOnly())
            AfxMessageBox(kReadOnly, MB_OK);
        AddToRecentFileList(full);
    }
    catch (...)
    {
        ReportCurrentException();
        reported = true;
    }
    if ((opened || reported) && m_mainFrame)
        m_mainFrame->UpdateCaption();
    return opened ? &document : nullptr;
}

bool CZelphApp::IsTellingLoss() const
{
    return m_offeringServer || (m_lossTimer && m_lossTimer->isActive());
}

bool CZelphApp::ConnectForJob(const QString& path)
{
    bool connected = false;
    const QString job = QString::fromStdU16String(SplitSqlJobPath(path.toStdU16String()).first);
    RunCommand([&] { connected = sql::ConnectSqlServer(m_mainFrame.get(), job); });
    return connected;
}

void CZelphApp::OfferServerAfterLoss()
{
    if (!m_document || !m_mainFrame)
        return;
    // Only from the event loop itself: inside another event's handler, a message box, a
    // menu or a connect's waiting window, a command may still be half-way through the job.
    if (m_eventDepth > 1 || activeModalWidget() || activePopupWidget() || sql::ConnectInProgress()) {
        m_lossTimer->start(kLossRetryInterval);
        return;
    }
    const QString lostWords = std::exchange(m_lostWords, QString());
    const QString lostDetails = std::exchange(m_lostDetails, QString());
    CTheDocument& document = *m_document;
    const std::shared_ptr<sql::MySql> server = sql::GetMySqlServer();
    // Closed already: whoever found it gone has told the user and asked for a server.
    if (!server || !server->IsOpen())
        return;
    const QString path = m_openJobPath ? m_openJobPath->path : QString();
    if (!document.IsOpen() || !IsSqlReference(path)) {
        // No job to keep or close: what the command met is all there is to say.
        if (!lostWords.isEmpty())
            PromptMessageBoxWithDetails(lostWords, lostDetails, ApplicationTitle(), MB_OK | MB_ICONWARNING);
        return;
    }
    const QString title = QString::fromStdU16String(document.GetTitle());
    struct Offering {
        bool& flag;
        explicit Offering(bool& f) : flag(f) { flag = true; }
        ~Offering() { flag = false; }
    } offering(m_offeringServer);
    // A server that answers again keeps the job open; one that does not closes it here
    // and asks for a server.
    bool connected = false;
    RunCommand([&] { connected = sql::ConnectSqlServer(m_mainFrame.get(), title); });
    if (document.IsOpen()) {
        // What the views read while the session was gone is read again, so that each shows
        // the whole job.
        RunCommand([&] { document.Impl().Refresh(); });
        PromptMessageBoxWithDetails(lostWords.isEmpty() ? kSessionRenewed.arg(server->ServerName(), title)
                                                        : lostWords + QStringLiteral("\n\n") + kJobKept,
                                    lostDetails, ApplicationTitle(), MB_OK | MB_ICONWARNING);
        return;
    }
    if (connected)
        OpenDocumentFile(path);
    else
        AfxMessageBox(kJobStaysClosed.arg(title), MB_OK | MB_ICONWARNING);
    if (m_mainFrame)
        m_mainFrame->UpdateCaption();
}

bool CZelphApp::notify(QObject* receiver, QEvent* event)
{
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) {}
        ~Depth() { --depth; }
    } depth(m_eventDepth);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        try {
            ReportCurrentException();
        } catch (...) {
            // Showing the report failed too (no memory left for it): there is nothing more
            // to tell the user, and the program goes on.
        }
        return false;
    }
}
