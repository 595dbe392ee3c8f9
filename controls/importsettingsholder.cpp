#include "controls/importsettingsholder.h"

#include "platform/profile.h"

#include <QSettings>

ImportSettingsHolder::ImportSettingsHolder() = default;

ImportSettingsHolder::~ImportSettingsHolder() = default;

QSettings& ImportSettingsHolder::GetSettings()
{
    if (!m_settings) {
        // The profile's own file, in the same form: QSettings shares a file's pending changes
        // between the objects of one process, so both read and write the one store.
        m_settings = std::make_unique<QSettings>(ProfileFileName(), QSettings::IniFormat);
    }
    return *m_settings;
}
