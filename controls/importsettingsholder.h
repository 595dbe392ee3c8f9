#pragma once

// The remembered choices of the text-file import. They live in the program's profile (see
// platform/profile.h), so that a test's ProfileFileOverride holds them too. The settings
// object is made on first use, on the profile's file of that moment. GUI thread only.

#include "platform/noncopyable.h"

#include <memory>

class QSettings;

class ImportSettingsHolder : private NonCopyable {
public:
    ImportSettingsHolder();
    ~ImportSettingsHolder();

    // Settings on the profile's file, made on the first call; the same object every call.
    QSettings& GetSettings();

private:
    std::unique_ptr<QSettings> m_settings;
};
