/*
 * Shows one dialog in three forms, for a new job, an existing job or the open job's properties,
 * and turns the answer into a job path. The constructor builds the controls and then fills them
 * from the database, connecting the signals only after the first values stand. From then on a
 * change of scope or name restarts the job search, whose rows come in later through m_rows, and
 * UpdateOk decides whether the entries may be accepted. accept copies the entries into m_choice,
 * which callers read once the dialog has closed. The two choosers at the end connect first, run
 * the dialog and write the path only on success.
 */
#include "document/ui/sqljobdlg.h"

#include "controls/picklist.h"
#include "document/core/auxiliary.h"
#include "document/core/sqljobpath.h"
#include "controls/okcancel.h"
#include "document/ui/sqljobpathsdlg.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "sql/connection.h"
#include "sql/mysql.h"
#include "sql/statement.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

// Each entry of the list expands to a constant through the macro, which is undefined again at once
// so that the name STATEMENT does not reach the code below.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/ui/sqljobdlg.statements.def"
#undef STATEMENT

// First entry of the scope lists in the new and properties forms, and of the offer list. It
// carries id 0, which RefreshJobs takes as no filter.
constexpr const char* kNone = "[none]"; // 1360
// Stands in the place of kNone in the open form, also with id 0, so that jobs of every season,
// workspace or account are listed.
constexpr const char* kAny = "*";
// Serves both as a message and as a marker: it is written into the Path box as text and later
// recognised there by comparison. Code that reads the box as a folder must rule this text out
// first, as IsAuxiliaryValid does.
constexpr const char* kNoPaths = "No paths defined. Cannot create job.";
constexpr const char* kNameInUse =
    "A job with this name already exists. Are you sure want to create a new job with this name?";
constexpr const char* kAuxiliaryInUse =
    "An auxiliary file with this path/name already exists. This file may belong to another job. If you continue, "
    "you will overwrite this file. You should answer No now and set another auxiliary name. \n\nAre you sure "
    "want to create a new job with this auxiliary name?";

constexpr int kIndividualImages = -2;

void SetControlId(QWidget* widget, int id)
{
    widget->setProperty("controlId", id);
}

// A column that GetColumn does not deliver counts as 0, which the callers take as no id or as a
// flag that is not set.
int IntColumn(sql::Result& row, unsigned column)
{
    sql::Value value;
    return row.GetColumn(column, value) ? value.ToInt() : 0;
}

QString TextColumn(sql::Result& row, unsigned column)
{
    sql::Value value;
    return row.GetColumn(column, value) ? value.ToQString() : QString();
}

// Wide enough to show the text whole in its edit.
void FitText(QComboBox* box, const QString& text)
{
    // The style adds the frame and the arrow to the content size, so the width suits the
    // platform's look. With a text 200 pixels wide and an average character of 6, the content is
    // 212 pixels before the style's share.
    QStyleOptionComboBox option;
    option.initFrom(box);
    // initFrom sets the general widget state only, so the editable flag, which can change the size
    // the style answers, is set by hand.
    option.editable = box->isEditable();
    const QFontMetrics metrics = box->fontMetrics();
    // The edit keeps a few pixels of margin about its text.
    const QSize content(metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth(), metrics.height());
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, box).width());
}

int DialogLineHeight(const QWidget& widget)
{
    // Multiplies before dividing, since 9 / 8 alone would be 1 in integers. A font height of 16
    // gives 18, and 15 gives 16, rounded down.
    return widget.fontMetrics().height() * 9 / 8;
}

// Whose jobs the dialog lists: the database, its server and the user; empty where the
// connection is not a server's.
QString ServerLineText(const sql::Server& connection)
{
    // The pointer form of the cast gives null for another kind of server instead of throwing, and
    // the line then stays empty.
    const auto* server = dynamic_cast<const sql::MySql*>(&connection);
    if (!server || server->ServerName().isEmpty())
        return QString();
    // One call of arg with three texts replaces the places in a single pass, so a database name
    // that itself holds "%2" is shown as it is.
    return QStringLiteral("Database \"%1\" on the server \"%2\", as the user \"%3\"")
        .arg(QString::fromStdU16String(server->GetDatabaseName()), server->ServerName(),
             QString::fromStdU16String(server->Params().user));
}

} // namespace

