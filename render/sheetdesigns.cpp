/*
 * Writes sheet arrangements, design choices and the per-plate map to archives, reads them back,
 * and moves the program-wide object of each kind, with the sheet settings, between memory and the
 * profile. LoadSheetDefaults decodes the stored values into those shared objects and
 * SaveSheetDefaults encodes them again; other code changes them through the references the
 * accessors return. A reader must take its fields in the order the matching writer puts them,
 * since the stream holds no field names. The readers fill their target as they go, so Decode gives
 * them a copy.
 */
#include "render/sheetdesigns.h"

#include "document/store/programwide.h"
#include "foundation/archive.h"
#include "foundation/archivecounted.h"
#include "foundation/options.h"
#include "platform/profile.h"

#include <QByteArray>
#include <QDebug>

#include <string>

namespace {

constexpr WORD kArrangementSchema = 0x0100;
constexpr WORD kChoiceSchema = 0x0100;
constexpr int kGrowBy = 4000;

const QString kSection = QStringLiteral("Sheet Defaults");
const QString kSettingsValue = QStringLiteral("Settings");
const QString kDesignsValue = QStringLiteral("Designs");
const QString kArrangeValue = QStringLiteral("Arrange");

template <class T>
QByteArray Encode(const T& object)
{
    ArchiveMemory ar(kGrowBy);
    ar << object;
    // QByteArray copies the bytes, so the result stays valid after the archive is destroyed.
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Decodes a profile value into a copy and hands it back only when the whole value read;
// a missing or empty value gives nothing.
template <class T>
bool Decode(const QString& value, T* object)
{
    const std::optional<QByteArray> bytes = GetProfileBinary(kSection, value);
    if (!bytes || bytes->isEmpty())
        return false;
    // Starting from a copy of the current object matters for the plate map: its reader adds to
    // what is there, so entries missing from the profile survive.
    T decoded = *object;
    QByteArray buffer = *bytes;
    ArchiveMemory ar(buffer.data(), buffer.size());
    try {
        ar >> decoded;
    } catch (const Archive::Exception& error) {
        // A damaged value is dropped whole: the defaults stand, as for a fresh profile.
        qWarning().noquote() << "Sheet Defaults" << value << "ignored:" << error.what();
        return false;
    }
    *object = std::move(decoded);
    return true;
}

} // namespace

// The option is read at construction: changing it later leaves existing arrangements in their old
// units.
SheetArrangement::SheetArrangement() : Units(GetOptions().UseMetricUnits ? 4 : 3) {}

bool SheetArrangement::CountsFit() const
{
    return Across >= 1 && Across <= kMaxSheetItemsAlong && Down >= 1 && Down <= kMaxSheetItemsAlong;
}

// Lengths compare exactly, so 25.4 and 25.41 make different arrangements. A new field has to be
// added here as well as to both archive operators.
bool SheetArrangement::operator==(const SheetArrangement& o) const
{
    return Flags == o.Flags && LayoutDesign == o.LayoutDesign && Across == o.Across && Down == o.Down
        && Landscape == o.Landscape && Units == o.Units && FixedPageSize == o.FixedPageSize
        && PageWidth == o.PageWidth && PageHeight == o.PageHeight && ColumnGap == o.ColumnGap
        && RowGap == o.RowGap && LeftMargin == o.LeftMargin && TopMargin == o.TopMargin && Flow == o.Flow
        && CopiesPerSubject == o.CopiesPerSubject && Duplicates == o.Duplicates;
}

// schema 0x0100 | u32 flags | layout id | i16 across | i16 down | byte landscape | i32 units |
// byte fixed size | f64 width, height, column gap, row gap, left, top | i32 flow |
// i16 copies | i32 duplicates
Archive& operator<<(Archive& ar, const SheetArrangement& a)
{
    ar.WriteSchema(kArrangementSchema);
    ar << a.Flags << a.LayoutDesign << a.Across << a.Down << BYTE(a.Landscape ? 1 : 0) << a.Units
       << BYTE(a.FixedPageSize ? 1 : 0) << a.PageWidth << a.PageHeight << a.ColumnGap << a.RowGap << a.LeftMargin
       << a.TopMargin << a.Flow << a.CopiesPerSubject << a.Duplicates;
    return ar;
}

Archive& operator>>(Archive& ar, SheetArrangement& a)
{
    // Only the high byte must match: 0x0105 gives 1 like 0x0100 and is read with this field order,
    // while 0x0200 gives 2 and is refused.
    if (ar.ReadSchema() >> 8 != kArrangementSchema >> 8)
        THROW_BAD_SCHEMA();
    BYTE landscape = 0;
    BYTE fixed = 0;
    ar >> a.Flags >> a.LayoutDesign >> a.Across >> a.Down >> landscape >> a.Units >> fixed >> a.PageWidth
        >> a.PageHeight >> a.ColumnGap >> a.RowGap >> a.LeftMargin >> a.TopMargin >> a.Flow >> a.CopiesPerSubject
        >> a.Duplicates;
    a.Landscape = landscape != 0;
    a.FixedPageSize = fixed != 0;
    // The target already holds the rejected values when this throws, for instance 0 or 101 across;
    // a caller that needs the old ones must read into a copy, as Decode does.
    if (!a.CountsFit())
        throw Archive::Exception("a sheet arrangement of " + std::to_string(a.Across) + " across and "
                                     + std::to_string(a.Down) + " down: a sheet holds 1 to "
                                     + std::to_string(kMaxSheetItemsAlong) + " of each",
                                 __FILE__, __LINE__);
    return ar;
}

// schema 0x0100 | u32 reserved | plate id | arrangement
Archive& operator<<(Archive& ar, const SheetDesignChoice& choice)
{
    ar.WriteSchema(kChoiceSchema);
    ar << choice.Reserved << choice.PlateDesign << choice.Arrangement;
    return ar;
}

Archive& operator>>(Archive& ar, SheetDesignChoice& choice)
{
    if (ar.ReadSchema() >> 8 != kChoiceSchema >> 8)
        THROW_BAD_SCHEMA();
    ar >> choice.Reserved >> choice.PlateDesign >> choice.Arrangement;
    return ar;
}

// u32 count | per entry in key order: plate id, arrangement
Archive& operator<<(Archive& ar, const PlateArrangementMap& map)
{
    ar << DWORD(map.m_map.size());
    for (const auto& [plate, arrangement] : map.m_map)
        ar << plate << arrangement;
    return ar;
}

Archive& operator>>(Archive& ar, PlateArrangementMap& map)
{
    // The map is not emptied first. An entry with counts outside the limits throws from the
    // arrangement reader, so a single bad entry makes Decode drop the whole stored map.
    ReadCountedPairs<DWORD, CObjectID, SheetArrangement>(
        ar, [&map](const CObjectID& plate, const SheetArrangement& arrangement) { map.m_map[plate] = arrangement; });
    return ar;
}

SheetSettings& DefaultSheetSettings()
{
    return ProgramWideOf<SheetSettings>().value;
}

SheetDesignChoice& DefaultSheetDesign()
{
    return ProgramWideOf<SheetDesignChoice>().value;
}

PlateArrangementMap& PlateArrangements()
{
    return ProgramWideOf<PlateArrangementMap>().value;
}

void LoadSheetDefaults()
{
    // The three values stand alone: one that is absent or damaged does not keep the others from
    // loading.
    Decode(kSettingsValue, &DefaultSheetSettings());
    Decode(kDesignsValue, &DefaultSheetDesign());
    Decode(kArrangeValue, &PlateArrangements());
}

void SaveSheetDefaults()
{
    WriteProfileBinary(kSection, kSettingsValue, Encode(DefaultSheetSettings()));
    WriteProfileBinary(kSection, kDesignsValue, Encode(DefaultSheetDesign()));
    WriteProfileBinary(kSection, kArrangeValue, Encode(PlateArrangements()));
}
