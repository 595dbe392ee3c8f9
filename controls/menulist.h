#pragma once

// A compact choice control used in dialogs in place of a drop-down box: a framed box showing
// the text of the current choice; a click opens a menu of all choices with the current one
// checked, and picking one makes it current and emits `picked` (also when it was current
// already). Each choice carries a value besides its text, so dialogs exchange values, not
// indices. The keyboard cannot change the choice.
//
// The current choice is a copy, not an index: only RemoveAllItems drops it. Two values are
// equal when they have the same type and value (texts compared exactly), so the integer 3
// and the text "3" differ.

#include "platform/variant.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class CMenuList : public QWidget {
    Q_OBJECT

public:
    explicit CMenuList(QWidget* parent = nullptr);
    ~CMenuList() override;

    void AddItem(const VARIANT& value, const QString& text, bool select = false);
    // Inserts before the position (a position past the end appends).
    void InsertItem(int position, const VARIANT& value, const QString& text, bool select = false);
    void RemoveAllItems();
    // By text without regard to case; equal texts keep no defined order.
    void SortItems();

    // The first choice with an equal value becomes current. With no match an empty value
    // drops the current choice and any other value changes nothing.
    void SelectValue(const VARIANT& value);
    // The current value, empty when there is no current choice.
    VARIANT GetCurValue() const;
    bool HasCurValue() const { return m_current.has_value(); }
    // The text of the first choice with an equal value, empty when none.
    QString GetValueText(const VARIANT& value) const;
    // The text shown: the current choice's, empty when none.
    QString GetCurText() const;

    int GetCount() const { return int(m_entries.size()); }
    QString GetItemText(int index) const { return m_entries.at(size_t(index)).text; }
    VARIANT GetItemValue(int index) const { return m_entries.at(size_t(index)).value; }

    // The current value as an integer (none gives 0); a value that does not convert raises
    // the conversion's COM error.
    int GetCurInt() const;
    // Selects the integer value; answers it.
    int SelectInt(int value);
    // An integer value of the kind SelectInt selects (VT_INT), for AddItem.
    static VARIANT IntValue(int value);

    QSize sizeHint() const override;

signals:
    void picked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Entry {
        VARIANT value;
        QString text;
    };
    void ShowMenu();

    std::vector<Entry> m_entries;
    std::optional<Entry> m_current;
};

// Data exchange of the current value as an integer: saving reads GetCurInt, loading calls
// SelectInt.
void DDX_MenuList(bool saveAndValidate, CMenuList* list, int& value);
// Data exchange of the current value: saving reads GetCurValue, loading calls SelectValue.
void DDX_MenuListValue(bool saveAndValidate, CMenuList* list, VARIANT& value);

// Same type and same value; two empty values are equal.
bool SameMenuListValue(const VARIANT& a, const VARIANT& b);