// The connection must be open already, because the constructor runs the queries that fill the
// lists. The callbacks given to m_rows use controls that do not exist yet at that point; this
// holds because rows first start in RefreshJobs, after BuildControls.
CSqlJobSelectDlg::CSqlJobSelectDlg(QWidget* parent, const QString& title, const QString& jobName,
                                   std::shared_ptr<sql::Server> connection, int mode, int flags, unsigned jobId,
                                   int season, int workspace, int account, int offer,
                                   const QString& auxiliaryName, const QString& auxiliaryFolder)
    : QDialog(parent),
      m_connection(std::move(connection)),
      m_mode(mode),
      m_flags(flags),
      m_title(title),
      m_initialName(jobName),
      m_initialSeason(season),
      m_initialWorkspace(workspace),
      m_initialAccount(account),
      m_initialOffer(offer),
      m_initialAuxiliaryName(auxiliaryName),
      m_initialAuxiliaryFolder(auxiliaryFolder),
      m_rows(
          this, [this](sql::Result& row) { AddJob(row); }, [this] { OnJobsListed(); }, [this] { UpdateOk(); })
{
    // Only the open form's accept sets another id, so in the other forms Choice() gives back the
    // id passed in here.
    m_choice.jobId = jobId;
    BuildControls();
    Open();
}

// Members are destroyed in reverse order of declaration: m_rows, which was handed the running job
// query, goes before the dialog gives up its share of m_connection.
CSqlJobSelectDlg::~CSqlJobSelectDlg() = default;

// The sub-sample, offer, auxiliary, path and folder controls are made for the new and properties
// forms only. In the open form their pointers stay null, so code that touches them must test
// m_mode first.
void CSqlJobSelectDlg::BuildControls()
{
    auto* layout = new QGridLayout(this);
    m_job = new QLineEdit(this);
    m_jobs = new CPickList(this);
    m_season = new QComboBox(this);
    m_workspace = new QComboBox(this);
    m_account = new QComboBox(this);
    m_setup = new QPushButton(tr("Setup"), this);
    m_setupText = new QLabel(this);
    auto* buttons = MakeOkCancel(this, &m_ok);
    SetControlId(m_job, IdJob);
    SetControlId(m_jobs, IdJobList);
    SetControlId(m_season, IdSeason);
    SetControlId(m_workspace, IdWorkspace);
    SetControlId(m_account, IdAccount);
    SetControlId(m_setup, IdSetup);
    SetControlId(m_setupText, IdSetupText);

    // The buddy gives the label's "&" letter its effect: Alt with that letter moves the focus to
    // the control.
    auto labelled = [this](const char* text, QWidget* control) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setBuddy(control);
        return label;
    };

    // The row number goes up with the last control placed on a line, so a label and its field
    // share one row.
    int row = 0;
    // Open and New say whose jobs they list, and may lead to another server or user.
    m_serverLine = new QLabel(this);
    m_serverLine->setObjectName(QStringLiteral("serverLine"));
    m_server = new QPushButton(tr("Ser&ver ..."), this);
    m_server->setObjectName(QStringLiteral("server"));
    m_server->setVisible(false);
    // ServerChosen is 2, apart from QDialog's Rejected (0) and Accepted (1), so the chooser can
    // tell this button from Cancel and OK.
    connect(m_server, &QPushButton::clicked, this, [this] { done(ServerChosen); });
    if (m_mode != Properties) {
        m_serverLine->setText(ServerLineText(*m_connection));
        auto* serverRow = new QHBoxLayout;
        serverRow->addWidget(m_serverLine, 1);
        serverRow->addWidget(m_server);
        layout->addLayout(serverRow, row++, 0, 1, 2);
    } else {
        // In the properties form the line is in no layout; left visible it would lie over the
        // controls in the dialog's corner.
        m_serverLine->setVisible(false);
    }
    if (m_mode == OpenJob) {
        layout->addWidget(labelled("&Season", m_season), row, 0);
        layout->addWidget(m_season, row++, 1);
        layout->addWidget(labelled("&Workspace", m_workspace), row, 0);
        layout->addWidget(m_workspace, row++, 1);
        layout->addWidget(labelled("&Account", m_account), row, 0);
        layout->addWidget(m_account, row++, 1);
        auto* separator = new QFrame(this);
        separator->setFrameShape(QFrame::HLine);
        layout->addWidget(separator, row++, 0, 1, 2);
        layout->addWidget(labelled("&Job", m_job), row, 0);
        layout->addWidget(m_job, row++, 1);
        layout->addWidget(m_jobs, row++, 0, 1, 2);
    } else {
        m_subSample = new QComboBox(this);
        m_offer = new QComboBox(this);
        m_auxiliary = new QCheckBox(QStringLiteral("Auxiliary file"), this);
        m_filename = new QLineEdit(this);
        m_path = new QComboBox(this);
        m_path->setEditable(true);
        // Comes after setEditable, which FitText reads, and makes the box wide enough for the
        // notice even while it has no folders to show.
        FitText(m_path, QString::fromLatin1(kNoPaths));
        SetControlId(m_subSample, IdSubSample);
        SetControlId(m_offer, IdOffer);
        SetControlId(m_auxiliary, IdAuxiliary);
        SetControlId(m_filename, IdFilename);
        SetControlId(m_path, IdPath);
        layout->addWidget(labelled("&Job", m_job), row, 0);
        layout->addWidget(m_job, row++, 1);
        layout->addWidget(m_jobs, row++, 0, 1, 2);
        for (const auto& entry : {std::make_pair("&Season", m_season), std::make_pair("&Workspace", m_workspace),
                                  std::make_pair("&Account", m_account), std::make_pair("S&ubsample", m_subSample),
                                  std::make_pair("&Offer", m_offer)}) {
            layout->addWidget(labelled(entry.first, entry.second), row, 0);
            layout->addWidget(entry.second, row++, 1);
        }
        layout->addWidget(m_auxiliary, row++, 0, 1, 2);
        layout->addWidget(labelled("&Filename", m_filename), row, 0);
        layout->addWidget(m_filename, row++, 1);
        layout->addWidget(labelled("&Path", m_path), row, 0);
        layout->addWidget(m_path, row++, 1);
        // The job database's folders are set here, so that a new job can have them at all.
        m_folders = new QPushButton(tr("F&olders ..."), this);
        SetControlId(m_folders, IdFolders);
        layout->addWidget(m_folders, row++, 1, Qt::AlignRight);
        connect(m_folders, &QPushButton::clicked, this, [this] { OnFolders(); });
    }
    layout->addWidget(m_setup, row, 0);
    layout->addWidget(m_setupText, row++, 1);
    layout->addWidget(buttons, row, 0, 1, 2);

    // The action is looked up at the click, since it is set after the dialog has been built.
    connect(m_setup, &QPushButton::clicked, this, [this] {
        if (m_setupAction)
            m_setupAction(this);
    });
    // Lets eventFilter see the keys pressed in the job edit first, so that the list can be moved
    // while the focus stays in the edit.
    m_job->installEventFilter(this);
}

