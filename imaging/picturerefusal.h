#pragma once

// The words of a picture the engine refused to load.

#include "platform/hresult.h"

#include <QString>

namespace ovuImage {

// Why a file whose header describes a picture larger than its bytes could code is refused,
// before any pixel is made.
inline constexpr char kTooShortForPicture[] = "it is too short to hold the picture its header describes";

struct PictureRefusal {
    // 'The picture file "/p/a.bmp" is damaged: it ends before its last row of pixels.'
    QString sentence;
    // The same about "it", for a line that names the file already: 'it is damaged: it ends
    // before its last row of pixels'.
    QString reason;
};

// A failed load of a picture says in the thread's error information what is wrong, naming
// the picture: a file by its path, a picture read from a stream as "The picture". This takes
// those words (clearing them) for the failure `hr` of a load, the picture named by `path`
// (empty keeps the engine's name); words of its own for a failure that said none.
PictureRefusal TakePictureRefusal(HRESULT hr, const QString& path);
// The same for a picture that is no file of its own, named by the caller's words (such as
// 'The stored picture of image 3 ("a.jpg")') in place of the engine's "The picture".
PictureRefusal TakeNamedPictureRefusal(HRESULT hr, const QString& name);

} // namespace ovuImage
