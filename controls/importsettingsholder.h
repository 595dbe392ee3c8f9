#pragma once

// The remembered choices of the text-file import. The settings object is made on first
// use, when the application and its organisation and application names exist. GUI thread
// only.

#include <memory>

class QSettings;

class ImportSettingsHolder {
public:
    ImportSettingsHolder();
    ~ImportSettingsHolder();
    ImportSettingsHolder(const ImportSettingsHolder&) = delete;
    ImportSettingsHolder& operator=(const ImportSettingsHolder&) = delete;

    // The application's settings, made on the first call; the same object every call.
    QSettings& GetSettings();

private:
    std::unique_ptr<QSettings> m_settings;
};