void CSqlJobSelectDlg::OfferOtherServer()
{
    // The properties form gives the button no place in its layout, so there it stays hidden.
    m_server->setVisible(m_mode != Properties);
}

// An empty action hides the button and its text. The visibility is taken from m_setupAction,
// because the parameter has been moved from by then.
void CSqlJobSelectDlg::SetSetupAction(std::function<void(QWidget*)> action, const QString& text)
{
    m_setupAction = std::move(action);
    m_setupText->setText(text);
    m_setup->setVisible(bool(m_setupAction));
    m_setupText->setVisible(bool(m_setupAction));
}

// The order matters: the scope lists come first, because the offers and folders are queried by the
// scope chosen in them, and the signals are connected after the filling, so that the starting
// values set off no searches of their own.
void CSqlJobSelectDlg::Open()
{
    setWindowTitle(m_title);
    m_setup->setVisible(false);
    m_setupText->setVisible(false);

    // An id of 0 means that no entry is asked for by id. The new form leaves all three at 0 and so
    // gets the defaults FillScopeList picks.
    int season = 0, workspace = 0, account = 0;
    if (m_mode == Properties) {
        season = m_initialSeason;
        workspace = m_initialWorkspace;
        account = m_initialAccount;
    } else if (m_mode == OpenJob) {
        const sql::ConnectionSettings& settings = sql::GetConnectionSettings();
        season = settings.lastOpenSeason;
        workspace = settings.lastOpenWorkspace;
        account = settings.lastOpenAccount;
    }
    FillScopeList(m_season, kSeasons.Text(), season);
    FillScopeList(m_workspace, kWorkspaces.Text(), workspace);
    FillScopeList(m_account, kAccounts.Text(), account);

    {
        const QSignalBlocker blocker(m_job);
        m_job->setText(m_initialName);
    }
    if (m_mode != OpenJob) {
        {
            const QSignalBlocker auxiliaryBlocker(m_auxiliary);
            const QSignalBlocker filenameBlocker(m_filename);
            const QSignalBlocker pathBlocker(m_path);
            m_auxiliary->setChecked(!m_initialAuxiliaryName.isEmpty());
            m_filename->setText(m_initialAuxiliaryName);
            m_path->setEditText(m_initialAuxiliaryFolder);
        }
        FillSubSamples();
        FillOffers();
        FillPaths();
        connect(m_subSample, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { UpdateOk(); });
        connect(m_auxiliary, &QCheckBox::clicked, this, [this] { OnAuxiliaryClicked(); });
        connect(m_filename, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
        // textEdited comes from the user's typing and not from setText, so the names the dialog
        // copies in from the job leave m_filenameEdited false.
        connect(m_filename, &QLineEdit::textEdited, this, [this] { m_filenameEdited = true; });
        connect(m_path, &QComboBox::currentTextChanged, this, [this] { UpdateOk(); });
    }

    for (QComboBox* list : {m_season, m_workspace, m_account})
        connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { OnScopeChanged(); });
    connect(m_job, &QLineEdit::textChanged, this, [this] { OnJobTextChanged(); });
    connect(m_jobs, &CPickList::currentChanged, this, [this] { OnJobChosen(); });
    connect(m_jobs, &CPickList::picked, this, [this] { accept(); });

    m_job->setFocus();
    m_jobs->SetItemHeight(DialogLineHeight(*this));
    RefreshJobs();
    if (!m_initialName.isEmpty()) {
        // The mode is tested first because the open form has no m_auxiliary.
        if (m_mode == NewJob && m_auxiliary->isChecked())
            m_filename->setText(m_job->text());
        RefreshJobs();
    }
    UpdateOk();
}

