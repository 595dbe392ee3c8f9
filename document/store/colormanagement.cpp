/*
 * Loads the colour settings and turns a profile name into a readable stream. A path is first
 * resolved against the colour directory, then the file is opened and wrapped in a FileSource,
 * which the caller's function drains piece by piece. The source only borrows the file, so both
 * live just for that call.
 */
#include "document/store/colormanagement.h"

#include "document/store/colorprofilestream.h"
#include "imaging/colormanagementsettings.h"
#include "platform/hresult.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kSection = QStringLiteral("Color Management");
const QString kDefaultColorDirectory = QStringLiteral("/usr/share/color/icc");

class FileSource : public ColorProfileStreamIn {
public:
    explicit FileSource(QFile& file) : m_file(file), m_size(file.size()) {}

    bool Read(BYTE* buffer, DWORD& count) override
    {
        // The size is fixed at construction, so bytes appended later are not delivered. With room
        // for 262144 bytes each time, a 300000-byte file gives 262144, then 37856, then a count of
        // 0 that ends the profile.
        const qint64 left = m_size - m_position;
        const qint64 wanted = qMin<qint64>(count, qMax<qint64>(left, 0));
        count = 0;
        if (wanted == 0)
            return true;
        const qint64 read = m_file.read(reinterpret_cast<char*>(buffer), wanted);
        if (read < 0)
            return false;
        m_position += read;
        count = DWORD(read);
        return true;
    }

private:
    QFile& m_file;
    const qint64 m_size;
    qint64 m_position = 0;
};

} // namespace

ColorManagementSettings ColorManagementSettings::Load()
{
    CColorManagementSettings stored;
    stored.Load();
    ColorManagementSettings settings;
    settings.enabled = stored.enabled;
    settings.bitmapSpace = stored.bitmapSpace;
    settings.iccFile = stored.iccFile;
    return settings;
}

QString GetColorDirectory()
{
    return GetProfileString(kSection, QStringLiteral("ColorDirectory"), kDefaultColorDirectory);
}

bool ResolveColorProfilePath(CStringW& path, long* error)
{
    const QString text = QString::fromStdU16String(path);
    auto refuse = [error] {
        if (error)
            *error = ERROR_INVALID_NAME;
        return false;
    };
    if (text.startsWith(QLatin1Char('/')))
        return true;
    // Drive and UNC paths of Windows installations name nothing on this system.
    static const QRegularExpression windowsRoot(QStringLiteral("^([A-Za-z]:|\\\\)"));
    // A leading backslash or a colon anywhere in the name is enough to refuse it.
    if (windowsRoot.match(text).hasMatch() || text.contains(QLatin1Char(':')))
        return refuse();
    // Both slash kinds separate parts and empty parts vanish: with the default directory,
    // sub\a.icc becomes /usr/share/color/icc/sub/a.icc. Only a part that is exactly two dots is
    // refused, so a..b.icc passes.
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("..")))
        return refuse();
    QString directory = GetColorDirectory();
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    path = (directory + parts.join(QLatin1Char('/'))).toStdU16String();
    return true;
}

bool SetColorProfileFromFile(const CStringW& path, const std::function<bool(ColorProfileStreamIn&)>& set)
{
    CStringW resolved = path;
    if (!ResolveColorProfilePath(resolved))
        return false;
    QFile file(QString::fromStdU16String(resolved));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FileSource source(file);
    return set(source);
}
