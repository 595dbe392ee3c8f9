#pragma once

// Image attributes the store interface names once per flag or per kind of linked object,
// which an image attributes part answers through one operation taking the flag or the kind:
// IMAGE_ATTRIBUTES_BY_KIND(Part), expanded once in the part's source, defines them.
// - The switches, one bit each of the record's flags: off, tagged and in the lab, which are
//   the image's status, and its job mask and background on (IsImageOff, SetImageMaskOn, ...),
//   read from the part's Record and set through its SetFlags; so is the preference, two
//   bits of the flags (GetImagePreference, SetImagePreference).
// - The job mask and background linked to the image (SetImageMask, GetImageBackgroundId,
//   ClearImageMask, ...), through the part's GetImageLink and SetImageLink; clearing a link
//   sets the empty id.

#include "document/images/imagerecord.h"
#include "foundation/comerror.h"

// A change of a status switch fires ImageStatusEvent, one of the others ImageChangedEvent.
constexpr bool IsImageStatusFlag(DWORD flag)
{
    return flag == ImageFlagOff || flag == ImageFlagTagged || flag == ImageFlagInLab;
}

enum class ImageLink { Mask, Background };

// The steps of the part that the operations by kind take, declared in its class body:
// SetFlags makes the flag bits under the mask (a switch or the preference) bits and, when
// that changes them, fires ImageStatusEvent (status) or ImageChangedEvent; GetImageLink and
// SetImageLink read and write the link of a kind (the empty id: none).
#define IMAGE_ATTRIBUTES_BY_KIND_STEPS                                                            \
    void SetFlags(const CObjectID& image, DWORD mask, DWORD bits, bool status);                   \
    CObjectID GetImageLink(ImageLink link, const CObjectID& image);                               \
    void SetImageLink(ImageLink link, const CObjectID& image, const CObjectID& id);

#define IMAGE_FLAG_OPERATIONS(Part, Name, flag)                                                   \
    bool Part::Is##Name(const CObjectID& image) { return (Record(image).Flags & flag) != 0; }      \
    void Part::Set##Name(const CObjectID& image, bool on)                                         \
    {                                                                                             \
        SetFlags(image, flag, on ? DWORD(flag) : 0, IsImageStatusFlag(flag));                       \
    }

// The preference, two bits of the flags: 0 to 3, another value refused with E_INVALIDARG.
#define IMAGE_PREFERENCE_OPERATIONS(Part)                                                         \
    int Part::GetImagePreference(const CObjectID& image)                                          \
    {                                                                                             \
        return int((Record(image).Flags & ImageFlagPreference) >> ImagePreferenceShift);          \
    }                                                                                             \
    void Part::SetImagePreference(const CObjectID& image, int preference)                         \
    {                                                                                             \
        if (preference < 0 || preference > 3)                                                     \
            ThrowComError(E_INVALIDARG);                                                          \
        SetFlags(image, ImageFlagPreference, DWORD(preference) << ImagePreferenceShift, true);    \
    }

#define IMAGE_LINK_OPERATIONS(Part, Kind)                                                         \
    void Part::SetImage##Kind(const CObjectID& image, const CObjectID& id)                        \
    {                                                                                             \
        SetImageLink(ImageLink::Kind, image, id);                                                 \
    }                                                                                             \
    CObjectID Part::GetImage##Kind##Id(const CObjectID& image) { return GetImageLink(ImageLink::Kind, image); } \
    void Part::ClearImage##Kind(const CObjectID& image) { SetImageLink(ImageLink::Kind, image, CObjectID()); }

#define IMAGE_ATTRIBUTES_BY_KIND(Part)                                                            \
    IMAGE_FLAG_OPERATIONS(Part, ImageOff, ImageFlagOff)                                           \
    IMAGE_FLAG_OPERATIONS(Part, ImageTagged, ImageFlagTagged)                                     \
    IMAGE_FLAG_OPERATIONS(Part, ImageInLab, ImageFlagInLab)                                       \
    IMAGE_FLAG_OPERATIONS(Part, ImageMaskOn, ImageFlagMaskOn)                                     \
    IMAGE_FLAG_OPERATIONS(Part, ImageBackgroundOn, ImageFlagBackgroundOn)                         \
    IMAGE_PREFERENCE_OPERATIONS(Part)                                                             \
    IMAGE_LINK_OPERATIONS(Part, Mask)                                                             \
    IMAGE_LINK_OPERATIONS(Part, Background)
