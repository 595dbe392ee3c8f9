#pragma once

// Cell texts of an imported file as typed detail values: integers, reals (a decimal comma
// read as a point), dates in the three orders the wizard offers (two-digit years placed in
// a window around the current year), the date orders a text can be read in, and the
// layout key under which the wizard's mapping for a shape of file is remembered. A cell
// that does not convert is reported and left out, never stored as 0. No state; none of
// these touches the job.

#include "foundation/objectid.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class Fields;
class QAbstractItemModel;

// The date orders of the mapping model.
enum DateOrder : int { NoDateOrder = 0, YMD = 1, DMY = 2, MDY = 3 };

struct DateParts {
    int first = 0;
    int second = 0;
    int third = 0;
    QChar separator; // 0 for a digits-only text
    bool valid = false;
};

struct DateOrderCandidate {
    int order = 0;
    QChar separator;
    int yearWidth = 0; // 1: a year number of at most 100; 2: longer

    friend bool operator==(const DateOrderCandidate& a, const DateOrderCandidate& b)
    {
        return a.order == b.order && a.separator == b.separator && a.yearWidth == b.yearWidth;
    }
};
uint qHash(const DateOrderCandidate& candidate, uint seed = 0);

// The kinds of data the layout key tells apart.
enum ColumnKind : int { KindEmpty = 0, KindInteger = 1, KindReal = 2, KindDate = 3, KindFileName = 4, KindText = 5 };

// Detail values of one object from one row, by field id in the id ordering.
using FieldValues = QMap<CObjectID, QVariant>;

// A non-empty cell of a field column that gave no value of the field's type.
struct ImportCellProblem {
    int row = 0;
    int column = 0;
    QString text;
    int type = 0; // the field's value type
    friend bool operator==(const ImportCellProblem& a, const ImportCellProblem& b)
    {
        return a.row == b.row && a.column == b.column && a.text == b.text && a.type == b.type;
    }
};

// Number, separator, number, the same separator, number, found anywhere in the text.
DateParts splitDateBySeparators(const QString& text);
// Three runs of exactly these numbers of digits, found anywhere in the text.
DateParts splitDateByWidths(const QString& text, int first, int second, int third);
// A year below 100 lands in the century that puts it at most 80 years before and 19 years
// after the current year.
int expandTwoDigitYear(int year, int currentYear);
// The date the text gives in the order; null (or invalid) when it gives none. A text that
// begins with a four-digit year reads year-month-day in any order; without an order the
// user's short-date order is taken.
QDate parseImportDate(const QString& text, int order, int currentYear = QDate::currentDate().year());
// The date of parseImportDate when valid, else a null variant.
QVariant importDateValue(const QString& text, int order, int currentYear = QDate::currentDate().year());
// Every order in which the text reads as a valid date (numbers as written, year 0 not
// valid): year-month-day, day-month-year, month-day-year.
QList<DateOrderCandidate> guessDateOrders(const QString& text);

// true for "Yes", "Y", "True", "X", "1" and "-1", false for "No", "N", "False" and "0"
// (any case); else a null value.
QVariant importYesNoValue(const QString& text);

// The values of the row for the columns mapped to fields (currency and Yes/No fields as
// doubles and bools); cells that do not convert to
// their field's type are left out and added to problems when given.
FieldValues rowFieldValues(const QAbstractItemModel& table, int row, const QMap<int, CObjectID>& columnFields,
                           const Fields& fieldDefinitions, int dateOrder, QList<ImportCellProblem>* problems = nullptr,
                           int currentYear = QDate::currentDate().year());

ColumnKind cellKind(const QString& text);
// MD5 over the column count and either the header texts or the kinds of the columns, in
// Base64 without "=" and with "_" for "/": 22 characters.
QString importLayoutKey(const QAbstractItemModel& table, bool hasHeader);
