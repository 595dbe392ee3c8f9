#include "platform/profile.h"

#include <QEvent>
#include <QSettings>
#include <QVariant>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace {

std::mutex& profileMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

// QSettings writes its changes from an event it posts to itself; that write takes the
// profile's lock like every other call, so a worker thread never races it.
class LockedSettings : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest) {
            std::lock_guard<std::mutex> lock(profileMutex());
            return QSettings::event(e);
        }
        return QSettings::event(e);
    }
};

struct ProfileState {
    std::unique_ptr<QSettings> settings;
    QString iniPath; // empty: the user's own profile
};

// Left to the end of the process on purpose: the settings are written out by an exit
// handler that runs before Qt's own statics go.
ProfileState& state()
{
    static ProfileState* s = new ProfileState;
    return *s;
}

void writeOutAtExit()
{
    std::lock_guard<std::mutex> lock(profileMutex());
    state().settings.reset();
}

// Called with the lock held.
QSettings& settings()
{
    ProfileState& s = state();
    if (!s.settings) {
        if (s.iniPath.isEmpty())
            s.settings = std::make_unique<LockedSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                          QStringLiteral("Orvalline"), QStringLiteral("Quillmar"));
        else
            s.settings = std::make_unique<LockedSettings>(s.iniPath, QSettings::IniFormat);
        static std::once_flag once;
        std::call_once(once, [] { std::atexit(writeOutAtExit); });
    }
    return *s.settings;
}

QString normalise(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

QString keyOf(const QString& section, const QString& entry)
{
    const QString s = normalise(section);
    const QString e = normalise(entry);
    return s.isEmpty() ? e : s + QLatin1Char('/') + e;
}

bool isBinary(const QVariant& v)
{
    return v.userType() == QMetaType::QByteArray;
}

QVariant readValue(const QString& section, const QString& entry)
{
    std::lock_guard<std::mutex> lock(profileMutex());
    return settings().value(keyOf(section, entry));
}

void writeValue(const QString& section, const QString& entry, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(profileMutex());
    settings().setValue(keyOf(section, entry), value);
}

} // namespace

QString ExchangeProfileFile(QString iniPath)
{
    std::lock_guard<std::mutex> lock(profileMutex());
    ProfileState& s = state();
    s.settings.reset();
    std::swap(s.iniPath, iniPath);
    return iniPath;
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    const QVariant v = readValue(section, entry);
    if (!v.isValid() || isBinary(v))
        return defaultValue;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    // Stored numbers are 32-bit words: larger unsigned values wrap as they did there.
    if (!ok || n < -2147483648LL || n > 4294967295LL)
        return defaultValue;
    return int(static_cast<quint32>(n));
}

void WriteProfileInt(const QString& section, const QString& entry, int value)
{
    writeValue(section, entry, value);
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    const QVariant v = readValue(section, entry);
    if (!v.isValid() || isBinary(v))
        return defaultValue;
    // A hand-edited file may hold an unquoted list; it reads as the text it was.
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    if (value.isNull())
        DeleteProfileEntry(section, entry);
    else
        writeValue(section, entry, value);
}

std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry)
{
    const QVariant v = readValue(section, entry);
    if (!isBinary(v))
        return std::nullopt;
    return v.toByteArray();
}

void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes)
{
    writeValue(section, entry, bytes);
}

QVariant GetProfileValue(const QString& section, const QString& entry)
{
    return readValue(section, entry);
}

bool ProfileEntryExists(const QString& section, const QString& entry)
{
    std::lock_guard<std::mutex> lock(profileMutex());
    return settings().contains(keyOf(section, entry));
}

bool ProfileSectionExists(const QString& section)
{
    const QString s = normalise(section);
    if (s.isEmpty())
        return true;
    std::lock_guard<std::mutex> lock(profileMutex());
    QSettings& st = settings();
    st.beginGroup(s);
    const bool exists = !st.childKeys().isEmpty() || !st.childGroups().isEmpty();
    st.endGroup();
    return exists;
}

namespace {

// The names the section holds: its entries (childKeys) or its subsections (childGroups).
QStringList namesIn(const QString& section, QStringList (QSettings::*names)() const)
{
    std::lock_guard<std::mutex> lock(profileMutex());
    QSettings& st = settings();
    st.beginGroup(normalise(section));
    QStringList found = (st.*names)();
    st.endGroup();
    return found;
}

} // namespace

QStringList GetProfileEntries(const QString& section)
{
    return namesIn(section, &QSettings::childKeys);
}

QStringList GetProfileSubsections(const QString& section)
{
    return namesIn(section, &QSettings::childGroups);
}

void DeleteProfileEntry(const QString& section, const QString& entry)
{
    const QString key = keyOf(section, entry);
    std::lock_guard<std::mutex> lock(profileMutex());
    QSettings& st = settings();
    // QSettings removes a value together with a group of the same name; such a group's
    // values are put back.
    if (st.contains(key)) {
        st.beginGroup(key);
        const bool isGroup = !st.childKeys().isEmpty() || !st.childGroups().isEmpty();
        st.endGroup();
        if (!isGroup) {
            st.remove(key);
            return;
        }
        st.beginGroup(key);
        const QStringList keys = st.allKeys();
        QVariantList values;
        for (const QString& k : keys)
            values.append(st.value(k));
        st.endGroup();
        st.remove(key);
        st.beginGroup(key);
        for (int i = 0; i < keys.size(); ++i)
            st.setValue(keys[i], values[i]);
        st.endGroup();
    }
}

void DeleteProfileSection(const QString& section)
{
    const QString s = normalise(section);
    if (s.isEmpty())
        return; // never the whole profile
    std::lock_guard<std::mutex> lock(profileMutex());
    QSettings& st = settings();
    // Only the group: a value of the same name in the parent section stays, although
    // QSettings removes it with the group.
    const QVariant sameName = st.value(s);
    st.remove(s);
    if (sameName.isValid())
        st.setValue(s, sameName);
}

void FlushProfile()
{
    std::lock_guard<std::mutex> lock(profileMutex());
    settings().sync();
}

QString ProfileFileName()
{
    std::lock_guard<std::mutex> lock(profileMutex());
    return settings().fileName();
}
