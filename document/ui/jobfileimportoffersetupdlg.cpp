/*
 * Offers three lists, each filled by its own query, from which the user picks where a new offer
 * goes. A list entry carries its row's identifier, and a map per list leads from the identifier to
 * the key. The remembered keys select the first choices, and accepting turns the current entries
 * back into keys and stores them in the shared settings. An empty key stands for the "*" entry.
 */
#include "document/ui/jobfileimportoffersetupdlg.h"

#include "controls/namedcontrol.h"
#include "document/merge/mergesettings.h"
#include "controls/okcancel.h"
#include "foundation/collation.h"
#include "foundation/myexception.h"
#include "sql/sql.h"
#include "sql/statement.h"
#include "sql/value.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/ui/jobfileimportoffersetupdlg.statements.def"
#undef STATEMENT

constexpr const char* kAny = "*";

sql::Value Column(sql::Result& row, unsigned column)
{
    sql::Value value;
    row.GetColumn(column, value);
    return value;
}

// Where a sorted list takes a new text: after every entry that does not sort behind it, so
// equal texts keep the order of the rows.
int SortedPosition(const QComboBox& list, const QString& text)
{
    // The search runs from the end: with A, C, C in the list, B passes both C entries and goes to
    // position 1, while another C stops at once and goes to position 3.
    int position = list.count();
    while (position > 0 && CollateNoCase(list.itemText(position - 1), text) > 0)
        --position;
    return position;
}

// The key of the list's chosen entry; empty for none, and for "*", which has no key.
QString ChosenKey(const QComboBox& list, const QMap<int, QString>& keys)
{
    // A list that was never filled has no current entry and so gives an empty key.
    if (list.currentIndex() < 0)
        return QString();
    // The "*" entry carries 0, for which the map gives an empty string as long as no row uses 0 as
    // its identifier.
    return keys.value(list.currentData().toInt());
}

} // namespace

CImportWKZOfferSetupDlg::CImportWKZOfferSetupDlg(std::shared_ptr<sql::Server> connection, QWidget* parent)
    : QDialog(parent), m_connection(std::move(connection))
{
    // Taken over before the lists are filled, since they decide the selection. They also remain
    // the dialog's answer when it is cancelled.
    const FileMergeSettings& settings = GetFileMergeSettings();
    m_seasonKey = settings.importOfferSeason;
    m_workspaceKey = settings.importOfferWorkspace;
    m_accountKey = settings.importOfferAccount;

    setWindowTitle(QStringLiteral("Import offer setup"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Create new offer in the following:"), this));
    auto* rows = new QFormLayout;
    layout->addLayout(rows);
    const auto addList = [this, rows](const char* label, int id) {
        auto* list = Named(new QComboBox(this), id);
        list->setMinimumContentsLength(24);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        rows->addRow(QString::fromLatin1(label), list);
        return list;
    };
    m_season = addList("&Season", IdSeason);
    m_workspace = addList("&Workspace", IdWorkspace);
    m_account = addList("&Account", IdAccount);

    auto* buttons = MakeOkCancel(this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);

    // A failed query stops the filling; the user sees why, and the lists filled so far stay.
    RunCommand([this] {
        FillList(m_season, kSeasons.Text(), m_seasons, m_seasonKey);
        FillList(m_workspace, kWorkspaces.Text(), m_workspaces, m_workspaceKey);
        FillList(m_account, kAccounts.Text(), m_accounts, m_accountKey);
    });
}

CImportWKZOfferSetupDlg::~CImportWKZOfferSetupDlg() = default;

void CImportWKZOfferSetupDlg::FillList(QComboBox* list, const char* sql, QMap<int, QString>& keys,
                                       const QString& remembered)
{
    const std::unique_ptr<sql::Result> rows = m_connection->Query(sql);
    // Later rows move earlier ones in the sorted list, so the choice is kept by identifier.
    bool chosen = false;
    int choice = 0;
    while (rows->Next()) {
        const int id = Column(*rows, 0).ToInt();
        const QString key = Column(*rows, 1).ToQString();
        const QString description = Column(*rows, 2).ToQString();
        list->insertItem(SortedPosition(*list, description), description, id);
        keys.insert(id, key);
        // A remembered key wins wherever its row comes, while a row flagged in column 3 counts
        // only as long as nothing is chosen. If row 5 is flagged and row 8 has the remembered key,
        // the choice goes from 5 to 8; in the opposite order it stays 8.
        if ((!remembered.isEmpty() && key == remembered) || (!chosen && Column(*rows, 3).ToInt() != 0)) {
            chosen = true;
            choice = id;
        }
    }
    // Added after the rows, so that it stays on top and takes no part in the sorting.
    list->insertItem(0, QString::fromLatin1(kAny), 0);
    list->setCurrentIndex(chosen ? list->findData(choice) : 0);
    // A list holding nothing but "*" offers no choice and is disabled.
    list->setEnabled(list->count() > 1);
}

void CImportWKZOfferSetupDlg::accept()
{
    m_seasonKey = ChosenKey(*m_season, m_seasons);
    m_workspaceKey = ChosenKey(*m_workspace, m_workspaces);
    m_accountKey = ChosenKey(*m_account, m_accounts);
    FileMergeSettings& settings = GetFileMergeSettings();
    settings.importOfferSeason = m_seasonKey;
    settings.importOfferWorkspace = m_workspaceKey;
    settings.importOfferAccount = m_accountKey;
    QDialog::accept();
}
