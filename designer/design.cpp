/*
 * Supplies the fallback behaviour of the design interface, the classes for the design kinds, the
 * factory that picks one by type code, and the table of default page sizes. A kind is little more
 * than a row of template arguments, which CDesignKind turns into the answers of the virtual
 * capability methods. The sizes live in one static map: LoadDesignSettings fills it from the
 * profile, the getter converts an entry to the user's units on the way out, and SaveDesignSettings
 * writes the map back.
 */
#include "designer/design.h"

#include "foundation/comerror.h"
#include "foundation/options.h"
#include "imaging/objects/frames.h"
#include "platform/profile.h"

#include <locale.h>
#include <cstdio>

// The base interface's answers for a design without versions of its own.
CDesign::~CDesign() = default;
// The version number is dropped: a design that overrides nothing here answers with its one object
// whatever version is asked for.
DesignObjectPtr CDesign::GetVersionObject(int, bool temporary) { return GetObject(temporary); }
DesignObjectPtr CDesign::GetVersionHorizontalObject(int, bool temporary) { return GetHorizontalObject(temporary); }
// The oriented getters raise E_FAIL, so a design without a horizontal and a vertical layout has to
// be asked HasOrientationVersions first.
DesignObjectPtr CDesign::GetHorizontalObject(bool) { ThrowComError(E_FAIL); }
DesignObjectPtr CDesign::GetVersionVerticalObject(int, bool temporary) { return GetVerticalObject(temporary); }
DesignObjectPtr CDesign::GetVerticalObject(bool) { ThrowComError(E_FAIL); }
void CDesign::MakeOrientationVersions(int, bool) {}
void CDesign::KeepHorizontalVersion(int) {}
void CDesign::KeepVerticalVersion(int) {}

CDesignTemplate::CDesignTemplate() = default;

CDesignTemplate::~CDesignTemplate() = default;

void CDesignTemplate::SetCutMarks(const CCutMarks& marks)
{
    // Setting equal marks returns here, so it does not turn an untouched design into a modified
    // one. The comparison ignores the changed flag.
    if (m_cutMarks == marks)
        return;
    m_cutMarks.horizontal = marks.horizontal;
    m_cutMarks.positions = marks.positions;
    m_cutMarks.units = marks.units;
    // Two flags are raised: this one for the marks alone, the other for the design as a whole.
    m_cutMarks.changed = true;
    SetModifiedFlag();
}

namespace {

// Capabilities of a kind, in the order of the interface.
struct KindFlags {
    int abstractUnits;
    int recordLayout;
    bool plateLayout;
    bool cutMarks;
    bool imageHoles;
    bool orientationVersions;
    bool keepsOrientationSize;
    bool preview;
    bool customer;
    bool customize;
};

// After the type code the arguments follow the order of the getters below: abstract units, record
// layout, plate layout, cut marks, image holes, orientation versions, kept orientation size, then
// the preview, customer and customize versions. Swapping two of the bools still compiles, so check
// a new row against this order.
template <int Type, int A, int R, bool P, bool C, bool H, bool O, bool K, bool PV, bool CU, bool CZ>
class CDesignKind : public CDesignTemplate {
public:
    // Lets MakeKind compare type codes without constructing a design.
    static constexpr int kType = Type;

    int GetType() const override { return Type; }
    int UsesAbstractUnits() const override { return A; }
    int IsRecordLayout() const override { return R; }
    bool IsPlateLayout() const override { return P; }
    bool AllowsCutMarks() const override { return C; }
    bool AllowsImageHoles() const override { return H; }
    bool AllowsOrientationVersions() const override { return O; }
    bool KeepsOrientationSize() const override { return K; }
    bool AllowsPreviewVersion() const override { return PV; }
    bool AllowsCustomerVersion() const override { return CU; }
    bool AllowsCustomizeVersion() const override { return CZ; }
};

} // namespace

