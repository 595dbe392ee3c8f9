#pragma once

// How a sheet is built from designs: the arrangement of items on a page, the plate design
// repeated on it, and the application-wide defaults kept in the profile section
// "Sheet Defaults" (the default sheet settings, the default design choice and the
// arrangement last used with each plate).

#include "foundation/objectid.h"
#include "platform/wintypes.h"
#include "render/sheetsettings.h"

#include <map>

class Archive;

// The most items along either side of a sheet: stamp-size prints of half an inch on the
// widest roll a lab prints (50 inches). Counts beyond it only come from damaged values, and
// would lay out millions of blocks.
constexpr int kMaxSheetItemsAlong = 100;

struct SheetArrangement {
    enum : DWORD {
        LayoutBackground = 0x1,   // the page is a sheet layout design, else a plain page
        DuplexCutLeftRight = 0x2,
        DuplexCutTopBottom = 0x4,
        Stacked = 0x800,
    };
    enum : LONG { FlowAcross = 0, FlowDown = 1 };
    enum : LONG { DuplicatesAdjacent = 0, DuplicatesSeparatePages = 1 };

    // Units follow the "UseMetricUnits" option: millimetres (4) or inches (3).
    SheetArrangement();

    DWORD Flags = 0;
    CObjectID LayoutDesign;
    SHORT Across = 1;
    SHORT Down = 1;
    bool Landscape = true;
    LONG Units = 3;
    bool FixedPageSize = false;
    double PageWidth = 0;
    double PageHeight = 0;
    double ColumnGap = 0; // the strip between two columns
    double RowGap = 0;    // the strip between two rows
    double LeftMargin = 0;
    double TopMargin = 0;
    LONG Flow = FlowAcross;
    SHORT CopiesPerSubject = 1;
    LONG Duplicates = DuplicatesAdjacent;

    bool Has(DWORD flag) const { return (Flags & flag) != 0; }
    // Whether Across and Down are each 1 to kMaxSheetItemsAlong.
    bool CountsFit() const;
    bool operator==(const SheetArrangement& other) const;
    bool operator!=(const SheetArrangement& other) const { return !(*this == other); }
};

struct SheetDesignChoice {
    DWORD Reserved = 0; // kept and stored, never read
    CObjectID PlateDesign;
    SheetArrangement Arrangement;

    bool operator==(const SheetDesignChoice& other) const
    {
        return Reserved == other.Reserved && PlateDesign == other.PlateDesign && Arrangement == other.Arrangement;
    }
};

// The arrangement last used with each plate design, by plate path.
class PlateArrangementMap {
public:
    // A missing plate gets the default arrangement.
    SheetArrangement& operator[](const CObjectID& plate) { return m_map[plate]; }
    const std::map<CObjectID, SheetArrangement>& Entries() const { return m_map; }
    bool Has(const CObjectID& plate) const { return m_map.count(plate) != 0; }
    void Clear() { m_map.clear(); }

    friend Archive& operator<<(Archive& ar, const PlateArrangementMap& map);
    // Read entries overwrite those of the same key; others stay.
    friend Archive& operator>>(Archive& ar, PlateArrangementMap& map);

private:
    std::map<CObjectID, SheetArrangement> m_map;
};

Archive& operator<<(Archive& ar, const SheetArrangement& arrangement);
// Refuses an arrangement whose counts do not fit a sheet (Archive::Exception), before
// anything is laid out from it.
Archive& operator>>(Archive& ar, SheetArrangement& arrangement);
Archive& operator<<(Archive& ar, const SheetDesignChoice& choice);
Archive& operator>>(Archive& ar, SheetDesignChoice& choice);

// The application's defaults, made with their defaults on first use.
SheetSettings& DefaultSheetSettings();
SheetDesignChoice& DefaultSheetDesign();
PlateArrangementMap& PlateArrangements();

// Reads "Settings", "Designs" and "Arrange" of "Sheet Defaults". A value is decoded whole
// before it replaces anything: a corrupt or short value leaves its object as it was.
void LoadSheetDefaults();
// Writes the three values.
void SaveSheetDefaults();
