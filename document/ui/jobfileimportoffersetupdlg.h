#pragma once

// "Import offer setup": the season, workspace and account in which the import of a job file
// creates the file's offer. OK stores the three keys in the remembered "File Merge" settings;
// Cancel changes nothing.

#include <QDialog>
#include <QMap>
#include <QString>

#include <memory>

class QComboBox;

namespace sql {
class Server;
} // namespace sql

class CImportWKZOfferSetupDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    static constexpr int IdSeason = 4002;
    static constexpr int IdWorkspace = 4003;
    static constexpr int IdAccount = 4004;

    // The lists are filled from the connection at once; a query that fails is reported and
    // leaves the lists as far as they were filled.
    CImportWKZOfferSetupDlg(std::shared_ptr<sql::Server> connection, QWidget* parent = nullptr);
    ~CImportWKZOfferSetupDlg() override;

    QString SeasonKey() const { return m_seasonKey; }
    QString WorkspaceKey() const { return m_workspaceKey; }
    QString AccountKey() const { return m_accountKey; }

public slots:
    void accept() override;

private:
    void FillList(QComboBox* list, const char* sql, QMap<int, QString>& keys, const QString& remembered);

    QComboBox* m_season;
    QComboBox* m_workspace;
    QComboBox* m_account;
    QString m_seasonKey;
    QString m_workspaceKey;
    QString m_accountKey;
    std::shared_ptr<sql::Server> m_connection;
    // Row identifier to key, per list.
    QMap<int, QString> m_seasons;
    QMap<int, QString> m_workspaces;
    QMap<int, QString> m_accounts;
};