// clang-format off
class CDesignPackLayout : public CDesignKind<DESIGN_PACK_LAYOUT, 0, 1, false, true, true, false, false, true, true, true> {};
class CDesignPackPlate : public CDesignKind<DESIGN_PACK_PLATE, 1, 0, true, false, true, true, false, false, false, false> {};
// Differs from CDesignPackPlate, apart from the type code, just in answering 0 for abstract units.
class CDesignPackPlateSized : public CDesignKind<DESIGN_PACK_PLATE_SIZED, 0, 0, true, false, true, true, false, false, false, false> {};
class CDesignGroup : public CDesignKind<DESIGN_GROUP, 0, 0, false, true, true, true, false, false, false, false> {};
class CDesignCompositePage : public CDesignKind<DESIGN_COMPOSITE_PAGE, 0, 0, false, true, true, true, false, false, false, false> {
public:
    // These replace the template's names for this kind. Only version 0 has names; the horizontal
    // layout is "Rotated" and the vertical one "NonRotated". They name stored elements, so a
    // changed string no longer matches designs already written.
    const wchar_t* GetVersionName(int version) const override { return version == 0 ? L"Default" : nullptr; }
    const wchar_t* GetHorizontalVersionName(int version) const override { return version == 0 ? L"Rotated" : nullptr; }
    const wchar_t* GetVerticalVersionName(int version) const override { return version == 0 ? L"NonRotated" : nullptr; }
};
class CDesignCompositeBlock : public CDesignKind<DESIGN_COMPOSITE_BLOCK, 1, 0, true, false, true, false, false, false, false, false> {};
class CDesignCompositeBoard : public CDesignKind<DESIGN_COMPOSITE_BOARD, 1, 0, true, false, true, false, false, false, false, false> {};
class CDesignSubjectStrip : public CDesignKind<DESIGN_SUBJECT_STRIP, 0, 1, false, true, true, false, false, false, false, false> {};
class CDesignFolderHeader : public CDesignKind<DESIGN_FOLDER_HEADER, 0, 1, false, true, false, false, false, false, false, false> {};
class CDesignSheetLayout : public CDesignKind<DESIGN_SHEET_LAYOUT, 0, 0, false, true, false, false, false, false, false, false> {};
class CDesignOrderItemStrip : public CDesignKind<DESIGN_ORDER_ITEM_STRIP, 0, 1, false, true, true, false, false, false, false, false> {};
class CDesignOrderHeader : public CDesignKind<DESIGN_ORDER_HEADER, 0, 1, false, true, true, false, false, false, false, false> {};
// Read by position: abstract units 1, no record or plate layout, no cut marks, then image holes,
// orientation versions and kept orientation size, no preview or customer version, but a customize
// version.
class CDesignPackage : public CDesignKind<DESIGN_PACKAGE, 1, 0, false, false, true, true, true, false, false, true> {};
// clang-format on

namespace {

// A new design of the kind whose type code is `type`; null when none of the kinds has it.
template <class... Kinds>
std::unique_ptr<CDesignTemplate> MakeKind(int type)
{
    // The fold below tests the code against each kind in turn and constructs on a match alone.
    // Code 3 matches none and leaves this null. Codes must stay distinct, since a second match
    // would replace the first object.
    std::unique_ptr<CDesignTemplate> made;
    ((type == Kinds::kType ? void(made = std::make_unique<Kinds>()) : void()), ...);
    return made;
}

} // namespace

std::unique_ptr<CDesignTemplate> CreateDesignTemplate(int type)
{
    // A new kind class has to be added to this list, or its code yields null.
    return MakeKind<CDesignPackLayout, CDesignPackPlate, CDesignPackPlateSized, CDesignGroup, CDesignCompositePage,
                    CDesignCompositeBlock, CDesignCompositeBoard, CDesignSubjectStrip, CDesignFolderHeader,
                    CDesignSheetLayout, CDesignOrderItemStrip, CDesignOrderHeader, CDesignPackage>(type);
}

// The caller owns the raw pointer; deleting it through CDesign works because the destructor is
// virtual. An unknown code passes through as null.
CDesign* CreateDesign(int type) { return CreateDesignTemplate(type).release(); }

