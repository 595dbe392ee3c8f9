#pragma once

// The aspect ratios of a job: the crop proportions shown as guide frames, the image trim
// and the head guide, kept per image type; the application-wide default list new jobs
// start from, and the application-wide display settings of the head guide.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>
#include <QSize>

class Archive;
class QWidget;

// One crop proportion.
struct CAspectRatio {
    explicit CAspectRatio(bool inherited = false) : Inherited(inherited) {}

    bool Inherited = false; // an SQL entry of an enclosing scope: shown read-only, never written
    CObjectID Id;           // kept as stored; the program never assigns one
    CStringW Description;
    LONG X = 1;
    LONG Y = 1;
    DWORD Color = 0; // COLORREF: red in the low byte
    bool IsOn = true;
};

struct CImageTrim {
    bool IsOn = false;
    LONG X = 1;
    LONG Y = 1;
};

// The oval that shows where a head belongs, in fractions of the image: it runs from
// Top x H to Bottom x H, is (Bottom - Top) x H x X / Y wide and centred at Center x W.
struct CHeadGuide {
    bool IsOn = false;
    float Center = 0.5f;
    float Top = 0.08f;
    float Bottom = 0.82f;
    LONG X = 2;
    LONG Y = 3;
};

bool operator==(const CAspectRatio& a, const CAspectRatio& b);
bool operator==(const CImageTrim& a, const CImageTrim& b);
bool operator==(const CHeadGuide& a, const CHeadGuide& b);
inline bool operator!=(const CAspectRatio& a, const CAspectRatio& b) { return !(a == b); }
inline bool operator!=(const CImageTrim& a, const CImageTrim& b) { return !(a == b); }
inline bool operator!=(const CHeadGuide& a, const CHeadGuide& b) { return !(a == b); }

struct CAspectRatioList {
    QList<CAspectRatio> Ratios;
    CImageTrim ImageTrim;
    CHeadGuide HeadGuide;

    void Append(const CAspectRatio& ratio) { Ratios.append(ratio); }

    // The crop proportion for an image of the size: the entry with the largest long side
    // to short side (only switched-on entries when onlyOn), laid along the size. With no
    // such entry a landscape size gets 1 x 1 and any other size itself.
    QSize GetWidestRatio(const QSize& size, bool onlyOn) const;

    // The default list's profile value. Loading appends the built-in entries when the
    // value is absent or empty; neither raises, both answer false on a failure.
    bool LoadFromProfile();
    bool SaveToProfile() const;
};

bool operator==(const CAspectRatioList& a, const CAspectRatioList& b);
inline bool operator!=(const CAspectRatioList& a, const CAspectRatioList& b) { return !(a == b); }

// The archive forms. Readers raise Archive::BadSchema for a major version they do not
// know and Archive::EndOfFile when the data ends early; the list's writer uses the lowest
// schema that holds it.
Archive& operator<<(Archive& ar, const CAspectRatio& ratio);
Archive& operator>>(Archive& ar, CAspectRatio& ratio);
Archive& operator<<(Archive& ar, const CImageTrim& trim);
Archive& operator>>(Archive& ar, CImageTrim& trim);
Archive& operator<<(Archive& ar, const CHeadGuide& guide);
Archive& operator>>(Archive& ar, CHeadGuide& guide);
Archive& operator<<(Archive& ar, const CAspectRatioList& list);
Archive& operator>>(Archive& ar, CAspectRatioList& list);

// The application-wide default list, loaded from the profile on first use (a failed load
// is not retried in the same run); never raises.
CAspectRatioList& GetDefaultAspectRatios();
// Replaces the default list with a copy of the given one and saves it to the profile.
bool SetDefaultAspectRatios(const CAspectRatioList& list);

// The aspect-ratio dialog on the list, modal over the parent: true when the user pressed OK.
// The dialog changes the list, the head-guide settings and the option of solid guide lines
// only then; storing them is the caller's business.
bool EditAspectRatioList(CAspectRatioList& list, QWidget* parent);
// The dialog on the default list; on OK the list is saved to the profile and the save's
// result answered, otherwise false.
bool EditDefaultAspectRatios(QWidget* parent);

// How the images view draws the head guide; application-wide, kept in the profile.
struct HeadGuideSettings {
    enum LineTypes { LineNone = 0, LineDotted = 1, LineSolid = 2 };

    int LineType = LineDotted;
    DWORD LineColor = 0x00FFFFFF; // COLORREF
    bool FadeOn = true;           // lighten the image outside the oval
    int FadeAmount = 60;          // percent, 0 to 100

    // The settings the program runs with.
    static HeadGuideSettings& Current();
    // Read and write Current() through the profile.
    static void Load();
    static void Save();
};

// A job's aspect-ratio list has been replaced or edited.
DECLARE_EVENT(AspectRatiosChangeEvent);
