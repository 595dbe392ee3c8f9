#include "document/resources/aspectratios.h"

#include "document/store/documentdialogs.h"
#include "document/store/programwide.h"
#include "foundation/archive.h"
#include "platform/profile.h"

#include <QByteArray>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

constexpr WORD kSchema1 = 0x0100;
constexpr WORD kSchema2 = 0x0200; // adds the image trim
constexpr WORD kSchema3 = 0x0300; // adds the head guide

// The memory archive of the profile value grows in steps of this many bytes.
constexpr int kProfileGranularity = 4000;

const QString kGeneralSection = QStringLiteral("General");
const QString kAspectRatiosEntry = QStringLiteral("AspectRatios");
const QString kHeadGuideSection = QStringLiteral("Head Guide");

constexpr DWORD Rgb(BYTE red, BYTE green, BYTE blue)
{
    return DWORD(red) | DWORD(green) << 8 | DWORD(blue) << 16;
}

BYTE ReadFlag(Archive& ar)
{
    BYTE flag = 0;
    ar >> flag;
    return flag;
}

void CheckMajorOne(Archive& ar)
{
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
}

bool IsDefault(const CImageTrim& trim) { return trim == CImageTrim(); }
bool IsDefault(const CHeadGuide& guide) { return guide == CHeadGuide(); }

} // namespace

bool operator==(const CAspectRatio& a, const CAspectRatio& b)
{
    return a.Inherited == b.Inherited && a.Id == b.Id && a.Description == b.Description && a.X == b.X &&
           a.Y == b.Y && a.Color == b.Color && a.IsOn == b.IsOn;
}

bool operator==(const CImageTrim& a, const CImageTrim& b)
{
    return a.IsOn == b.IsOn && a.X == b.X && a.Y == b.Y;
}

// Floats compare exactly: the writer's choice of schema depends on it.
bool operator==(const CHeadGuide& a, const CHeadGuide& b)
{
    return a.IsOn == b.IsOn && a.Center == b.Center && a.Top == b.Top && a.Bottom == b.Bottom && a.X == b.X &&
           a.Y == b.Y;
}

bool operator==(const CAspectRatioList& a, const CAspectRatioList& b)
{
    return a.Ratios == b.Ratios && a.ImageTrim == b.ImageTrim && a.HeadGuide == b.HeadGuide;
}

// Entry: u16 schema 0x0100 | CObjectID id | description | i32 x | i32 y | u32 colour |
//   u8 switched on
Archive& operator<<(Archive& ar, const CAspectRatio& ratio)
{
    ar.WriteSchema(kSchema1);
    ar << ratio.Id << ratio.Description << ratio.X << ratio.Y << ratio.Color << BYTE(ratio.IsOn ? 1 : 0);
    return ar;
}

// Inherited is no part of the record: what is read belongs to the list read.
Archive& operator>>(Archive& ar, CAspectRatio& ratio)
{
    CheckMajorOne(ar);
    ar >> ratio.Id >> ratio.Description >> ratio.X >> ratio.Y >> ratio.Color;
    ratio.IsOn = ReadFlag(ar) != 0;
    ratio.Inherited = false;
    return ar;
}

// Image trim: u16 schema 0x0100 | u8 on | i32 x | i32 y
Archive& operator<<(Archive& ar, const CImageTrim& trim)
{
    ar.WriteSchema(kSchema1);
    ar << BYTE(trim.IsOn ? 1 : 0) << trim.X << trim.Y;
    return ar;
}

Archive& operator>>(Archive& ar, CImageTrim& trim)
{
    CheckMajorOne(ar);
    trim.IsOn = ReadFlag(ar) != 0;
    ar >> trim.X >> trim.Y;
    return ar;
}

// Head guide: u16 schema 0x0100 | u8 on | f32 centre | f32 top | f32 bottom | i32 x | i32 y
Archive& operator<<(Archive& ar, const CHeadGuide& guide)
{
    ar.WriteSchema(kSchema1);
    ar << BYTE(guide.IsOn ? 1 : 0) << guide.Center << guide.Top << guide.Bottom << guide.X << guide.Y;
    return ar;
}

Archive& operator>>(Archive& ar, CHeadGuide& guide)
{
    CheckMajorOne(ar);
    guide.IsOn = ReadFlag(ar) != 0;
    ar >> guide.Center >> guide.Top >> guide.Bottom >> guide.X >> guide.Y;
    return ar;
}

// List: u16 schema (major 1, 2 or 3; the minor is not looked at) | u32 count | count x entry |
//   major >= 2: image trim | major 3: head guide
Archive& operator<<(Archive& ar, const CAspectRatioList& list)
{
    WORD schema = kSchema1;
    if (!IsDefault(list.HeadGuide))
        schema = kSchema3;
    else if (!IsDefault(list.ImageTrim))
        schema = kSchema2;
    ar.WriteSchema(schema);
    ar << DWORD(list.Ratios.size());
    for (const CAspectRatio& ratio : list.Ratios)
        ar << ratio;
    if (schema >= kSchema2)
        ar << list.ImageTrim;
    if (schema >= kSchema3)
        ar << list.HeadGuide;
    return ar;
}

