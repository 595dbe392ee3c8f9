#pragma once

// The result of a find on an Orders grid: the rows found in row order and the one shown,
// which is selected and scrolled into view; the steps move to the next or previous row.

#include <vector>

class CGridCtrl;

class CGridFindResult {
public:
    // Shows the rows (each once, in row order) with the first selected alone; true when any.
    bool Show(CGridCtrl& grid, std::vector<int> rows);
    void Clear();
    const std::vector<int>& Rows() const { return m_rows; }
    // The position of the row shown in the result; -1 when the result is empty.
    int Position() const { return m_position; }
    // step: +1 the next row of the result, -1 the previous one.
    bool CanStep(int step) const;
    void Step(CGridCtrl& grid, int step);

private:
    void ShowRow(CGridCtrl& grid, int position);

    std::vector<int> m_rows;
    int m_position = -1;
};
