#pragma once

// The in-memory record of one image, as both stores keep it and every copy of an image
// record carries it.

#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "document/images/imageface.h"
#include "document/images/imagetypes.h"
#include "document/people/createdstamp.h"
#include "foundation/colorcorrect.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>

#include <map>

// Bits of an image record's flags; the others are carried unchanged.
enum : DWORD {
    ImageFlagBlank = 0x0001,
    ImageFlagOff = 0x0002,
    ImageFlagTagged = 0x0004,
    ImageFlagDuplicate = 0x0008,
    ImageFlagPreference = 0x0030, // two bits: preference 0 to 3, from ImagePreferenceShift
    ImageFlagInLab = 0x0100,
    ImageFlagMaskOn = 0x0200,
    ImageFlagBackgroundOn = 0x0400,
    ImageFlagHasProcessing = 0x2000,
    ImageFlagLinked = 0x8000, // the file field is a full path
};

constexpr int ImagePreferenceShift = 4;

class CImageRecord {
public:
    CObjectID Id;
    CreatedStamp Created;
    CStringA Gid;
    LONG Type = 0; // kept by the SQL store only
    LONG Number = -1;
    CStringW Key;
    CStringW File;
    CStringW MaskFile;
    WORD MaskAuto = 0;
    WORD MaskBlack = 0;
    WORD MaskWhite = 255;
    double MaskCropX = 0;
    double MaskCropY = 0;
    double MaskScale = 1.0;
    double MaskRotate = 0;
    double MaskBlur = 0;
    CCropScale Crop;
    std::map<CObjectID, CCropScale> CropViews;
    QList<CImageFace> Faces;
    bool FacesNotExamined = true;
    CImageMarks Marks;
    CColorCorrect ColorCorrection;
    ChromaKey Chroma;
    LONG Rotation = 0;
    DWORD Flags = 0;
    CStringW GroupText;
    CDetailsValues Extras;
    CDetailsFieldsValues Details;
    // Processing settings, meaningful only with ImageFlagHasProcessing; the look-up table
    // entry and the sharpening values are kept in their archive forms.
    DWORD ProcessingRotate = 0;
    bool ProcessingMirrorVertical = false;
    bool ProcessingMirrorHorizontal = false;
    QByteArray ProcessingLut;
    QByteArray ProcessingSharpen;
};
