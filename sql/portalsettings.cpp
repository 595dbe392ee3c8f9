#include "sql/portalsettings.h"

#include "foundation/options.h"
#include "platform/profile.h"
#include "sql/passwordvault.h"

namespace sql {

const char* const kPortalPasswordKey = "SQL\\PortalPassword";

namespace {

const QString kTypeEntry = QStringLiteral("SQL\\PortalType");
const QString kHostEntry = QStringLiteral("SQL\\PortalHost");
const QString kAccountEntry = QStringLiteral("SQL\\PortalAccount");
const QString kUsernameEntry = QStringLiteral("SQL\\PortalUsername");

void WriteText(const QString& entry, const QString& value)
{
    // A null text removes the value.
    WriteProfileString(GetSettingsSection(), entry, value.isEmpty() ? QString() : value);
}

} // namespace

int PortalSettings::PortalMode() const
{
    return type.compare(QLatin1String("qvt"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

PortalSettings& GetPortalSettings()
{
    static PortalSettings settings;
    return settings;
}

void LoadPortalSettings()
{
    PortalSettings& s = GetPortalSettings();
    const QString section = GetSettingsSection();
    s.type = GetProfileString(section, kTypeEntry, s.type);
    s.host = GetProfileString(section, kHostEntry, s.host);
    s.account = GetProfileString(section, kAccountEntry, s.account);
    s.username = GetProfileString(section, kUsernameEntry, s.username);
    s.password = ReadKeptPassword(QString::fromLatin1(kPortalPasswordKey));
}

void SavePortalSettings()
{
    const PortalSettings& s = GetPortalSettings();
    WriteText(kHostEntry, s.host);
    WriteText(kAccountEntry, s.account);
    WriteText(kUsernameEntry, s.username);
    KeepPassword(QString::fromLatin1(kPortalPasswordKey), s.password);
}

} // namespace sql
