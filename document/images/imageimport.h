#pragma once

// Where the import puts the pictures that arrive one by one (from disk or from the hot
// source): appended, inserted at a running position, or replacing the image there. One set of
// values for the whole program, set by the images-import panel, advanced by each placed
// picture and moved back by removals in front of the position. And the pictures the import
// makes of an arriving one: its thumbnail, and the picture that carries its mask.

#include <memory>

namespace ovuImage {
class IImage;
using ImagePtr = std::shared_ptr<IImage>;
} // namespace ovuImage

struct ImageImportSettings {
    enum Placement : int { ToEnd = 0, Insert = 1, Replace = 2 };
    int placement = ToEnd; // any other value counts as ToEnd
    bool reverse = false;
    int position = 0; // 0-based among the individual images
};

// GUI thread only.
ImageImportSettings& GetImageImportSettings();

// The largest thumbnail of an arriving picture, in bytes of 24-bit pixels.
inline constexpr int kImportThumbnailBytes = 65536;

// A new copy of the picture reduced to fit kImportThumbnailBytes with its proportions (each
// side at least 1 pixel), resampled the faster way while the option "ResizeDraftOnly" is on;
// a picture that fits, or that would not shrink in both sides, keeps its size. Null when the
// engine makes no pictures with streams; other failures raise `_com_error`.
ovuImage::ImagePtr MakeImportThumbnail(const ovuImage::ImagePtr& picture);

// A new copy of the picture that carries the mask picture as its mask. Null when the engine
// makes no pictures with streams; other failures raise `_com_error` with the failure.
ovuImage::ImagePtr MakeMaskedImportPicture(const ovuImage::ImagePtr& picture, const ovuImage::ImagePtr& mask);
