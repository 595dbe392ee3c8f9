#pragma once

// The kinds of detail field (text, integer no., real no., date, currency, yes/no, graphic),
// each described once, in one row of the table in detailkinds.cpp: the name the user sees,
// the grid cell that shows and edits a value, the value a field holds, how text the user
// typed reads as such a value under the user's locale, how two values compare, and the
// value column of an SQL extras row. Adding a kind is adding a row there.

#include "foundation/gridvaluetypes.h"
#include "platform/variant.h"

#include <QVariant>

class QString;

// The value columns of an SQL extras row, as offsets from TextValue: TextValue, IntegerValue,
// FloatValue, DateValue (BlobValue, read last, is never written).
enum DetailExtraColumn { DetailExtraText = 0, DetailExtraInteger = 1, DetailExtraFloat = 2, DetailExtraDate = 3 };

struct DetailFieldKind {
    LONG type;                 // the field's type code (DetailFieldType), as stored
    const char* name;          // shown to the user; empty for a code outside the table
    GridValueType gridCell;    // the cell of a value in a grid (a grid of one-line rows edits
                               // multi-line text on one line)
    int gridDecimals;          // the decimals a number cell shows
    VARTYPE valueType;         // what a value is converted to; VT_EMPTY: never converted
    DetailExtraColumn sqlColumn;
    bool rightAligned;         // stands right in a column of fixed width (the text export)
    bool offeredForNewFields;  // the field dialog offers it for a field it makes
    // Text the user typed, read as a value of the kind under the user's locale; VT_EMPTY for an
    // empty text and for one that does not read.
    VARIANT (*readTyped)(const QString& text);
    // -1, 0 or 1 for two values that are not empty.
    int (*compare)(const VARIANT& a, const VARIANT& b);
};

// The kind of a type code; a code outside the table gets a kind without name, shown as
// multi-line text, never converted, stored as text and comparing equal.
const DetailFieldKind& DetailKind(LONG type);
// Every kind of the table, in the order of its type codes.
const DetailFieldKind* DetailKindsBegin();
const DetailFieldKind* DetailKindsEnd();

// Values
// ------

// Empty for VT_EMPTY and for anything that does not convert; integers in decimal, reals
// with exactly two decimals, dates in the user's short date format with month numbers.
QString VariantToDisplayText(const VARIANT& value);
// A value of a field of the type as the user reads it, as the field's grid cell shows it: reals
// with the user's decimal mark and the cell's decimals, amounts in the user's currency format,
// dates in the numeric short date; other kinds as VariantToDisplayText. For texts the user
// reads (captions, names, lists, text files written for the user), never for files whose
// definition fixes a form.
QString DetailValueText(const VARIANT& value, LONG fieldType);
// The value in the form of a field type; VT_EMPTY when it does not convert (and for
// graphic fields and unknown types).
VARIANT ConvertDetailValue(const VARIANT& value, LONG fieldType);
// The date conversion of date fields: texts parse in the user's date order.
VARIANT ToDateValue(const VARIANT& value);
// -1, 0 or 1, for sorting by a field of the type.
int CompareDetailValues(const VARIANT& a, const VARIANT& b, LONG fieldType);

// Grid cells
// ----------

// The value a grid cell of the kind holds for a stored value (an int, a double, a date-time,
// an amount, a bool or a text, as the grid's cells take them); an empty QVariant when the
// value is empty or is no value of the kind.
QVariant DetailCellValue(const DetailFieldKind& kind, const VARIANT& value);
// The value to store for what a grid cell of the kind holds; VT_EMPTY for an empty cell and
// an empty text.
VARIANT DetailValueOfCell(const DetailFieldKind& kind, const QVariant& cell);