namespace {

const QString kDesignSection = QStringLiteral("Design");

std::map<int, ovuImage::TOvuSize>& DefaultSizes()
{
    // Built on first use, so callers need no set-up order; before LoadDesignSettings has run it is
    // simply empty.
    static std::map<int, ovuImage::TOvuSize> sizes;
    return sizes;
}

ovuImage::TOvuSize Size(LONG units, double width, double height) { return {units, width, height, 0.0}; }

// The C runtime reads and writes the sizes with a "." whatever the user's locale, so that
// a size saved under one locale reads back under another.
class CNumericScope {
public:
    // uselocale switches the calling thread only and returns the locale that was in force, which
    // the destructor puts back. Copying is barred because a copy would restore it a second time.
    CNumericScope() : m_saved(uselocale(C())) {}
    ~CNumericScope() { uselocale(m_saved); }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    static locale_t C()
    {
        // Created once and kept for the life of the process, so a scope costs no allocation after
        // the first.
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t m_saved;
};

// Three fields read from the front; anything after them is ignored.
bool ParseSize(const QString& text, ovuImage::TOvuSize* size)
{
    const QByteArray bytes = text.toUtf8();
    int units = 0;
    double width = 0, height = 0;
    // Must stand before the scan: under a locale with a decimal comma, "3 6.5 4" would stop at the
    // "." after two fields and be refused.
    CNumericScope c;
    // All three fields are required; on failure the caller's size is left untouched.
    if (std::sscanf(bytes.constData(), " %d %lf %lf", &units, &width, &height) != 3)
        return false;
    *size = Size(units, width, height);
    return true;
}

} // namespace

void LoadDesignSettings()
{
    auto& sizes = DefaultSizes();
    // Only types 2 and 10 are read, each with the size to use when the profile has no acceptable
    // one.
    for (const auto& [type, fallback] : {std::pair{2, Size(3, 6.0, 4.0)}, std::pair{10, Size(3, 8.0, 12.0)}}) {
        const QString text = GetProfileString(kDesignSection, QStringLiteral("Size%1").arg(type), QString());
        ovuImage::TOvuSize read;
        // The order matters: read has no value until ParseSize succeeds. Units of 0 are refused,
        // and unit code 1 is accepted only if the fallback has it too, so "4 150 100" replaces the
        // 6 x 4 default while "1 6 4" does not.
        const bool accepted = !text.isEmpty() && ParseSize(text, &read) && read.units != 0 &&
                              (read.units == 1) == (fallback.units == 1);
        sizes[type] = accepted ? read : fallback;
    }
}

void SaveDesignSettings()
{
    for (const auto& [type, size] : DefaultSizes()) {
        char text[96];
        CNumericScope c;
        // Type 2 at its default is written as "3 6 4" under "Size2". %g keeps six significant
        // digits, so 123.45678 is stored as 123.457. The longest possible text is well under 96
        // characters.
        std::snprintf(text, sizeof text, "%d %g %g", int(size.units), size.width, size.height);
        WriteProfileString(kDesignSection, QStringLiteral("Size%1").arg(type), QString::fromLatin1(text));
    }
}

// Stored in the units given; conversion waits until the size is asked for.
void SetDefaultDesignSize(int type, const ovuImage::TOvuSize& size) { DefaultSizes()[type] = size; }

ovuImage::TOvuSize GetDefaultDesignSize(int type)
{
    auto found = DefaultSizes().find(type);
    // An unknown type gets a zero size with unit code 0, which stays in the table and is saved
    // with the rest.
    if (found == DefaultSizes().end())
        found = DefaultSizes().emplace(type, Size(0, 0.0, 0.0)).first;
    const ovuImage::TOvuSize entry = found->second;
    // Abstract sizes have no physical length to convert, so they go out as stored.
    if (entry.units == ovuImage::UNITS_ABSTRACT)
        return entry;
    // The option is read on each call, so a change shows at once. The 6 x 4 inch default comes out
    // as 152.4 x 101.6 in millimetres. The result is not written back, so switching units to and
    // fro adds no rounding error to the table.
    const LONG units = GetOptions().UseMetricUnits ? ovuImage::UNITS_MM : ovuImage::UNITS_INCH;
    return {units, ovuImage::ConvertUnits(entry.width, entry.units, units),
            ovuImage::ConvertUnits(entry.height, entry.units, units), entry.extra};
}
