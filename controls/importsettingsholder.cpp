#include "controls/importsettingsholder.h"

#include <QSettings>

ImportSettingsHolder::ImportSettingsHolder() = default;

ImportSettingsHolder::~ImportSettingsHolder() = default;

QSettings& ImportSettingsHolder::GetSettings()
{
    if (!m_settings)
        m_settings = std::make_unique<QSettings>();
    return *m_settings;
}
