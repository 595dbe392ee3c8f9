#pragma once

// The currency value: a 64-bit count of ten-thousandths with a status. Text here is the
// "C" locale ("12.5"); the user's currency format belongs to the locale helpers.

#include "platform/variant.h"

#include <QMetaType>

class QString;

class COleCurrency {
public:
    enum CurrencyStatus { valid = 0, invalid = 1, null = 2 };

    CY m_cur;
    CurrencyStatus m_status = valid;

    COleCurrency() : m_cur{0} {}
    COleCurrency(CY value) : m_cur(value) {}
    // units + fractionalUnits / 10 000; invalid when it does not fit.
    COleCurrency(long units, long fractionalUnits);
    // VT_CY taken as it is, anything else converted (VT_EMPTY gives a valid 0); a value
    // that does not convert gives invalid.
    explicit COleCurrency(const VARIANT& value);

    CurrencyStatus GetStatus() const { return m_status; }
    void SetStatus(CurrencyStatus status) { m_status = status; }
    void SetCurrency(long units, long fractionalUnits);

    COleCurrency& operator=(CY value);
    COleCurrency& operator=(const VARIANT& value);

    // Both values compared with their status; order compares the amounts.
    bool operator==(const COleCurrency& other) const;
    bool operator!=(const COleCurrency& other) const { return !(*this == other); }
    bool operator<(const COleCurrency& other) const { return m_cur.int64 < other.m_cur.int64; }
    bool operator>(const COleCurrency& other) const { return m_cur.int64 > other.m_cur.int64; }
    bool operator<=(const COleCurrency& other) const { return m_cur.int64 <= other.m_cur.int64; }
    bool operator>=(const COleCurrency& other) const { return m_cur.int64 >= other.m_cur.int64; }

    // A null operand gives null, else an invalid operand or an overflow gives invalid.
    COleCurrency operator+(const COleCurrency& other) const;
    COleCurrency operator-(const COleCurrency& other) const;
    COleCurrency operator-() const;
    COleCurrency operator*(long factor) const;
    COleCurrency operator/(long divisor) const; // rounded half to even; 0 gives invalid
    COleCurrency& operator+=(const COleCurrency& other) { return *this = *this + other; }
    COleCurrency& operator-=(const COleCurrency& other) { return *this = *this - other; }
    COleCurrency& operator*=(long factor) { return *this = *this * factor; }
    COleCurrency& operator/=(long divisor) { return *this = *this / divisor; }

    // The amount as text, "12.5", "-0.5", "3" (no trailing fraction zeros); empty when not
    // valid.
    QString Format() const;
    // Reads an amount in the "C" locale. Text that is not a number: 0 and invalid; an
    // amount too large: the smallest amount and invalid; both return false.
    bool ParseCurrency(const QString& text);
};

// Currency amounts travel in QVariants (grid cells, choice values).
Q_DECLARE_METATYPE(COleCurrency)
