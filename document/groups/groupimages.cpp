/*
 * Stores a page's image list as a counted sequence in which the list and each image carry a schema
 * word of their own. List order is kept both ways, which matters because the first image is the
 * default.
 */
#include "document/groups/groupimages.h"

#include "foundation/archive.h"

namespace {

constexpr const char* kSource = "groupimages";
constexpr int kLineImageSchema = 57;
constexpr int kLineListSchema = 81;
constexpr WORD kListSchema = 0x0100;
constexpr WORD kImageSchema = 0x0100;

} // namespace

bool operator==(const CGroupImage& a, const CGroupImage& b)
{
    return a.ImageId == b.ImageId && a.Description == b.Description && a.Layout == b.Layout;
}

CGroupImage GetDefaultGroupImage(const QList<CGroupImage>& images)
{
    return images.isEmpty() ? CGroupImage() : images.first();
}

// 00 01 | count | count x (00 01, image id, description, layout)
Archive& operator<<(Archive& ar, const QList<CGroupImage>& images)
{
    ar.WriteSchema(kListSchema);
    ar << DWORD(images.size());
    for (const CGroupImage& image : images) {
        ar.WriteSchema(kImageSchema);
        ar << image.ImageId << image.Description << image.Layout;
    }
    return ar;
}

Archive& operator>>(Archive& ar, QList<CGroupImage>& images)
{
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(kSource, kLineListSchema);
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        // A bad image throws in the middle of the list, and the images read before it stay in the
        // caller's list.
        if ((ar.ReadSchema() >> 8) != 1)
            throw Archive::BadSchema(kSource, kLineImageSchema);
        CGroupImage image;
        ar >> image.ImageId >> image.Description >> image.Layout;
        // Reading three images into a list that holds two gives five, and the default stays the
        // old first one.
        images.append(image);
    }
    return ar;
}
