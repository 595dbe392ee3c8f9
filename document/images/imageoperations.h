#pragma once

// Images over the store's image operations: their display texts, their selection by number
// or file name, their orientation, and the placing of a picture that arrived from the import.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QDateTime>
#include <QSize>
#include <QString>

#include <functional>

class CImageProcessing;
class CPeopleHost;
class CTheDocumentImpl;

namespace images {

// The extensions a picture file of an image may have been saved again under.
extern const char* const PictureExtensions[6];
// The newest of the files `find` answers for each picture extension, when newer than
// `newerThan` (null: any time); empty when there is none.
QString NewestPictureFile(QDateTime newerThan, const std::function<QString(const QString& extension)>& find);

// The picture's size in pixels; empty for no picture.
QSize PictureSize(const ovuImage::ImagePtr& picture);
// Whether the draft is less high than wide.
bool IsImageLandscape(CTheDocumentImpl& store, const CObjectID& image);
// The image tag set's code template expanded for the image, else its detail values.
CStringW GetImageDisplayName(CPeopleHost& host, const CObjectID& image);
// Select the individual image of the number, or the individual images of a file name, in
// every view; false or 0 when there is none.
bool SelectImageByNumber(CTheDocumentImpl& store, int number);
int SelectImagesByFileName(CTheDocumentImpl& store, const CStringW& text);
// Turn the orientation by a quarter turn to the left, a half turn, a quarter turn to the
// right.
void RotateImageLeft(CTheDocumentImpl& store, const CObjectID& image);
void RotateImage180(CTheDocumentImpl& store, const CObjectID& image);
void RotateImageRight(CTheDocumentImpl& store, const CObjectID& image);
// Places a picture that arrived from the import: in a job with indexed images under its
// number, else as the import settings say (at the end, inserted or replacing at the
// running position, which it advances). The id of the image added or replaced; empty
// when nothing was placed.
CObjectID ImportImage(CTheDocumentImpl& store, int number, const ovuImage::ImagePtr& bitmap, const CStringW& path,
                      int flags, const CImageProcessing* processing);
CObjectID ImportImageMasked(CTheDocumentImpl& store, int number, const ovuImage::ImagePtr& bitmap,
                            const CStringW& path, const ovuImage::ImagePtr& mask, const CStringW& maskPath,
                            int flags, const CImageProcessing* processing);

} // namespace images