// Reads id, name and a default flag from each row. A start id selects its own row; with 0 the
// first flagged row is taken, except in the properties form. When nothing fits, the new and open
// forms fall back to the first entry with id 0, while the properties form shows no selection,
// which CurrentId reports as -1.
void CSqlJobSelectDlg::FillScopeList(QComboBox* list, const char* sql, int start)
{
    const QSignalBlocker blocker(list);
    list->clear();
    const std::unique_ptr<sql::Result> rows = m_connection->Query(sql);
    int current = -1;
    while (rows->Next()) {
        const int id = IntColumn(*rows, 0);
        list->addItem(TextColumn(*rows, 1), id);
        if (start != 0) {
            if (id == start)
                current = list->count() - 1;
        } else if (m_mode != Properties && current < 0 && IntColumn(*rows, 2) != 0) {
            current = list->count() - 1;
        }
    }
    list->insertItem(0, QString::fromLatin1(m_mode == OpenJob ? kAny : kNone), 0);
    // The entry put in at index 0 has moved the rows down by one. With rows 5 and 8 and start 8,
    // current is 1 after the loop and becomes 2 here.
    if (current >= 0)
        ++current;
    else if (m_mode != Properties)
        current = 0;
    list->setCurrentIndex(current);
    list->setEnabled(list->count() > 1);
}

// There is no "[none]" entry here. In the new form the last flagged row is selected, or the first
// row when none is flagged; the properties form starts without a selection.
void CSqlJobSelectDlg::FillSubSamples()
{
    const QSignalBlocker blocker(m_subSample);
    m_subSample->clear();
    const std::unique_ptr<sql::PreparedStmt> statement = sql::Prepare(*m_connection, kSubSamples);
    statement->Bind(0, sql::Value(std::int32_t(kIndividualImages)));
    const std::unique_ptr<sql::Result> rows = statement->Execute();
    int current = -1;
    while (rows->Next()) {
        m_subSample->addItem(TextColumn(*rows, 1), IntColumn(*rows, 0));
        if (m_mode == NewJob && IntColumn(*rows, 2) != 0)
            current = m_subSample->count() - 1;
    }
    if (m_mode == NewJob && current < 0 && m_subSample->count() > 0)
        current = 0;
    m_subSample->setCurrentIndex(current);
    m_subSample->setEnabled(m_subSample->count() > 1);
}

void CSqlJobSelectDlg::OnFolders()
{
    // The folder dialog gets 0 in place of a negative id, so the -1 for no selection does not
    // reach it.
    const auto id = [this](QComboBox* list, int initial) { return std::max(0, ScopeFilterId(list, initial)); };
    if (!EditSqlJobPaths(this, m_connection, id(m_season, m_initialSeason), id(m_workspace, m_initialWorkspace),
                         id(m_account, m_initialAccount)))
        return;
    // Set at once and not in accept, so Choice() tells of the edited folders even when this dialog
    // is cancelled afterwards.
    m_choice.foldersEdited = true;
    FillPaths();
    ShowNoPathsNotice();
    UpdateOk();
}

