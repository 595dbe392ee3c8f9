#pragma once

// The dialogs that search the whole job database while the user types: an image by the
// start of its name, a subject by the start of its last name, its ID or its key. Matches of
// the active jobs are added to a pick list one row per turn of the event loop; each new
// keystroke replaces the rows still pending. The typed text is bound as the start of a
// LIKE pattern, its "%", "_" and "\" taken literally.

#include "document/ui/pendingrows.h"
#include "foundation/dialogrunner.h"
#include "platform/wintypes.h"

#include <QDialog>

#include <functional>
#include <memory>

class CPickList;
class QLineEdit;
class QPushButton;

namespace sql {
class Server;
} // namespace sql

// The typed text as the literal start of a LIKE pattern (escape character "\"): "\", "%"
// and "_" escaped, "%" appended.
CStringW MakeLikePrefix(const CStringW& text);

// What both dialogs share: the pending rows, the pick list and OK.
class CSqlFindDlg : public QDialog {
    Q_OBJECT

public:
    ~CSqlFindDlg() override;

    // The id of the chosen image or subject after OK; 0 before.
    int GetResult() const { return m_result; }
    CPickList* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    bool IsFilling() const { return m_rows.IsFilling(); }

public slots:
    void accept() override;

protected:
    CSqlFindDlg(QWidget* parent, std::shared_ptr<sql::Server> connection);

    // A new search for the typed text, bound as the start of a LIKE pattern to the first
    // parameter of the statement prepared; none for no text.
    void SearchTyped(const QString& typed, const std::function<std::unique_ptr<sql::PreparedStmt>()>& prepare);
    // The text and value of the list entry of the current row of the pending result.
    virtual std::pair<QString, int> EntryOf(sql::Result& row) = 0;
    void UpdateOk();
    // Up, Down, Page Up and Page Down in the edits move through the list.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void WatchKeys(QLineEdit* edit);
    void SetLineHeight();

    std::shared_ptr<sql::Server> m_connection;
    CPickList* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    CPendingRows m_rows;

private:
    int m_result = 0;
};

class CSqlFindImageDlg : public CSqlFindDlg {
    Q_OBJECT

public:
    CSqlFindImageDlg(QWidget* parent, std::shared_ptr<sql::Server> connection);

    QLineEdit* NameEdit() const { return m_name; }

protected:
    std::pair<QString, int> EntryOf(sql::Result& row) override;

private:
    void OnNameChanged();

    QLineEdit* m_name = nullptr;
};

class CSqlFindItemDlg : public CSqlFindDlg {
    Q_OBJECT

public:
    CSqlFindItemDlg(QWidget* parent, std::shared_ptr<sql::Server> connection);

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* IdEdit() const { return m_id; }
    QLineEdit* KeyEdit() const { return m_key; }
    // The subject detail columns of the ID, last-name and first-name fields; empty when the
    // database has no such field.
    const CStringW& IdColumn() const { return m_idColumn; }
    const CStringW& LastNameColumn() const { return m_lastNameColumn; }
    const CStringW& FirstNameColumn() const { return m_firstNameColumn; }

protected:
    std::pair<QString, int> EntryOf(sql::Result& row) override;

private:
    enum Kind { ByName = 1, ById = 2, ByKey = 3 };
    void ReadFieldColumns();
    void Search(Kind kind, QLineEdit* changed);
    CStringA Placeholders(const char* text) const;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_id = nullptr;
    QLineEdit* m_key = nullptr;
    CStringW m_idColumn;
    CStringW m_lastNameColumn;
    CStringW m_firstNameColumn;
    bool m_clearing = false;
};

// How the lookups run the dialogs: modally in the program; tests install a runner that
// drives them. Answers the previous runner.
using SqlFindDialogRunner = DialogRunner<CSqlFindDlg>::Runner;
SqlFindDialogRunner SetSqlFindDialogRunner(SqlFindDialogRunner runner);
int RunSqlFindDialog(CSqlFindDlg& dialog);
