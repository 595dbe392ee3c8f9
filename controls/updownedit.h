#pragma once

// A numeric edit: an integer within an optional range, changed by the Up and Down keys, the
// mouse wheel and the character keys "*" (up) and "/" (down), and kept formatted. A ranged
// value that passes one end is refused, clamped or wrapped to the other end. "+" and "-"
// start a signed entry when the range allows one, "." clears the field, other characters
// that are neither digits nor control characters are ignored. The field ends in range and
// formatted when it loses the focus or Enter is pressed.

#include <QLineEdit>

class CUpDownEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CUpDownEdit(QWidget* parent = nullptr);
    ~CUpDownEdit() override;

    void SetRange(int minimum, int maximum, int step);
    void SetNoRange(int step);
    void SetWrap(bool wrap);

    // Shows v formatted when it is accepted: in range, wrapped to it, or (with clamp) clamped
    // to its nearer end; unranged values are always accepted. False when v was refused.
    bool SetValue(int v, bool clamp);
    // SetValue(current value + n x step) without clamping, the field redrawn at once.
    bool Step(int n);

    // Shows the value formatted, with no range check.
    void ShowValue(int value);
    // The value of the text as it stands (ParseValue of it).
    int GetValue() const;
    // A text set from outside (a dialog's data exchange): with reformatting on, its parsed
    // value is set again without clamping, so that it shows formatted; a text out of range
    // stays as it was given.
    void SetText(const QString& text);
    void SetReformatOnSetText(bool reformat) { m_reformatOnSetText = reformat; }

protected:
    // "%d", with a "+" before a positive value when the minimum is negative. Subclasses add
    // a unit here.
    virtual QString FormatValue(int value) const;
    // The leading integer of the text (blanks, an optional sign, digits), 0 when there is
    // none; beyond the int range it is the nearer end of that range.
    virtual int ParseValue(const QString& text) const;

    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool Accept(qint64 v, bool clamp);
    // Replaces the whole text with a sign (or nothing), the caret after it.
    void StartEntry(const QString& text);

    int m_minimum = 1;
    int m_maximum = 100;
    bool m_ranged = true;
    int m_step = 1;
    bool m_wrap = false;
    bool m_reformatOnSetText = true;
};
