#pragma once

// The images of a group page; the first is the page's default image.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

class Archive;

struct CGroupImage {
    CObjectID ImageId;
    CStringW Description;
    CObjectID Layout; // may be empty
};

bool operator==(const CGroupImage& a, const CGroupImage& b);
inline bool operator!=(const CGroupImage& a, const CGroupImage& b) { return !(a == b); }

// The first image of the list, or an entry with every field empty for an empty list.
CGroupImage GetDefaultGroupImage(const QList<CGroupImage>& images);

// 00 01 | u32 count | per image: 00 01, image id, description, layout id.
Archive& operator<<(Archive& ar, const QList<CGroupImage>& images);
// Major 1 for the list and each image; the entries are appended to the list given.
Archive& operator>>(Archive& ar, QList<CGroupImage>& images);
