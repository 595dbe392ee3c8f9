/*
 * Keeps an integer as formatted text in a line edit; the text is the only store of the value and
 * is parsed anew whenever the value is needed. Steps, SetValue, Enter and loss of focus lead to
 * Accept, which applies the range and rewrites the text only when it differs. Subclasses may
 * replace FormatValue and ParseValue, but the two must agree, since each step parses what the last
 * one formatted.
 */
#include "controls/updownedit.h"

#include "foundation/myexception.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <limits>

namespace {

constexpr int WheelNotch = 120;

// An unranged step can pass the int range: from 2147483647 a step of 1 stays at 2147483647.
int ToIntRange(qint64 v)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), v, std::numeric_limits<int>::max()));
}

} // namespace

CUpDownEdit::CUpDownEdit(QWidget* parent) : QLineEdit(parent) {}

CUpDownEdit::~CUpDownEdit() = default;

// The text on show is not checked against the new range here; that waits for the next Accept.
void CUpDownEdit::SetRange(int minimum, int maximum, int step)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
    m_ranged = true;
}

void CUpDownEdit::SetNoRange(int step)
{
    m_step = step;
    m_ranged = false;
}

void CUpDownEdit::SetWrap(bool wrap)
{
    m_wrap = wrap;
}

bool CUpDownEdit::SetValue(int v, bool clamp)
{
    return Accept(v, clamp);
}

// In 64 bits, so that a step past the int range or a range as wide as int cannot overflow.
bool CUpDownEdit::Accept(qint64 v, bool clamp)
{
    if (m_ranged) {
        // Both ends count, so 1 to 100 spans 100 values.
        const qint64 span = qint64(m_maximum) - m_minimum + 1;
        if (v < m_minimum) {
            // Wrapping comes before clamp is looked at, so a wrapping edit wraps even when Enter
            // or loss of focus asks for clamping. With 1 to 100, 0 gives 100 - 0 % 100 = 100 and
            // -1 gives 99; the remainder keeps a jump of several spans in range.
            if (m_wrap)
                v = m_maximum - (m_minimum - v - 1) % span;
            else if (clamp)
                v = m_minimum;
            else
                return false;
        } else if (v > m_maximum) {
            // The mirror case: with 1 to 100, 102 gives (102 - 100 - 1) % 100 + 1 = 2.
            if (m_wrap)
                v = (v - m_maximum - 1) % span + m_minimum;
            else if (clamp)
                v = m_maximum;
            else
                return false;
        }
    }
    const QString formatted = FormatValue(ToIntRange(v));
    // Setting the text again would drop the selection and move the caret, so equal text is left
    // alone.
    if (formatted != text()) {
        // Setting the formatted text must not start another round of reformatting.
        const bool reformat = m_reformatOnSetText;
        m_reformatOnSetText = false;
        SetText(formatted);
        m_reformatOnSetText = reformat;
    }
    return true;
}

bool CUpDownEdit::Step(int n)
{
    // Without wrapping, a step past an end is refused whole: at 99 in 1 to 100, Step(3) leaves 99
    // rather than stopping at 100.
    if (!Accept(qint64(GetValue()) + qint64(n) * m_step, false))
        return false;
    repaint();
    return true;
}

void CUpDownEdit::ShowValue(int value)
{
    setText(FormatValue(value));
}

int CUpDownEdit::GetValue() const
{
    return ParseValue(text());
}

void CUpDownEdit::SetText(const QString& text)
{
    setText(text);
    if (m_reformatOnSetText)
        Accept(GetValue(), false);
}

QString CUpDownEdit::FormatValue(int value) const
{
    if (value > 0 && m_minimum < 0)
        return QStringLiteral("+%1").arg(value);
    return QString::number(value);
}

// Reading stops at the first character that is no digit, so a unit after the number does no harm:
// "+12 mm" gives 12. A lone "-" gives 0.
int CUpDownEdit::ParseValue(const QString& text) const
{
    int at = 0;
    while (at < text.size() && (text[at] == QLatin1Char(' ') || (text[at] >= QLatin1Char('\t') && text[at] <= QLatin1Char('\r'))))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-'))) {
        negative = text[at] == QLatin1Char('-');
        ++at;
    }
    qint64 magnitude = 0;
    for (; at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); ++at) {
        // Past the int range the answer no longer changes; stop before the sum could overflow.
        if (magnitude <= qint64(std::numeric_limits<int>::max()) + 1)
            magnitude = magnitude * 10 + (text[at].unicode() - '0');
    }
    return ToIntRange(negative ? -magnitude : magnitude);
}

void CUpDownEdit::StartEntry(const QString& text)
{
    setText(text);
    setCursorPosition(text.size());
}

void CUpDownEdit::keyPressEvent(QKeyEvent* event)
{
    TRY_COMMAND
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Settled before the line edit emits returnPressed, so that its listeners find the
            // value formatted and in range.
            Accept(GetValue(), true);
            // The line edit's own handling passes Enter on to a dialog's default button.
            QLineEdit::keyPressEvent(event);
            return;
        case Qt::Key_Up:
            Step(1);
            return;
        case Qt::Key_Down:
            Step(-1);
            return;
        default:
            break;
        }
        const QString typed = event->text();
        if (typed.isEmpty() || typed[0] < QLatin1Char(' ') || (typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9'))) {
            // Digits, keys without text such as Left, and control characters such as Backspace
            // edit the field as usual; the range is not applied while typing.
            QLineEdit::keyPressEvent(event);
            return;
        }
        switch (typed[0].unicode()) {
        case '*':
            Step(1);
            break;
        case '/':
            Step(-1);
            break;
        // An edit without a range takes any number, negative ones too.
        case '+':
            if (!m_ranged || m_maximum > 0)
                StartEntry(QStringLiteral("+"));
            break;
        case '-':
            if (!m_ranged || m_minimum < 0)
                StartEntry(QStringLiteral("-"));
            break;
        case '.':
            // The empty field parses as 0, so leaving it with the range 1 to 100 and no wrapping
            // shows 1.
            StartEntry(QString());
            break;
        default:
            break;
        }
    }
    CATCH_COMMAND
}

// Only whole notches count: a delta of 240 steps by 2, while one of 60 divides to 0 and is not
// carried over to the next event. The event is accepted either way, so that a parent does not
// scroll as well.
void CUpDownEdit::wheelEvent(QWheelEvent* event)
{
    TRY_COMMAND
    {
        const int notches = event->angleDelta().y() / WheelNotch;
        if (notches != 0)
            Step(notches);
    }
    CATCH_COMMAND
    event->accept();
}

void CUpDownEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Done after the base handling, so that a digit typed next replaces the old value.
    selectAll();
}

void CUpDownEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    TRY_COMMAND
    {
        Accept(GetValue(), true);
    }
    CATCH_COMMAND
}
