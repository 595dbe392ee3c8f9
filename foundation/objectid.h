#pragma once

// The identifier of every job object: a short UTF-16 text; the empty text names no object.
//
// Equality is exact text. The order (operator<) is the one every map, set and sorted list of
// identifiers uses: identifiers that read wholly as unsigned 32-bit decimal numbers (at most
// 10 characters) come first in numeric order, then all others in ordinal UTF-16 order.
// Numeric identifiers of the same value ("7", "07", "+7", " 7") are equivalent in that order
// although they are different texts.

#include "platform/wintypes.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <utility>

class Archive;

class CObjectID {
public:
    CObjectID() = default;
    CObjectID(const CStringW& text) : m_text(text) { Classify(); }
    CObjectID(CStringW&& text) : m_text(std::move(text)) { Classify(); }
    CObjectID(const char16_t* text) : m_text(text ? text : u"") { Classify(); }
    explicit CObjectID(const QString& text);

    const CStringW& text() const { return m_text; }
    QString toQString() const;
    bool IsEmpty() const { return m_text.empty(); }
    int GetLength() const { return int(m_text.size()); }

    // True when the text reads as an unsigned 32-bit decimal number in the identifier order;
    // the value is then what the order compares.
    bool IsNumeric() const { return m_numeric; }
    DWORD NumericValue() const { return m_value; }

    // The numeric test of the order on any text: 1 to 10 characters, optional leading white
    // space, one optional sign (a minus negates modulo 2^32), then only decimal digits whose
    // value fits in 32 bits.
    static bool ParseNumeric(const char16_t* text, std::size_t length, DWORD* value);

    friend bool operator==(const CObjectID& a, const CObjectID& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const CObjectID& a, const CObjectID& b) { return a.m_text != b.m_text; }
    friend bool operator<(const CObjectID& a, const CObjectID& b)
    {
        if (a.m_numeric && b.m_numeric)
            return a.m_value < b.m_value;
        if (a.m_numeric != b.m_numeric)
            return a.m_numeric;
        return a.m_text < b.m_text;
    }
    friend bool operator>(const CObjectID& a, const CObjectID& b) { return b < a; }
    friend bool operator<=(const CObjectID& a, const CObjectID& b) { return !(b < a); }
    friend bool operator>=(const CObjectID& a, const CObjectID& b) { return !(a < b); }

private:
    void Classify() { m_numeric = ParseNumeric(m_text.data(), m_text.size(), &m_value); }

    CStringW m_text;
    DWORD m_value = 0;
    bool m_numeric = false;
};

// Schema word 0x0100, then the text as a wide text.
Archive& operator<<(Archive& ar, const CObjectID& id);
// A major version other than 1 raises Archive::BadSchema.
Archive& operator>>(Archive& ar, CObjectID& id);

// Hashes follow equality (exact text), not the order.
uint qHash(const CObjectID& id, uint seed = 0) noexcept;

namespace std {
template <>
struct hash<CObjectID> {
    std::size_t operator()(const CObjectID& id) const noexcept { return std::hash<CStringW>()(id.text()); }
};
} // namespace std
