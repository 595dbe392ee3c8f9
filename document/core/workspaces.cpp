#include "document/core/workspaces.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/profile.h"

#include <optional>

const char* const WorkspacesSection = "Workspaces";

namespace {

constexpr WORD kDetailsSchema1 = 0x100;
constexpr WORD kDetailsSchema2 = 0x200; // adds the images' tag set

QString WorkspaceSection(int number)
{
    return QStringLiteral("%1\\Workspace%2").arg(QLatin1String(WorkspacesSection)).arg(number);
}

QByteArray BytesOf(const ArchiveMemory& ar)
{
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// A value that fails to read counts as missing: the record keeps its defaults.
template <class Record, class Reader>
void ReadBytes(const QString& section, const char* entry, Record& record, Reader read)
{
    const std::optional<QByteArray> bytes = GetProfileBinary(section, QLatin1String(entry));
    if (!bytes || bytes->isEmpty())
        return;
    try {
        record = read(*bytes);
    } catch (const Archive::Exception&) {
    } catch (const CMyException&) {
    }
}

CAspectRatioList ReadAspectRatios(const QByteArray& bytes)
{
    QByteArray buffer = bytes;
    ArchiveMemory ar(buffer.data(), buffer.size());
    CAspectRatioList list;
    ar >> list;
    return list;
}

QByteArray WriteAspectRatios(const CAspectRatioList& list)
{
    ArchiveMemory ar(1024);
    ar << list;
    return BytesOf(ar);
}

} // namespace

// schema | job fields | folder fields | subject fields | image fields | folder tags |
// subject tags | (0x200) image tags
QByteArray WriteWorkspaceDetailFields(const CDetailsSetup& setup)
{
    const bool imageTags = setup.ImageTags != CDetailsTagSet();
    ArchiveMemory ar(1024);
    ar.WriteSchema(imageTags ? kDetailsSchema2 : kDetailsSchema1);
    ar << setup.FileFields << setup.FolderFields << setup.ItemFields << setup.ImageFields;
    ar << setup.FolderTags << setup.ItemTags;
    if (imageTags)
        ar << setup.ImageTags;
    return BytesOf(ar);
}

CDetailsSetup ReadWorkspaceDetailFields(const QByteArray& bytes)
{
    QByteArray buffer = bytes;
    ArchiveMemory ar(buffer.data(), buffer.size());
    const WORD schema = ar.ReadSchema();
    const int major = schema >> 8;
    if (major != 1 && major != 2)
        throw Archive::BadSchema("workspaces", __LINE__);
    CDetailsSetup setup;
    ar >> setup.FileFields >> setup.FolderFields >> setup.ItemFields >> setup.ImageFields;
    ar >> setup.FolderTags >> setup.ItemTags;
    if (major == 2)
        ar >> setup.ImageTags;
    return setup;
}

void CWorkspaces::Load()
{
    const QString section = QLatin1String(WorkspacesSection);
    enabled = GetProfileInt(section, QStringLiteral("Enabled"), enabled ? 1 : 0) != 0;
    const int count = GetProfileInt(section, QStringLiteral("Count"), 0);
    m_list.clear();
    for (int n = 1; n <= count; ++n) {
        const QString own = WorkspaceSection(n);
        CWorkspace workspace;
        workspace.code = GetProfileString(own, QStringLiteral("Code"), QString());
        workspace.description = GetProfileString(own, QStringLiteral("Description"), QString());
        workspace.flags = GetProfileInt(own, QStringLiteral("Flags"), CWorkspace::AllDefaults);
        ReadBytes(own, "AspectRatios", workspace.aspectRatios, ReadAspectRatios);
        ReadBytes(own, "DetailFields", workspace.detailFields, ReadWorkspaceDetailFields);
        workspace.templates = GetProfileString(own, QStringLiteral("Templates"), QString());
        Add(workspace);
    }
}

void CWorkspaces::Save() const
{
    const QString section = QLatin1String(WorkspacesSection);
    WriteProfileInt(section, QStringLiteral("Enabled"), enabled ? 1 : 0);
    int n = 0;
    for (const CWorkspace& workspace : m_list) {
        const QString own = WorkspaceSection(++n);
        WriteProfileString(own, QStringLiteral("Code"), workspace.code);
        WriteProfileString(own, QStringLiteral("Description"), workspace.description);
        WriteProfileInt(own, QStringLiteral("Flags"), workspace.flags);
        WriteProfileBinary(own, QStringLiteral("AspectRatios"), WriteAspectRatios(workspace.aspectRatios));
        WriteProfileBinary(own, QStringLiteral("DetailFields"), WriteWorkspaceDetailFields(workspace.detailFields));
        WriteProfileString(own, QStringLiteral("Templates"), workspace.templates);
    }
    const int previous = GetProfileInt(section, QStringLiteral("Count"), 0);
    WriteProfileInt(section, QStringLiteral("Count"), n);
    for (int gone = n + 1; gone <= previous; ++gone)
        DeleteProfileSection(WorkspaceSection(gone));
}

void CWorkspaces::Add(const CWorkspace& workspace)
{
    m_list.push_back(workspace);
}

// The latest entry of a code is the one its code finds.
const CWorkspace* CWorkspaces::Find(const QString& code) const
{
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
        if (it->code.compare(code, Qt::CaseInsensitive) == 0)
            return &*it;
    }
    return nullptr;
}

CWorkspaces& GetWorkspaces()
{
    static CWorkspaces workspaces;
    return workspaces;
}
