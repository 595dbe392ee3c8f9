#pragma once

// Workspaces: named presets for new job files. Each says, for the aspect ratios with their
// head guides, the detail-field setup and the template folders, whether a new job takes the
// program's default or the workspace's own. A job file keeps the code of its workspace.
// The list is process-wide, loaded at start-up and saved at exit by the settings lists;
// the workspaces dialog replaces it on OK. GUI thread only.

#include "document/details/details.h"
#include "document/resources/aspectratios.h"

#include <QByteArray>
#include <QString>

#include <vector>

class CWorkspace {
public:
    // Flag bits: the resource is the program's default, not the workspace's own.
    enum : int { DefaultAspectRatios = 1, DefaultDetailFields = 2, DefaultTemplates = 4, AllDefaults = 7 };

    QString code; // unique in the list, compared without case
    QString description;
    int flags = AllDefaults;
    CAspectRatioList aspectRatios;
    // The families' field list and tag set are not kept.
    CDetailsSetup detailFields;
    QString templates; // folders joined by TAB

    bool UsesOwn(int flag) const { return !(flags & flag); }
};

// The workspace detail-field record: the schema word (0x100, or 0x200 when the images' tag
// set is not empty), the field lists of the job, folders, subjects and images, the tag sets
// of folders and subjects, and with 0x200 the images' tag set. Reading raises
// Archive::BadSchema for another major version and Archive::EndOfFile when the data ends.
QByteArray WriteWorkspaceDetailFields(const CDetailsSetup& setup);
CDetailsSetup ReadWorkspaceDetailFields(const QByteArray& bytes);

class CWorkspaces {
public:
    bool enabled = false;

    // The profile section "Workspaces" with "Enabled" and "Count", and one section
    // "Workspaces\Workspace<N>" per workspace. A byte value that is missing or unreadable
    // leaves that resource at its defaults.
    void Load();
    // Also deletes the sections of workspaces beyond the new count.
    void Save() const;

    // Appends a copy; a code already in the list now finds the new entry, the older stays.
    void Add(const CWorkspace& workspace);
    bool Contains(const QString& code) const { return Find(code) != nullptr; }
    // The workspace of that code (without case); null when none.
    const CWorkspace* Find(const QString& code) const;
    void Clear() { m_list.clear(); }

    const std::vector<CWorkspace>& List() const { return m_list; }

private:
    std::vector<CWorkspace> m_list;
};

CWorkspaces& GetWorkspaces();

// The profile section of the list.
extern const char* const WorkspacesSection;

// The new-job parameter (a text) with the code of the workspace chosen for a new job file.
inline constexpr char16_t kWorkspaceParameter[] = u"Workspace";