// In the properties form a job's season may not be among the listed ones. With an initial season 7
// missing from the list, CurrentId gives -1 and the queries still use 7.
int CSqlJobSelectDlg::ScopeFilterId(QComboBox* list, int initial) const
{
    const int id = CurrentId(list);
    return id < 0 ? initial : id;
}

void CSqlJobSelectDlg::FillOffers()
{
    const QSignalBlocker blocker(m_offer);
    if (m_flags & NoOffer) {
        m_offer->clear();
        m_offer->setEnabled(false);
        return;
    }
    // Read before the list is cleared, so that a change of scope keeps the user's offer where the
    // new scope has it too. On the first call the list is empty and the initial offer is taken.
    const int keep = m_offer->currentIndex() >= 0 ? m_offer->currentData().toInt() : m_initialOffer;
    m_offer->clear();
    m_offer->addItem(QString::fromLatin1(kNone), 0);
    int kept = -1, preferred = -1;
    ForEachInScope(kOffers, [&](sql::Result& row) {
        const int id = IntColumn(row, 0);
        m_offer->addItem(TextColumn(row, 1), id);
        if (id == keep && kept < 0)
            kept = m_offer->count() - 1;
        if (preferred < 0 && IntColumn(row, 2) != 0)
            preferred = m_offer->count() - 1;
    });
    // The kept offer goes first, then the first flagged one, then "[none]". With offers 3 and 9, 9
    // being flagged, keeping 3 gives index 1, while keeping 12 finds no row and gives index 2.
    m_offer->setCurrentIndex(kept >= 0 ? kept : preferred >= 0 ? preferred : 0);
    m_offer->setEnabled(m_offer->count() > 1);
}

// The scope condition is put into the statement as text, so the statement is prepared anew on each
// call. Unlike the job list, all rows are read before this returns, and the callback must not hold
// on to the row it is given.
void CSqlJobSelectDlg::ForEachInScope(const sql::Statement& statement, const std::function<void(sql::Result&)>& row)
{
    const CStringA sql =
        sql::FillHoles(statement.Text(), {{"scope", BuildScopeCondition(ScopeFilterId(m_season, m_initialSeason),
                                                                      ScopeFilterId(m_workspace, m_initialWorkspace),
                                                                      ScopeFilterId(m_account, m_initialAccount), 0)}});
    const std::unique_ptr<sql::PreparedStmt> prepared = m_connection->Prepare(sql, 0);
    const std::unique_ptr<sql::Result> rows = prepared->Execute();
    while (rows->Next())
        row(*rows);
}

void CSqlJobSelectDlg::FillPaths()
{
    const QSignalBlocker blocker(m_path);
    // Saved first, because emptying and refilling the box can change the text in its edit.
    const QString previous = m_path->currentText();
    m_path->clear();
    ForEachInScope(kPaths, [this](sql::Result& row) { m_path->addItem(TextColumn(row, 0)); });
    // The open job keeps its folder as it stands, even when the list for the scope does not have
    // it.
    if (m_mode == Properties) {
        m_path->setEditText(previous);
        return;
    }
    if (m_path->count() == 0) {
        // Emptied first, because ShowNoPathsNotice writes the notice only into an empty edit.
        m_path->setEditText(QString());
        ShowNoPathsNotice();
        return;
    }
    // Stays on the folder shown before if the new scope has it, whatever its case, and otherwise
    // takes the first. A previous "d:\jobs" finds "D:\Jobs" and is then shown in the list's
    // spelling.
    int current = 0;
    for (int i = 0; i < m_path->count(); ++i) {
        if (m_path->itemText(i).compare(previous, Qt::CaseInsensitive) == 0) {
            current = i;
            break;
        }
    }
    m_path->setCurrentIndex(current);
    m_path->setEditText(m_path->itemText(current));
}

// Starts the search for the typed name and the chosen scope; the rows arrive afterwards through
// AddJob. An id of 0 or -1 adds no condition: season 3, workspace 0 and account 7 give " AND
// SeasonID=3 AND AccountID=7".
void CSqlJobSelectDlg::RefreshJobs()
{
    CStringA chosen;
    const struct {
        QComboBox* list;
        const char* column;
    } filters[] = {{m_season, " SeasonID="}, {m_workspace, " WorkspaceID="}, {m_account, " AccountID="}};
    for (const auto& filter : filters) {
        const int id = CurrentId(filter.list);
        if (id > 0)
            chosen += " AND" + (filter.column + std::to_string(unsigned(id)));
    }
    const CStringA sql = sql::FillHoles(kJobs.Text(), {{"filters", chosen}});

    {
        // Without the blocker, a change of the current entry during the removal would run
        // OnJobChosen, which overwrites the text the user is typing.
        const QSignalBlocker blocker(m_jobs);
        m_jobs->RemoveAllItems();
    }
    std::unique_ptr<sql::PreparedStmt> statement = m_connection->Prepare(sql, 1);
    // The name is bound as a value, so quotes in it cannot break the statement. The added "%" is
    // SQL's wildcard for any ending, and an empty edit gives "%" alone.
    statement->Bind(0, sql::Value(AsCString(m_job->text() + QLatin1Char('%'))));
    m_rows.Start(std::move(statement));
}

