#pragma once

// What the details pages put on a drag of their rows and the folder tree reads back: the
// source folder, the source family (subjects and families only), a u32 count and the ids,
// written with the archive's identifier records.

#include "foundation/objectid.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The formats of subjects, families and folders.
inline constexpr char kItemIdsFormat[] = "ov_wrb_ItemIDs";
inline constexpr char kFamilyIdsFormat[] = "ov_wrb_FamilyIDs";
inline constexpr char kFolderIdsFormat[] = "ov_wrb_FolderIDs";

struct DetailsDragPayload {
    CObjectID sourceFolder;
    CObjectID sourceFamily;
    QList<CObjectID> ids;
};

// withFamily: the payload of subjects and families; folders carry no source family.
QByteArray WriteDetailsDragPayload(const DetailsDragPayload& payload, bool withFamily);
// Raises the archive's end-of-file exception for a payload shorter than its count says.
DetailsDragPayload ReadDetailsDragPayload(const QByteArray& bytes, bool withFamily);
// The same, handing each id over as it is read, so the ids before a failure are handled;
// `sources` gets the payload's sources (no ids) before the first id.
void ReadDetailsDragPayload(const QByteArray& bytes, bool withFamily,
                            const std::function<void(const DetailsDragPayload& sources)>& start,
                            const std::function<void(const CObjectID& id)>& each);
