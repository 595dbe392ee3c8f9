/*
 * Keeps two separate relations between images and folders. imageFolders gives an image the folder
 * it is assigned to, while folderImages pairs a folder with the one image that represents it. The
 * queries read these tables and take an empty id as "no link".
 */
#include "document/people/peoplewkz.h"

#include "document/store/imageevents.h"

void CPeopleWkz::SetImageFolder(const CObjectID& image, const CObjectID& folder)
{
    SetFolderLink<ImageFolderEvent>(imageFolders, image, folder);
}

bool CPeopleWkz::HasImageFolder(const CObjectID& image) { return !GetImageFolder(image).IsEmpty(); }
bool CPeopleWkz::HasFolderImage(const CObjectID& folder) { return !GetFolderImage(folder).IsEmpty(); }
bool CPeopleWkz::IsFolderImage(const CObjectID& image) { return !GetFolderOfFolderImage(image).IsEmpty(); }

CObjectID CPeopleWkz::GetImageFolder(const CObjectID& image)
{
    return imageFolders.GetParent(image);
}

QList<CObjectID> CPeopleWkz::GetImagesAssignedToFolder(const CObjectID& folder)
{
    // The folder's own image comes from the other table and goes last: assigned images 1 and 2
    // with own image 9 give 1, 2, 9.
    QList<CObjectID> images = imageFolders.GetChildren(folder);
    const CObjectID own = GetFolderImage(folder);
    if (!own.IsEmpty())
        images.append(own);
    return images;
}

void CPeopleWkz::SetFolderImage(const CObjectID& folder, const CObjectID& image)
{
    const CObjectID current = GetFolderImage(folder);
    // Also covers clearing a folder that has no image, as both ids are empty.
    if (current == image)
        return;
    if (!current.IsEmpty()) {
        folderImages.RemoveLeft(folder);
        Fire<ImageForFolderEvent>(folder, current);
    }
    // An empty image only clears: a link to it would be written to the file as a link.
    if (!image.IsEmpty()) {
        // Keeps the pairing one to one: an image that represents folder A and is set for B no
        // longer represents A.
        folderImages.RemoveRight(image);
        if (!folder.IsEmpty())
            folderImages.Set(folder, image);
    }
    Fire<ImageForFolderEvent>(folder, image);
    Changed();
}

CObjectID CPeopleWkz::GetFolderImage(const CObjectID& folder)
{
    return folderImages.GetRight(folder);
}

CObjectID CPeopleWkz::GetFolderOfFolderImage(const CObjectID& image)
{
    return folderImages.GetLeft(image);
}