void CSqlJobSelectDlg::AddJob(sql::Result& row)
{
    const QString name = TextColumn(row, 0);
    const unsigned jobId = unsigned(IntColumn(row, 1));
    const int index = m_jobs->AddItem(name, m_mode == OpenJob ? 0 : 1, false);
    m_jobs->SetItemData(index, jobId);
    // Keyed by id, so jobs of the same name stay apart. Entries of earlier searches remain, which
    // does no harm, as accept looks up only the id chosen in the current list.
    m_listed[jobId] = qMakePair(AsCString(name), AsCString(TextColumn(row, 2)));
}

void CSqlJobSelectDlg::OnJobsListed()
{
    // A single match is selected for the user. m_choosing makes OnJobChosen return at once, so if
    // "Ba" finds only "Baker", the edit still holds "Ba" and typing can go on.
    if (m_mode == OpenJob && m_jobs->GetCount() == 1) {
        m_choosing = true;
        m_jobs->SetCurSel(0);
        m_choosing = false;
    }
}

void CSqlJobSelectDlg::OnJobTextChanged()
{
    // In the new form the file name follows the job name until the user types one of their own.
    if (m_mode == NewJob && m_auxiliary->isChecked() && !m_filenameEdited)
        m_filename->setText(m_job->text());
    RefreshJobs();
}

void CSqlJobSelectDlg::OnJobChosen()
{
    if (m_choosing)
        return;
    // The chosen name goes into the edit without filtering the list again, so the choice
    // stays current.
    {
        const QSignalBlocker blocker(m_job);
        m_job->setText(m_jobs->GetCurText());
        m_job->setCursorPosition(m_job->text().size());
    }
    // Repeated here because the blocked signal kept OnJobTextChanged from doing it.
    if (m_mode == NewJob && m_auxiliary->isChecked() && !m_filenameEdited)
        m_filename->setText(m_job->text());
    UpdateOk();
}

void CSqlJobSelectDlg::OnScopeChanged()
{
    RefreshJobs();
    if (m_mode != OpenJob) {
        FillOffers();
        FillPaths();
    }
    // FillPaths blocks the Path box's signals, so OK has to be updated here, after the new folder
    // stands.
    UpdateOk();
}

void CSqlJobSelectDlg::OnAuxiliaryClicked()
{
    // Ticking the box makes the file name follow the job name again, even if the user had typed
    // another one before.
    if (m_mode == NewJob && m_auxiliary->isChecked()) {
        m_filename->setText(m_job->text());
        m_filenameEdited = false;
    }
    ShowNoPathsNotice();
    UpdateOk();
}

// A job without an auxiliary file needs no folder: the notice that none is defined stands
// in the Path box only while one is asked for, when OK is refused as it says.
void CSqlJobSelectDlg::ShowNoPathsNotice()
{
    if (m_mode == Properties || m_path->count() != 0)
        return;
    const QString notice = QString::fromLatin1(kNoPaths);
    const QString shown = m_path->currentText();
    // Only an empty edit gets the notice and only the notice is taken away, so a folder the user
    // typed stays in both cases.
    if (m_auxiliary->isChecked() && shown.isEmpty())
        m_path->setEditText(notice);
    else if (!m_auxiliary->isChecked() && shown == notice)
        m_path->setEditText(QString());
}

