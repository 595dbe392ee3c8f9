#pragma once

// "Job Folders": the folders that the jobs of one scope (season, workspace and account)
// find their files in, kept as the `Paths` rows of that scope in the job database. One tab
// a kind: the folders offered for a new job's auxiliary file, and the folders searched for
// image, graphic, template and background files. OK replaces the scope's rows in one
// transaction; Cancel changes nothing. Controls carry their ids as object names.

#include <QDialog>

#include <memory>
#include <vector>

class CTextListEditor;
class QTabWidget;

namespace sql {
class Server;
} // namespace sql

class CSqlJobPathsDlg : public QDialog {
    Q_OBJECT

public:
    // The kinds of folder by the rows' `Type`.
    enum Kind : int { AuxiliaryFolders = 0, ImageFolders, GraphicFolders, TemplateFolders, BackgroundFolders,
                      KindCount };

    // A scope id of 0 stands for none of its kind.
    CSqlJobPathsDlg(std::shared_ptr<sql::Server> connection, int season, int workspace, int account,
                    QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_tabs; }
    CTextListEditor* Editor(int kind) const { return m_editors[std::size_t(kind)]; }

    void accept() override;

private:
    void Load();
    void Save();

    std::shared_ptr<sql::Server> m_connection;
    int m_season;
    int m_workspace;
    int m_account;
    QTabWidget* m_tabs = nullptr;
    std::vector<CTextListEditor*> m_editors;
};

// Runs the dialog; a database failure is reported and leaves it open. False after Cancel.
bool EditSqlJobPaths(QWidget* parent, std::shared_ptr<sql::Server> connection, int season, int workspace,
                     int account);