// Entries are appended as they are read, so a list cut short keeps those before the cut.
Archive& operator>>(Archive& ar, CAspectRatioList& list)
{
    const int major = ar.ReadSchema() >> 8;
    if (major < 1 || major > 3)
        THROW_BAD_SCHEMA();
    list.Ratios.clear();
    list.ImageTrim = CImageTrim();
    list.HeadGuide = CHeadGuide();
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        CAspectRatio ratio(false);
        ar >> ratio;
        list.Ratios.append(ratio);
    }
    if (major >= 2)
        ar >> list.ImageTrim;
    if (major >= 3)
        ar >> list.HeadGuide;
    return ar;
}

// A landscape size starts from the square and only beats it; any other size takes the
// first qualifying entry even when it is square. Ties keep the earlier entry.
QSize CAspectRatioList::GetWidestRatio(const QSize& size, bool onlyOn) const
{
    const bool landscape = size.width() > size.height();
    bool found = landscape;
    LONG bestLong = 1;
    LONG bestShort = 1;
    for (const CAspectRatio& ratio : Ratios) {
        if (onlyOn && !ratio.IsOn)
            continue;
        const LONG longSide = std::max(ratio.X, ratio.Y);
        const LONG shortSide = std::min(ratio.X, ratio.Y);
        if (!found || double(longSide) / double(shortSide) > double(bestLong) / double(bestShort)) {
            bestLong = longSide;
            bestShort = shortSide;
            found = true;
        }
    }
    if (landscape)
        return QSize(bestLong, bestShort);
    return found ? QSize(bestShort, bestLong) : size;
}

bool CAspectRatioList::LoadFromProfile()
{
    const std::optional<QByteArray> stored = GetProfileBinary(kGeneralSection, kAspectRatiosEntry);
    if (!stored || stored->isEmpty()) {
        CAspectRatio red(false);
        red.Description = u"4:5";
        red.X = 4;
        red.Y = 5;
        red.Color = Rgb(255, 0, 0);
        CAspectRatio yellow(false);
        yellow.Description = u"5:7";
        yellow.X = 5;
        yellow.Y = 7;
        yellow.Color = Rgb(255, 255, 0);
        CAspectRatio green(false);
        green.Description = u"2:3";
        green.X = 2;
        green.Y = 3;
        green.Color = Rgb(0, 255, 64);
        Append(red);
        Append(yellow);
        Append(green);
        return true;
    }
    QByteArray bytes = *stored;
    try {
        ArchiveMemory ar(bytes.data(), bytes.size());
        ar >> *this;
    } catch (const std::exception&) {
        return false; // a damaged value leaves what was read; the caller only learns it failed
    }
    return true;
}

// What was written is stored even after a failure, as the profile value always was.
bool CAspectRatioList::SaveToProfile() const
{
    ArchiveMemory ar(kProfileGranularity);
    bool written = true;
    try {
        ar << *this;
    } catch (const std::exception&) {
        written = false; // reported by the result
    }
    const QByteArray bytes = ar.GetBuffer()
                                 ? QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()))
                                 : QByteArray();
    WriteProfileBinary(kGeneralSection, kAspectRatiosEntry, bytes);
    return written;
}

CAspectRatioList& GetDefaultAspectRatios()
{
    ProgramWide<CAspectRatioList>& defaults = ProgramWideOf<CAspectRatioList>();
    if (!defaults.loaded) {
        try {
            defaults.value.LoadFromProfile();
        } catch (const std::exception&) {
            // the defaults stay as far as they were read; a new job still gets a list
        }
        defaults.loaded = true;
    }
    return defaults.value;
}

bool SetDefaultAspectRatios(const CAspectRatioList& list)
{
    ProgramWide<CAspectRatioList>& defaults = ProgramWideOf<CAspectRatioList>();
    defaults.value = list;
    defaults.loaded = true;
    return defaults.value.SaveToProfile();
}

bool EditAspectRatioList(CAspectRatioList& list, QWidget* parent)
{
    return GetDocumentDialogs().EditAspectRatioList(list, parent);
}

bool EditDefaultAspectRatios(QWidget* parent)
{
    CAspectRatioList& list = GetDefaultAspectRatios();
    if (!EditAspectRatioList(list, parent))
        return false;
    return list.SaveToProfile();
}

HeadGuideSettings& HeadGuideSettings::Current()
{
    static HeadGuideSettings settings;
    return settings;
}

void HeadGuideSettings::Load()
{
    HeadGuideSettings& settings = Current();
    const HeadGuideSettings defaults;
    settings.LineType = GetProfileInt(kHeadGuideSection, QStringLiteral("LineType"), defaults.LineType);
    settings.LineColor =
        DWORD(GetProfileInt(kHeadGuideSection, QStringLiteral("LineColor"), int(defaults.LineColor)));
    settings.FadeOn = GetProfileInt(kHeadGuideSection, QStringLiteral("FadeOn"), defaults.FadeOn ? 1 : 0) != 0;
    settings.FadeAmount = GetProfileInt(kHeadGuideSection, QStringLiteral("FadeAmount"), defaults.FadeAmount);
}

void HeadGuideSettings::Save()
{
    const HeadGuideSettings& settings = Current();
    WriteProfileInt(kHeadGuideSection, QStringLiteral("LineType"), settings.LineType);
    WriteProfileInt(kHeadGuideSection, QStringLiteral("LineColor"), int(settings.LineColor));
    WriteProfileInt(kHeadGuideSection, QStringLiteral("FadeOn"), settings.FadeOn ? 1 : 0);
    WriteProfileInt(kHeadGuideSection, QStringLiteral("FadeAmount"), settings.FadeAmount);
}