bool CSqlJobSelectDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_job && event->type() == QEvent::KeyPress) {
        // A key that MovePickList does not use goes on to the edit as usual. One that it does use
        // is swallowed by the true below, so it does not act in the edit as well.
        if (!MovePickList(*m_jobs, static_cast<QKeyEvent*>(event)->key()))
            return QDialog::eventFilter(watched, event);
        if (m_jobs->GetCurSel() >= 0)
            OnJobChosen();
        UpdateOk();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Keeps "no selection" apart from "[none]" in the properties form: the first is -1, the second 0.
// The other forms give 0 for both, and also for a list they do not have.
int CSqlJobSelectDlg::CurrentId(QComboBox* list) const
{
    if (!list)
        return m_mode == Properties ? -1 : 0;
    if (list->currentIndex() < 0)
        return m_mode == Properties ? -1 : 0;
    return list->currentData().toInt();
}

// A new job has no earlier file to compare with, so its entries count as changed. Otherwise name
// and folder are compared exactly, including case.
bool CSqlJobSelectDlg::IsAuxiliaryChanged() const
{
    if (m_mode == NewJob)
        return true;
    return m_filename->text() != m_initialAuxiliaryName || m_path->currentText() != m_initialAuxiliaryFolder;
}

// A missing folder is refused only when the entries have changed and the job had no folder to
// begin with. A new job "Baker" with the notice in the Path box is therefore invalid, while an
// open job with its name and folder untouched passes.
bool CSqlJobSelectDlg::IsAuxiliaryValid() const
{
    if (!m_auxiliary->isChecked())
        return true;
    if (m_filename->text().isEmpty())
        return false;
    // The notice that the scope has no folders is no folder to make the file in.
    QString path = m_path->currentText();
    if (path == QLatin1String(kNoPaths))
        path.clear();
    return !(IsAuxiliaryChanged() && path.isEmpty() && m_initialAuxiliaryFolder.isEmpty());
}

void CSqlJobSelectDlg::UpdateOk()
{
    if (m_mode == OpenJob) {
        // The open form needs an entry selected in the list; typed text alone names no job.
        m_ok->setEnabled(m_jobs->GetCurSel() >= 0);
        return;
    }
    const bool on = m_auxiliary->isChecked();
    m_filename->setEnabled(on);
    m_path->setEnabled(on);
    m_ok->setEnabled(!m_job->text().isEmpty() && IsAuxiliaryValid());
}

// Also reached by a pick in the list, which does not go through the OK button, so the entries are
// checked here once more. Each early return without reject leaves the dialog open for the user to
// correct them.
void CSqlJobSelectDlg::accept()
{
    if (m_mode == OpenJob) {
        unsigned jobId = 0;
        if (!ChosenId(*m_jobs, &jobId)) {
            reject();
            return;
        }
        m_choice.jobId = jobId;
        // Name and key come from the listed row and not from the edit, which may hold just the
        // beginning of the name.
        m_choice.name = m_listed.value(jobId).first;
        m_choice.key = m_listed.value(jobId).second;
        m_choice.season = CurrentId(m_season);
        m_choice.workspace = CurrentId(m_workspace);
        m_choice.account = CurrentId(m_account);
        sql::ConnectionSettings& settings = sql::GetConnectionSettings();
        // The next open form starts with this scope; Open reads it back.
        settings.lastOpenSeason = m_choice.season;
        settings.lastOpenWorkspace = m_choice.workspace;
        settings.lastOpenAccount = m_choice.account;
        QDialog::accept();
        return;
    }

    if (!IsAuxiliaryValid())
        return;
    // Names need not be unique, so the user may go on after the question. Any answer but Yes
    // returns to the dialog.
    if (m_mode == NewJob) {
        const std::unique_ptr<sql::PreparedStmt> count = sql::Prepare(*m_connection, kCountJobsNamed);
        count->Bind(0, sql::Value(AsCString(m_job->text())));
        const std::unique_ptr<sql::Result> result = count->Execute();
        if (sql::Result::GetSingleValue(result.get()).ToInt() != 0 &&
            AfxMessageBox(QString::fromLatin1(kNameInUse), MB_YESNO) != IDYES)
            return;
    }
    // An unchanged file is the job's own and is expected to exist, so the question is left out for
    // it. Folder "D:\Jobs" and name "Baker" are tested as "D:\Jobs\Baker" with the auxiliary
    // extension.
    if (m_auxiliary->isChecked() && IsAuxiliaryChanged()) {
        const QString file = AddTrailingBackslash(m_path->currentText()) + m_filename->text() +
                             AsQString(GetAuxiliaryExtension());
        if (QFileInfo::exists(file) && AfxMessageBox(QString::fromLatin1(kAuxiliaryInUse), MB_YESNO) != IDYES)
            return;
    }
    m_choice.name = AsCString(m_job->text());
    m_choice.key.clear();
    m_choice.season = CurrentId(m_season);
    m_choice.workspace = CurrentId(m_workspace);
    m_choice.account = CurrentId(m_account);
    m_choice.subSample = CurrentId(m_subSample);
    m_choice.offer = (m_flags & NoOffer) ? 0 : CurrentId(m_offer);
    m_choice.auxiliary = m_auxiliary->isChecked();
    m_choice.auxiliaryName = AsCString(m_filename->text());
    m_choice.auxiliaryFolder = AsCString(m_path->currentText());
    QDialog::accept();
}

// The choosers

SqlJobDialogRunner SetSqlJobDialogRunner(SqlJobDialogRunner runner)
{
    return DialogRunner<CSqlJobSelectDlg>::Install(std::move(runner));
}

int RunSqlJobDialog(CSqlJobSelectDlg& dialog)
{
    return DialogRunner<CSqlJobSelectDlg>::Run(dialog);
}

// Repeats until a job is accepted or the user gives up. Each round connects and builds a new
// dialog, since the lists of the old one belong to the server just left. On false, path and
// parameters are as the caller gave them.
bool ChooseSqlJob(QWidget* parent, const QString& title, bool isNew, CStringW& path, NewJobParameters* parameters,
                  const std::function<bool()>& leaveServer)
{
    bool noOffer = false;
    if (parameters) {
        for (const auto& entry : *parameters) {
            // An input among the parameters, found whatever its case. It is converted to a
            // boolean, so a number serves as well.
            if (AsQString(entry.first).compare(QLatin1String("NoOffer"), Qt::CaseInsensitive) == 0) {
                VARIANT converted;
                CHECK_HR(VariantChangeType(&converted, &entry.second, 0, VT_BOOL));
                noOffer = converted.boolVal != VARIANT_FALSE;
            }
        }
    }
    CSqlJobChoice choice;
    for (;;) {
        if (!sql::ConnectSqlServer(parent))
            return false;
        CSqlJobSelectDlg dialog(parent, title, AsQString(path), sql::GetMySqlServer(),
                                isNew ? CSqlJobSelectDlg::NewJob : CSqlJobSelectDlg::OpenJob,
                                noOffer ? CSqlJobSelectDlg::NoOffer : 0, 0, 0, 0, 0, 0, QString(), QString());
        // The button appears only with a leaveServer, and the call below relies on that: calling
        // an empty std::function throws.
        if (leaveServer)
            dialog.OfferOtherServer();
        const int result = RunSqlJobDialog(dialog);
        if (result == QDialog::Accepted) {
            choice = dialog.Choice();
            break;
        }
        if (result != CSqlJobSelectDlg::ServerChosen)
            return false;
        // Nothing may stay open on the connection that goes to another server.
        if (!leaveServer())
            return false;
        sql::GetMySqlServer()->Close();
    }
    if (!isNew) {
        // The key goes into the path because the name alone may fit several jobs.
        path = MakeSqlJobPath(choice.name, choice.key);
        return true;
    }
    path = MakeSqlJobPath(choice.name, CStringW());
    if (parameters) {
        const std::pair<const char16_t*, int> ids[] = {{u"Season", choice.season},
                                                       {u"Workspace", choice.workspace},
                                                       {u"Account", choice.account},
                                                       {u"SubSample", choice.subSample},
                                                       {u"Offer", choice.offer}};
        for (const auto& id : ids) {
            // Choices without an id are not stored: season 3 and offer 0 set "Season" and leave
            // "Offer" as it was. The two auxiliary entries below are written in either case, as
            // empty texts when the box is not ticked.
            if (id.second > 0)
                (*parameters)[id.first] = VariantFromI4(id.second);
        }
        (*parameters)[u"AuxiliaryName"] = VariantFromQString(choice.auxiliary ? AsQString(choice.auxiliaryName) : QString());
        (*parameters)[u"AuxiliaryPath"] = VariantFromQString(choice.auxiliary ? AsQString(choice.auxiliaryFolder) : QString());
    }
    return true;
}

// Uses the open form for a single round, without the way to another server. Accepting here also
// stores the chosen scope as the one last opened.
bool ChooseSqlJobToMerge(QWidget* parent, const QString& title, CStringW& path, std::function<void(QWidget*)> setup)
{
    if (!sql::ConnectSqlServer(parent))
        return false;
    CSqlJobSelectDlg dialog(parent, title, AsQString(path), sql::GetMySqlServer(), CSqlJobSelectDlg::OpenJob, 0, 0, 0, 0, 0,
                            0, QString(), QString());
    // Has to follow the constructor, which hides the button and its text.
    dialog.SetSetupAction(std::move(setup), QStringLiteral("Press to set merge parameters"));
    if (RunSqlJobDialog(dialog) != QDialog::Accepted)
        return false;
    path = MakeSqlJobPath(dialog.Choice().name, dialog.Choice().key);
    return true;
}
