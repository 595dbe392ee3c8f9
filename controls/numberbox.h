#pragma once

// Numbers typed into the plain edit boxes of dialogs, read as the user meant them under the
// user's locale (as the grids read them: ParseTypedReal, ParseTypedInteger) and shown back
// with the user's decimal mark. A box that holds no number is refused in words that name it,
// and the dialog keeps it for the user to mend.

#include <QString>

#include <climits>

class QLineEdit;

// The name a message gives the box: the text of the label it is the buddy of, without its
// "&" and trailing ":"; else the box's accessible name.
QString NumberBoxName(const QLineEdit* edit);

// The words that refuse a box's text: which box, what it holds and what it takes.
QString NumberBoxRefusal(const QString& boxName, const QString& text, bool whole, double minimum,
                         double maximum);

// The box's number; false (value untouched) when the text is no number or lies outside
// minimum..maximum, after saying so in a box captioned with the dialog's title and giving the
// edit box the focus with its text selected. boxName empty: NumberBoxName(edit).
bool ReadNumberBox(QLineEdit* edit, double& value, const QString& boxName = QString(),
                   double minimum = -1e300, double maximum = 1e300);
// The same for a whole number.
bool ReadWholeNumberBox(QLineEdit* edit, int& value, const QString& boxName = QString(), int minimum = INT_MIN,
                        int maximum = INT_MAX);

// The number in the box without a word (for checks while the user types): false when there is none.
bool PeekNumberBox(const QLineEdit* edit, double& value);
bool PeekWholeNumberBox(const QLineEdit* edit, int& value);

// Shows the number with the user's decimal mark and the given decimals.
void ShowNumberBox(QLineEdit* edit, double value, int decimals);
