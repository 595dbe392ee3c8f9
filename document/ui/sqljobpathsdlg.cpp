/*
 * Edits one scope's folder lists, one tab per kind. The constructor builds an editor per caption
 * and then calls Load, which reads the scope's rows once and deals them out by kind. OK goes
 * through accept to Save, which deletes the scope's rows and inserts the editors' current texts.
 * The kind number ties it together: it is the tab position, the index into m_editors and the value
 * bound for each row.
 */
#include "document/ui/sqljobpathsdlg.h"

#include "controls/dialogunits.h"
#include "controls/okcancel.h"
#include "document/ui/textlisteditor.h"
#include "foundation/myexception.h"
#include "sql/connection.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/transaction.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/ui/sqljobpathsdlg.statements.def"
#undef STATEMENT

const QString kTitle = QStringLiteral("Job Folders");
const QString kHint = QStringLiteral("Use @+ to substitute job name, @<field> for a file field");

// The order must follow Kind, because a caption's position becomes the editor's index and so the
// kind that Save stores.
const char* const kTabCaptions[] = {"Auxiliary Files", "Image Files", "Graphic Files", "Template Files",
                                    "Background Files"};

// All five editors share these ids, so a control has to be looked up through its own editor, not
// through the dialog.
constexpr int kGrid = 4030;
constexpr int kUp = 4031;
constexpr int kDown = 4032;
constexpr int kNew = 4033;
constexpr int kRemove = 4034;
constexpr int kBrowse = 4035;

// Fills three consecutive parameters starting at first. The insert passes 3 and so fills 3, 4 and
// 5, after its kind, folder and sequence.
void BindScope(sql::PreparedStmt& statement, int first, int season, int workspace, int account)
{
    statement.Bind(first, sql::IdOrNull(season));
    statement.Bind(first + 1, sql::IdOrNull(workspace));
    statement.Bind(first + 2, sql::IdOrNull(account));
}

} // namespace

CSqlJobPathsDlg::CSqlJobPathsDlg(std::shared_ptr<sql::Server> connection, int season, int workspace, int account,
                                 QWidget* parent)
    : QDialog(parent), m_connection(std::move(connection)), m_season(season), m_workspace(workspace),
      m_account(account)
{
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setUsesScrollButtons(false);
    for (const char* caption : kTabCaptions) {
        auto* editor = new CTextListEditor({kGrid, kUp, kDown, kNew, kRemove, kBrowse});
        m_tabs->addTab(editor, tr(caption));
        m_editors.push_back(editor);
    }
    layout->addWidget(m_tabs, 1);
    layout->addWidget(new QLabel(kHint, this));
    layout->addWidget(MakeOkCancel(this));
    resize(DialogUnitsToPixelsX(280), DialogUnitsToPixelsY(160));
    Load();
}

void CSqlJobPathsDlg::Load()
{
    std::vector<QStringList> lists(KindCount);
    const std::unique_ptr<sql::PreparedStmt> statement = sql::Prepare(*m_connection, kScopePaths);
    BindScope(*statement, 0, m_season, m_workspace, m_account);
    const std::unique_ptr<sql::Result> rows = statement->Execute();
    while (rows->Next()) {
        const int kind = sql::ReadInt(*rows, 0);
        // A kind outside 0 to 4 has no tab and would index past the end of lists.
        if (kind >= 0 && kind < KindCount)
            lists[std::size_t(kind)] << sql::ReadQString(*rows, 1);
    }
    for (int kind = 0; kind < KindCount; ++kind)
        m_editors[std::size_t(kind)]->SetTexts(lists[std::size_t(kind)]);
}

// Empty rows are left out: a folder row must name a folder.
void CSqlJobPathsDlg::Save()
{
    sql::InTransaction(*m_connection, [&] {
        const std::unique_ptr<sql::PreparedStmt> remove = sql::Prepare(*m_connection, kDeleteScopePaths);
        BindScope(*remove, 0, m_season, m_workspace, m_account);
        remove->Execute();
        const std::unique_ptr<sql::PreparedStmt> insert = sql::Prepare(*m_connection, kInsertPath);
        for (int kind = 0; kind < KindCount; ++kind) {
            // Numbering restarts for each kind and advances only for rows that are kept: "a", "",
            // "b" are stored as 0 and 1.
            int sequence = 0;
            for (const QString& text : m_editors[std::size_t(kind)]->Texts()) {
                const QString folder = text.trimmed();
                if (folder.isEmpty())
                    continue;
                insert->Bind(0, sql::Value(std::int32_t(kind)));
                insert->Bind(1, sql::Value(folder));
                insert->Bind(2, sql::Value(std::int32_t(sequence++)));
                BindScope(*insert, 3, m_season, m_workspace, m_account);
                insert->Execute();
            }
        }
    });
}

void CSqlJobPathsDlg::accept()
{
    // The dialog closes only once Save has gone through; otherwise the user's lists stay on screen
    // for another try.
    if (RunCommand([&] { Save(); }))
        QDialog::accept();
}

bool EditSqlJobPaths(QWidget* parent, std::shared_ptr<sql::Server> connection, int season, int workspace,
                     int account)
{
    bool accepted = false;
    // The constructor already queries the database, so it runs inside RunCommand too. If it
    // throws, accepted is still false.
    RunCommand([&] {
        CSqlJobPathsDlg dialog(std::move(connection), season, workspace, account, parent);
        accepted = dialog.exec() == QDialog::Accepted;
    });
    return accepted;
}
