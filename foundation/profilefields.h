#pragma once

// Settings read and written through one list of their values: a settings unit writes the list
// once, as visit(entry, member, fallback) per value, and loads by visiting it with a
// ProfileReader and saves with a ProfileWriter of its section, so the two never drift.
// Flags are stored as 1 and 0.

#include "platform/profile.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <optional>

// An int that may not pass `highest` (compared unsigned); one that does reads as the fallback.
struct ProfileBounded {
    int fallback;
    unsigned highest;
};

// Reads each value of the section in place, the fallback where none is stored.
struct ProfileReader {
    QString section;

    void operator()(const char* entry, bool& value, bool fallback) const
    {
        value = GetProfileInt(section, QLatin1String(entry), fallback ? 1 : 0) != 0;
    }
    void operator()(const char* entry, int& value, int fallback) const
    {
        value = GetProfileInt(section, QLatin1String(entry), fallback);
    }
    void operator()(const char* entry, int& value, ProfileBounded bounds) const
    {
        const int read = GetProfileInt(section, QLatin1String(entry), bounds.fallback);
        value = unsigned(read) > bounds.highest ? bounds.fallback : read;
    }
    void operator()(const char* entry, QString& value, const QString& fallback) const
    {
        value = GetProfileString(section, QLatin1String(entry), fallback);
    }
    // Bytes: none where none is stored.
    void operator()(const char* entry, std::optional<QByteArray>& value, std::nullopt_t) const
    {
        value = GetProfileBinary(section, QLatin1String(entry));
    }
};

// Writes each value to the section.
struct ProfileWriter {
    QString section;

    void operator()(const char* entry, bool value, bool) const
    {
        WriteProfileInt(section, QLatin1String(entry), value ? 1 : 0);
    }
    template <class Fallback>
    void operator()(const char* entry, int value, Fallback) const
    {
        WriteProfileInt(section, QLatin1String(entry), value);
    }
    void operator()(const char* entry, const QString& value, const QString&) const
    {
        WriteProfileString(section, QLatin1String(entry), value);
    }
    // Bytes that are none leave what is stored.
    void operator()(const char* entry, const std::optional<QByteArray>& value, std::nullopt_t) const
    {
        if (value)
            WriteProfileBinary(section, QLatin1String(entry), *value);
    }
};
