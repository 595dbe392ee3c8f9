#pragma once

// Rows written many at a time: a one-row INSERT statement run for a slice of rows at once,
// so that a thousand rows cost a few round trips to the server instead of a thousand.
//
// The statement is written for one row, as any other (and prepared so by the statements
// test). Its row is the parenthesised group after VALUES, repeated with commas; or, for
// an INSERT ... SELECT, the SELECT to the end, repeated with UNION ALL:
//
//     INSERT INTO OrderComponents (OrderItemID,ProductID) VALUES (?,?)
//     INSERT INTO OrderComponentImages (OrderComponentID,ImageID) SELECT ?,ImageID FROM ...
//
// Values are always bound. A slice is sent when it is full and by Flush; the statements of
// the slice sizes come from the store's statement cache.
//
// The ids the server gave the rows are counted from the first only where the server gives
// one statement's rows consecutive ids (InnoDB's lock modes 0 and 1, a plain INSERT);
// otherwise they are read back: on a cluster the ids step by the node count, and other
// sessions take ids in between. The caller names a select that answers (new id, key) for
// ids from the slice's first (its one placeholder before the hole {ids}) and the keys of
// the slice, the key being one of each row's values; rows that share a key take the ids of
// that key in ascending order, in the order they were added (a statement gives its rows
// rising ids).

#include "platform/noncopyable.h"
#include "sql/statement.h"

#include <cstddef>
#include <vector>

namespace sql {

class StatementCache;

class RowBatch : private NonCopyable {
public:
    // Rows of one statement at most; also held under the server's 65,535 placeholders.
    static constexpr std::size_t kRowsPerStatement = 500;

    RowBatch(StatementCache& statements, const Statement& oneRow, std::size_t rowsPerStatement = kRowsPerStatement);
    ~RowBatch();

    // The ids of the rows are read back with select ("SELECT id,key FROM t WHERE id>=? AND
    // key IN ({ids})"), keyed by the row's value at keyIndex.
    void ReadIdsBy(const Statement& select, std::size_t keyIndex);

    // How the server gives the rows of one plain INSERT their ids: the step between them
    // where they are consecutive, 0 where they must be read back. A question to the server,
    // which a batch asks at its first slice read back unless it was told the answer: a
    // caller writing many batches on one connection asks once and tells each.
    static int ServerIdStep(StatementCache& statements);
    void UseServerIdStep(int step) { m_serverIdStep = step; }

    // One row's values, in the one-row statement's placeholder order. Raises
    // std::invalid_argument when their number differs.
    void Add(Params values);
    // Sends the rows not sent yet.
    void Flush();

    // Rows added so far, and the id of each (as decimal text; empty until its slice is
    // sent, or when the read-back did not find it).
    std::size_t GetCount() const { return m_ids.size(); }
    const CStringW& GetId(std::size_t row) const { return m_ids[row]; }

    // The parts of a one-row text: head, row, tail and the separator of further rows.
    struct Shape {
        CStringA head;
        CStringA row;
        CStringA tail;
        const char* separator = ",";
    };
    // Raises std::invalid_argument for a text with neither form.
    static Shape ShapeOf(const CStringA& oneRow);

private:
    void Send();
    // The step between the ids the server gives the rows of one statement when it gives
    // them consecutively, so that they need not be read back; 0 when they must be.
    int ConsecutiveIdStep() const;
    // The statement text of a slice of the rows.
    CStringA TextOf(std::size_t rows) const;

    StatementCache& m_statements;
    Shape m_shape;
    int m_rowParams;
    std::size_t m_rowsPerStatement;
    const char* m_readBack = nullptr;
    std::size_t m_keyIndex = 0;
    int m_idStep = -1; // ConsecutiveIdStep, asked at the first slice read back
    int m_serverIdStep = -1; // ServerIdStep as the caller told it; -1: not told
    CStringA m_fullText; // the text of a full slice, once one was sent
    Params m_pending;    // the values of the rows not sent yet, row after row
    std::size_t m_firstPending = 0; // the row number of m_pending[0]
    std::vector<CStringW> m_ids;
};

} // namespace sql
