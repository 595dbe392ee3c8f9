#pragma once

// The dialogs of the workspaces: "Workspaces" edits the list and whether File New asks for
// one, "Select Workspace" picks one by code, and "Template Paths" edits a workspace's
// template folders. Each works on copies; only the workspaces dialog's OK replaces the list.
// Controls carry their ids as object names.

#include "document/core/workspaces.h"

#include <QDialog>

#include <vector>

class CGridCtrl;
class CTextListEditor;
class QCheckBox;
class QLineEdit;
class QPushButton;
struct GridNotify;

// "Code|Description" over a list of workspaces, one row each below the heading row.
class CWorkspacesTable : public QWidget {
public:
    CWorkspacesTable(bool editable, QWidget* parent);
    CGridCtrl* Grid() const { return m_grid; }
    void AddRow(const CWorkspace& workspace);
    // The workspace row with the focus (1 and on); -1 when none.
    int FocusRow() const;
    void FocusOn(int row, int column);

private:
    CGridCtrl* m_grid = nullptr;
};

class CWorkspaceSelectDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { IdCode = 3534, IdGrid = 3517, IdNoWorkspace = 3264, IdOk = 1, IdCancel = 2 };

    // `code` comes in as the proposed code and goes out as the chosen one (empty: none).
    CWorkspaceSelectDlg(const CWorkspaces& workspaces, QString& code, QWidget* parent = nullptr);

    QLineEdit* CodeEdit() const { return m_code; }
    CGridCtrl* Grid() const { return m_table->Grid(); }

public slots:
    void accept() override;

private:
    void OnCodeEdited();
    void OnGridNotify(const GridNotify& notify);
    void UpdateOk();

    const CWorkspaces& m_workspaces;
    QString& m_result;
    QLineEdit* m_code = nullptr;
    CWorkspacesTable* m_table = nullptr;
    QPushButton* m_ok = nullptr;
};

class CTemplatePathsDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { IdGrid = 3528, IdNew = 3529, IdRemove = 3530, IdBrowse = 3531, IdUp = 3532, IdDown = 3533 };

    // The TAB-joined folders; on OK they are replaced by the rows joined by TAB.
    CTemplatePathsDlg(QString& templates, QWidget* parent = nullptr);

    CTextListEditor* Editor() const { return m_editor; }

    void accept() override;

private:
    QString& m_templates;
    CTextListEditor* m_editor = nullptr;
};

class CWorkspacesDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IdEnabled = 3516,
        IdGrid = 3517,
        IdUp = 3518,
        IdDown = 3519,
        IdNew = 3520,
        IdRemove = 3521,
        IdDefaultAspectRatios = 3522,
        IdSetAspectRatios = 3523,
        IdDefaultDetailFields = 3524,
        IdSetDetailFields = 3525,
        IdDefaultTemplates = 3526,
        IdSetTemplates = 3527,
        IdOk = 1,
        IdCancel = 2,
    };

    CWorkspacesDlg(CWorkspaces& workspaces, QWidget* parent = nullptr);

    CGridCtrl* Grid() const { return m_table->Grid(); }
    QWidget* Control(int id) const;
    // The rows' workspaces as edited so far.
    const std::vector<CWorkspace>& Rows() const { return m_rows; }

    void OnNew();
    void OnRemove();
    void OnMove(int by);

public slots:
    void accept() override;

private:
    void OnGridNotify(const GridNotify& notify);
    void OnDefaultClicked(int flag, bool checked);
    void OnSet(int flag);
    void UpdateControls();
    CWorkspace* FocusWorkspace();

    CWorkspaces& m_workspaces;
    std::vector<CWorkspace> m_rows; // row n + 1 holds m_rows[n]
    CWorkspacesTable* m_table = nullptr;
    QCheckBox* m_enabled = nullptr;
};
