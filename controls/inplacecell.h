#pragma once

// What every in-place editor of the grid keeps of its cell and of how the edit ended, and how it
// hands its result over: once, then it hides and deletes itself (the grid never deletes an
// editor).

#include "controls/griditem.h"

#include <functional>

class QEvent;
class QKeyEvent;
class QWidget;

class CInPlaceCell {
public:
    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }
    int GetControlId() const { return m_id; }
    // The key that ended the edit; 0 until one did, or when the focus simply moved away.
    int GetEndKey() const { return m_endKey; }

protected:
    CInPlaceCell(int id, int row, int column) : m_id(id), m_row(row), m_column(column) {}

    void SetEndKey(int key) { m_endKey = key; }
    bool ResultSent() const { return m_sent; }
    // Fills in the cell and the end key and hands the result to `emitResult`, the first time
    // only. The grid may open the next editor from its handler; this one then only goes away.
    void Finish(QWidget* editor, GridItem result, const std::function<void(const GridItem&)>& emitResult);

private:
    int m_id;
    int m_row;
    int m_column;
    int m_endKey = kEndKeyNone;
    bool m_sent = false;
};

// The end key an editor reports for a key that can end an edit (arrows, pages, Tab and
// Shift+Tab, Return and Enter; Ctrl+Return its own), kEndKeyNone for any other key.
int EndKeyOf(int key, bool ctrl);

// Tab and Shift+Tab end an edit instead of moving the focus along the window: the key event when
// `event` is one of them, else null.
QKeyEvent* InPlaceTabPress(QEvent* event);
