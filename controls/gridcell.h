#pragma once

// One cell of the grid control, the cell and range addresses, and the conversions between a
// cell's text and its value by value type.
//
// Values are QVariants: integers are int, reals double, texts QString, check and expand
// boxes bool, dates QDateTime (UTC, so that midnight always exists) and currency amounts
// COleCurrency.

#include "controls/griditem.h"
#include "platform/olecurrency.h"

#include <QString>
#include <QVariant>

#include <cstdint>

class COleDateTime;

// A carriage return is kept in a cell's text as this sign.
constexpr QChar kGridPilcrow{0x00B6};

struct GridCellId {
    int row = -1;
    int column = -1;

    bool IsValid() const { return row >= 0 && column >= 0; }
    friend bool operator==(GridCellId a, GridCellId b) { return a.row == b.row && a.column == b.column; }
    friend bool operator!=(GridCellId a, GridCellId b) { return !(a == b); }
};

struct GridCellRange {
    int minRow = -1;
    int minColumn = -1;
    int maxRow = -1;
    int maxColumn = -1;

    bool IsValid() const { return minRow >= 0 && minColumn >= 0 && maxRow >= minRow && maxColumn >= minColumn; }
    bool Contains(int row, int column) const
    {
        return IsValid() && row >= minRow && row <= maxRow && column >= minColumn && column <= maxColumn;
    }
    GridCellId TopLeft() const { return {minRow, minColumn}; }
    friend bool operator==(const GridCellRange& a, const GridCellRange& b)
    {
        return a.minRow == b.minRow && a.minColumn == b.minColumn && a.maxRow == b.maxRow && a.maxColumn == b.maxColumn;
    }
    friend bool operator!=(const GridCellRange& a, const GridCellRange& b) { return !(a == b); }
};

class CGridCell : public GridCellFields {
public:
    virtual ~CGridCell() = default;

    // Copies the fields the item's mask names (carriage returns of the text become pilcrows).
    void Apply(const GridItem& item);
    // Fills the fields the item's mask names.
    void Fill(GridItem& item, bool restoreLineBreaks) const;
};

// Carriage returns to pilcrows and back.
QString GridStoredText(const QString& text);
QString GridShownText(const QString& stored);

// The text of a real number with the given decimals: the user's decimal mark, written even
// for 0 decimals ("12."); "0" before it for values below 1.
QString GridRealText(double value, int decimals);

// The value a cell of the type takes from a text; an empty QVariant when the type takes none
// or the text does not convert. `changes` is false for the types whose value the text leaves
// alone.
QVariant GridValueFromText(int type, const QString& text, bool* changes = nullptr);
// Whether a cell of the type refuses the text rather than lose its value to it: a date cell
// takes a date or nothing, a currency cell an amount, a number cell a number (as the locale
// helpers read typed numbers), an integer cell a whole number.
bool GridRefusesText(int type, const QString& text);
// The warning for a text a cell of the type refused, with `more` the count of further refused
// texts told in the same box; the cells keep their values. Its example is written as the user
// types one (a date with its four-digit year).
QString GridRefusalMessage(int type, const QString& refused, int more = 0);
// The text a cell of the type shows for a value; `changes` is false for the types whose text
// the value leaves alone. Choices are looked up by the caller (type 1).
QString GridTextFromValue(int type, int typeArg, const QVariant& value, bool* changes = nullptr);

// The value of a check box or expand box: empty shows no box.
bool GridBoolValue(const QVariant& value);

// Date and currency values as the editors and conversions want them (null when empty).
COleDateTime GridDateOf(const QVariant& value);
COleCurrency GridCurrencyOf(const QVariant& value);
QVariant GridDateValue(const COleDateTime& date);

// Whether two values are the same value of the same kind (no fuzzy or cross-type equality).
bool GridSameValue(const QVariant& a, const QVariant& b);

// The numeric-aware prefix of a sort text: "_" for an empty text, "?" for one that does not
// begin with a digit, else the leading number right-aligned in ten characters.
QString GridNumericSortKey(const QString& text);
