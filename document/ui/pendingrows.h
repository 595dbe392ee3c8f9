#pragma once

// The rows of a search handed out one per turn of the event loop, so that a long result
// fills a list while the user goes on typing; starting again drops the rows still pending.

#include <QObject>

#include <functional>
#include <memory>

namespace sql {
class PreparedStmt;
class Result;
} // namespace sql

class CPendingRows {
public:
    // `row` takes each row, `done` runs after the last; both on the owner's thread, and
    // `step` after each of them.
    CPendingRows(QObject* owner, std::function<void(sql::Result& row)> row, std::function<void()> done,
                 std::function<void()> step);
    ~CPendingRows();
    CPendingRows(const CPendingRows&) = delete;
    CPendingRows& operator=(const CPendingRows&) = delete;

    // Runs the statement with its parameters bound; its rows become the pending ones.
    void Start(std::unique_ptr<sql::PreparedStmt> statement);
    void Drop();
    bool IsFilling() const { return m_pending != nullptr; }

private:
    void Next();

    QObject* m_owner;
    std::function<void(sql::Result&)> m_row;
    std::function<void()> m_done;
    std::function<void()> m_step;
    std::unique_ptr<sql::PreparedStmt> m_statement;
    std::unique_ptr<sql::Result> m_pending;
};

class CPickList;

// Up, Down, Page Up and Page Down move through the list; false for any other key.
bool MovePickList(CPickList& list, int key);
// The id the chosen entry carries; false when none is chosen. An entry whose data is no
// such number raises DISP_E_TYPEMISMATCH.
bool ChosenId(const CPickList& list, int* id);
bool ChosenId(const CPickList& list, unsigned* id);
