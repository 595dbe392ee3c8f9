#pragma once

// Colours as the program keeps them in its objects and options: 0x00BBGGRR, red in the low
// byte.

#include <QColor>

#include <cstdint>

inline QColor ColorFromColorRef(std::uint32_t color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

inline std::uint32_t ColorRefFromColor(const QColor& color)
{
    return std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 | std::uint32_t(color.blue()) << 16;
}
