/*
 * Reads numbers typed in line edits and, when one is refused, tells the user which box is wrong
 * and what it accepts. The Peek functions only parse and stay silent; the Read functions add the
 * bounds check through ReadBox and, on failure, prompt and return the focus to the box. The
 * message is built separately in NumberBoxRefusal, which needs no widget. Callers should go on
 * only after a Read function returns true.
 */
#include "controls/numberbox.h"

#include "foundation/localehelpers.h"
#include "platform/prompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <cmath>
#include <type_traits>

namespace {

// A real bound at or beyond this size counts as no limit in the message; ReadBox still compares
// against it.
constexpr double kUnbounded = 1e300;

// A bound as the user reads it: the user's decimal mark, no trailing zeros.
QString BoundText(double bound)
{
    QString text = FormatTypedReal(bound, 6);
    const QString mark = UserLocale().decimalPoint();
    // Zeros are cut only after a decimal mark, so "100" stays whole. "2.500000" becomes "2.5", and
    // "10.000000" becomes "10." and then "10".
    if (text.contains(mark)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(mark))
            text.chop(mark.size());
    }
    return text;
}

void Refuse(QLineEdit* edit, const QString& boxName, bool whole, double minimum, double maximum)
{
    const QString name = boxName.isEmpty() ? NumberBoxName(edit) : boxName;
    PromptMessageBox(NumberBoxRefusal(name, edit->text(), whole, minimum, maximum), edit->window()->windowTitle(),
                     MB_OK | MB_ICONEXCLAMATION);
    // Done after the prompt has closed, so the user is back in the box with the text selected and
    // typing replaces it.
    edit->setFocus();
    edit->selectAll();
}

// The number the box holds within the bounds, or false after the refusal.
template <class Number>
bool ReadBox(QLineEdit* edit, Number& value, const QString& boxName, Number minimum, Number maximum,
             bool (*peek)(const QLineEdit*, Number&))
{
    // Parsing goes into a local, so the caller's value changes only on success. The bounds are
    // inclusive, and a NaN fails both comparisons.
    Number number = 0;
    if (peek(edit, number) && number >= minimum && number <= maximum) {
        value = number;
        return true;
    }
    // A null edit gives false without a message, as there is no box to name or focus.
    if (edit)
        Refuse(edit, boxName, std::is_integral<Number>::value, minimum, maximum);
    return false;
}

} // namespace

QString NumberBoxName(const QLineEdit* edit)
{
    if (!edit)
        return QString();
    // The label is found through its buddy link, so a label merely placed beside the box is not
    // used.
    for (const QLabel* label : edit->window()->findChildren<QLabel*>()) {
        if (label->buddy() != edit)
            continue;
        QString name = label->text();
        // Removes each ampersand not followed by another: "&Width:" becomes "Width:", and "R&&D"
        // becomes "R&D".
        name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        name = name.trimmed();
        while (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        if (!name.isEmpty())
            return name;
    }
    return edit->accessibleName();
}

QString NumberBoxRefusal(const QString& boxName, const QString& text, bool whole, double minimum, double maximum)
{
    const QString kind = whole ? QStringLiteral("a whole number") : QStringLiteral("a number");
    // Bounds at the type's limits are left out of the text, so a whole number with minimum 1 and
    // no maximum reads "of at least 1".
    const bool low = whole ? minimum > INT_MIN : minimum > -kUnbounded;
    const bool high = whole ? maximum < INT_MAX : maximum < kUnbounded;
    QString range;
    if (low && high)
        range = QStringLiteral(" from %1 to %2").arg(BoundText(minimum), BoundText(maximum));
    else if (low)
        range = QStringLiteral(" of at least %1").arg(BoundText(minimum));
    else if (high)
        range = QStringLiteral(" of at most %1").arg(BoundText(maximum));
    const QString box = boxName.isEmpty() ? QStringLiteral("the box") : QStringLiteral("\"%1\"").arg(boxName);
    const QString typed = text.trimmed();
    // All four texts go into one arg call, so a "%2" typed by the user is not taken for a
    // placeholder. Typing abc in Width with bounds 1 to 10 gives: "abc" in "Width" is not a whole
    // number from 1 to 10.
    const QString said = typed.isEmpty() ? QStringLiteral("Nothing is typed in %1.").arg(box)
                                         : QStringLiteral("\"%1\" in %2 is not %3%4.").arg(typed, box, kind, range);
    if (!range.isEmpty())
        return said + QStringLiteral(" Type %1%2.").arg(kind, range);
    return said + QStringLiteral(" Type %1 such as %2.").arg(kind, whole ? QStringLiteral("12") : FormatTypedReal(12.5, 1));
}

bool PeekNumberBox(const QLineEdit* edit, double& value)
{
    return edit && ParseTypedReal(edit->text().trimmed(), value);
}

bool PeekWholeNumberBox(const QLineEdit* edit, int& value)
{
    return edit && ParseTypedInteger(edit->text().trimmed(), value);
}

bool ReadNumberBox(QLineEdit* edit, double& value, const QString& boxName, double minimum, double maximum)
{
    // The peek function passed in decides how the text is parsed; the value's type decides the
    // wording of the refusal.
    return ReadBox(edit, value, boxName, minimum, maximum, PeekNumberBox);
}

bool ReadWholeNumberBox(QLineEdit* edit, int& value, const QString& boxName, int minimum, int maximum)
{
    return ReadBox(edit, value, boxName, minimum, maximum, PeekWholeNumberBox);
}

void ShowNumberBox(QLineEdit* edit, double value, int decimals)
{
    // Unlike the reading functions, this needs a non-null edit. Digits dropped by the formatting
    // are lost when the box is read back.
    edit->setText(FormatTypedReal(value, decimals));
}
