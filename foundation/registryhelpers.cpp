#include "foundation/registryhelpers.h"

#include "platform/hresult.h"
#include "platform/profile.h"

#include <QStringList>
#include <QVariant>

namespace {

const RegKey classesRoot{RegRoot::ClassesRoot, QString()};
const RegKey currentUser{RegRoot::CurrentUser, QString()};
const RegKey localMachine{RegRoot::LocalMachine, QString()};

// The name under which a key's default (unnamed) value is kept in its section.
const QString kDefaultValueName = QStringLiteral("(Default)");

QStringList splitKeyPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

enum class Place { Missing, AboveProfile, InProfile };

// Where a key lies: in the profile (with its section), above it, or nowhere.
Place locate(const RegKey& key, QString* section)
{
    if (key.root != RegRoot::CurrentUser)
        return Place::Missing;
    const QStringList parts = splitKeyPath(key.path);
    const QStringList app = splitKeyPath(QLatin1String(kApplicationKeyPath));
    const int common = qMin(parts.size(), app.size());
    for (int i = 0; i < common; ++i)
        if (parts[i] != app[i])
            return Place::Missing;
    if (parts.size() < app.size())
        return Place::AboveProfile;
    *section = parts.mid(app.size()).join(QLatin1Char('/'));
    return Place::InProfile;
}

bool exists(const RegKey& key)
{
    QString section;
    switch (locate(key, &section)) {
    case Place::Missing: return false;
    case Place::AboveProfile: return true;
    case Place::InProfile: return section.isEmpty() || ProfileSectionExists(section);
    }
    return false;
}

RegKey child(HKEY parent, const QString& subkey)
{
    QStringList parts = splitKeyPath(parent->path);
    parts += splitKeyPath(subkey);
    return RegKey{parent->root, parts.join(QLatin1Char('\\'))};
}

} // namespace

const HKEY HKEY_CLASSES_ROOT = &classesRoot;
const HKEY HKEY_CURRENT_USER = &currentUser;
const HKEY HKEY_LOCAL_MACHINE = &localMachine;

const char kApplicationKeyPath[] = "Software\\Orvalline\\Quillmar";

LONG CRegKeyHolder::Open(HKEY parent, const QString& subkey)
{
    Close();
    if (!parent)
        return LONG(ERROR_INVALID_HANDLE);
    RegKey key = child(parent, subkey);
    if (!exists(key))
        return LONG(ERROR_FILE_NOT_FOUND);
    m_key = std::make_unique<RegKey>(std::move(key));
    return LONG(ERROR_SUCCESS);
}

LONG CRegKeyHolder::QueryString(const QString& valueName, QString& text) const
{
    if (!m_key)
        return LONG(ERROR_INVALID_HANDLE);
    QString section;
    if (locate(*m_key, &section) != Place::InProfile)
        return LONG(ERROR_FILE_NOT_FOUND);
    const QVariant value = GetProfileValue(section, valueName.isEmpty() ? kDefaultValueName : valueName);
    if (!value.isValid())
        return LONG(ERROR_FILE_NOT_FOUND);
    if (value.userType() == QMetaType::QByteArray)
        return LONG(ERROR_INVALID_DATA);
    QString read = value.userType() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                               : value.toString();
    // A stored terminating zero is not part of the text.
    if (read.endsWith(QChar(0)))
        read.chop(1);
    text = read;
    return LONG(ERROR_SUCCESS);
}

LONG CRegKeyHolder::Close()
{
    m_key.reset();
    return LONG(ERROR_SUCCESS);
}

LONG DeleteKeyTree(HKEY parent, const QString& subkey)
{
    if (!parent)
        return LONG(ERROR_INVALID_HANDLE);
    const RegKey key = child(parent, subkey);
    if (!exists(key))
        return LONG(ERROR_FILE_NOT_FOUND);
    QString section;
    if (locate(key, &section) != Place::InProfile || section.isEmpty())
        return LONG(ERROR_ACCESS_DENIED);
    DeleteProfileSection(section);
    return LONG(ERROR_SUCCESS);
}
