/*
 * Turns a design choice into the objects and positions a sheet is made of. The constructor builds
 * the blocks of the front and, with duplex cutting, of the back; this fetches the background and
 * the plate, which are kept in slots and handed out again on later calls. The dependencies run one
 * way: an automatic page size comes from the plate, a plain background from the page size, and the
 * blocks from background and plate. Nothing here empties the slots, so they rely on the choice
 * staying as it was at construction.
 */
#include "render/sheetpage.h"

#include "render/comcheck.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "render/designrender.h"

using namespace ovuImage;

namespace {

VARIANT Index(LONG i)
{
    return VariantFromI4(i);
}

// Moves every object of a halved plate so that the side's half lies in the new extent.
void ShiftItems(const ImageObjectPtr& plate, double dx, double dy)
{
    auto composite = std::dynamic_pointer_cast<IImageComposite>(plate);
    if (!composite)
        return;
    LONG count = 0;
    CheckCom(composite->GetCount(&count));
    for (LONG i = 0; i < count; ++i) {
        OvuFrame frame;
        CheckCom(composite->GetItemFrame(Index(i), &frame));
        ObjectAttributes attributes;
        CheckCom(composite->GetItemAttributes(Index(i), &attributes));
        frame.cx += dx;
        frame.cy += dy;
        CheckCom(composite->SetItemFrame(Index(i), frame));
        // The attributes can carry a second copy of the position, which has to move along with the
        // item frame or the two would disagree. Relative frames are left alone, because the shift
        // is a length taken from the plate's extent.
        if (attributes.flags == 1 && attributes.frame.units != UNITS_RELATIVE) {
            attributes.frame.cx += dx;
            attributes.frame.cy += dy;
            CheckCom(composite->SetItemAttributes(Index(i), attributes));
        }
    }
}

} // namespace

CSheetPage::CSheetPage(CTheDocument* document, const SheetDesignChoice& choice) : CPage(document), m_choice(choice)
{
    // The side is passed in because a virtual call made during this constructor reaches
    // CSheetPage's own IsBackSide, which answers false, and not a derived override.
    BuildBlocks(SheetFront);
    if (GetDuplexMode() != 0)
        BuildBlocks(SheetBack);
}

bool CSheetPage::IsLayout() const
{
    return Arrangement().Has(SheetArrangement::LayoutBackground);
}

int CSheetPage::GetDuplexMode() const
{
    if (Arrangement().Has(SheetArrangement::DuplexCutLeftRight))
        return 1;
    if (Arrangement().Has(SheetArrangement::DuplexCutTopBottom))
        return 2;
    return 0;
}

const QVector<OvuFrame>& CSheetPage::GetBlocks()
{
    // The back list is filled only for duplex, so without it the front blocks serve whatever
    // IsBackSide says.
    return m_blocks[GetDuplexMode() != 0 && IsBackSide() ? SheetBack : SheetFront];
}

TOvuSize CSheetPage::GetPageSize()
{
    const SheetArrangement& a = Arrangement();
    if (IsLayout()) {
        const ImageObjectPtr layout = Library().GetDesignImage(a.LayoutDesign, false);
        if (!layout)
            return TOvuSize{UNITS_INCH, 0, 0, 0};
        TOvuSize size;
        CheckCom(layout->GetFrame(&size));
        size.extra = 0;
        return size;
    }
    if (a.FixedPageSize)
        return PlainPageSize(a, nullptr);
    const ImageObjectPtr plate = GetPlateObject(SheetFront, false, false);
    if (!plate)
        return TOvuSize{UNITS_INCH, 0, 0, 0};
    TOvuSize extent;
    CheckCom(plate->GetFrame(&extent));
    return PlainPageSize(a, &extent);
}

ImageObjectPtr CSheetPage::GetPageBackground(bool temporary)
{
    ImageObjectPtr& slot = m_backgrounds[temporary ? 1 : 0];
    if (slot)
        return slot;
    if (IsLayout()) {
        const DesignsLibrary library = Library();
        // A layout the library does not have gives null and leaves the slot empty, so the next
        // call asks again; one that is listed but yields no image throws.
        if (!library.HasLayout(Arrangement().LayoutDesign))
            return nullptr;
        slot = library.GetDesignImage(Arrangement().LayoutDesign, temporary);
        if (!slot)
            THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
        return slot;
    }
    ImageObjectPtr page;
    if (FAILED(CreateImageObject(KIND_COMPOSITE, &page)) || !page)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    CheckCom(page->SetFrame(GetPageSize()));
    // An empty composite holds nothing that could differ between the two variants, so both slots
    // share it.
    m_backgrounds[0] = m_backgrounds[1] = page;
    return page;
}

ImageObjectPtr CSheetPage::GetPlateObject(int side, bool temporary, bool landscape)
{
    // Back adds 4, temporary 2 and landscape 1, so the temporary landscape back is slot 7. A
    // failed lookup is not remembered.
    ImageObjectPtr& slot = m_plates[side * 4 + (temporary ? 2 : 0) + (landscape ? 1 : 0)];
    if (slot)
        return slot;
    const DesignsLibrary library = Library();
    if (!library.HasPlate(m_choice.PlateDesign))
        return nullptr;
    ImageObjectPtr plate = library.GetVersionImage(m_choice.PlateDesign, landscape, temporary);
    if (!plate)
        return nullptr;
    const int duplex = GetDuplexMode();
    if (duplex != 0) {
        // Halving works on a clone, so that the object obtained from the library keeps its full
        // extent.
        ImageObjectPtr copy;
        CheckCom(plate->Clone(&copy));
        TOvuSize e;
        CheckCom(copy->GetFrame(&e));
        if (duplex == 1) {
            CheckCom(copy->SetFrame(TOvuSize{e.units, e.width / 2, e.height, 0}));
            // For a plate 8 wide the back keeps 0 to 4, while the front takes 4 to 8, moved left
            // by 4 into the new extent.
            ShiftItems(copy, side == SheetFront ? -e.width / 2 : 0, 0);
        } else {
            CheckCom(copy->SetFrame(TOvuSize{e.units, e.width, e.height / 2, 0}));
            ShiftItems(copy, 0, side == SheetFront ? 0 : -e.height / 2);
        }
        plate = copy;
    }
    slot = plate;
    return slot;
}

ImageObjectPtr CSheetPage::GetCurrentPlateObject(bool temporary, bool landscape)
{
    const int side = GetDuplexMode() != 0 && IsBackSide() ? SheetBack : SheetFront;
    return GetPlateObject(side, temporary, landscape);
}

int CSheetPage::GetCopies()
{
    // Copies are left to the caller only for separate pages. The other arrangements repeat the
    // subject among the entries of the pages and have to report 1 here, or the copies would
    // multiply.
    return Arrangement().Duplicates == SheetArrangement::DuplicatesSeparatePages ? Arrangement().CopiesPerSubject : 1;
}

bool CSheetPage::IsOwnPaper()
{
    return !IsLayout() && !Arrangement().FixedPageSize;
}

TOvuSize CSheetPage::GetPageFrame()
{
    const TOvuSize size = GetPageSize();
    if (size.units == UNITS_INCH)
        return TOvuSize{UNITS_INCH, size.width, size.height, 0};
    if (size.units == UNITS_MM)
        return TOvuSize{UNITS_INCH, size.width / 25.4, size.height / 25.4, 0};
    return TOvuSize{UNITS_INCH, 0, 0, 0};
}

void CSheetPage::BuildBlocks(int side)
{
    QVector<OvuFrame>& blocks = m_blocks[side];
    blocks.clear();
    const ImageObjectPtr background = GetPageBackground(false);
    // Only the extent of the plate is used, and both halves have the same one, so the back's
    // object serves for either side.
    const ImageObjectPtr plate = GetPlateObject(SheetBack, false, false);
    if (!background || !plate)
        return;
    const SheetArrangement& a = Arrangement();
    TOvuSize extent;
    CheckCom(background->GetFrame(&extent));
    if (!IsLayout()) {
        TOvuSize plateExtent;
        CheckCom(plate->GetFrame(&plateExtent));
        const double pageWidth = ConvertUnits(extent.width, extent.units, a.Units);
        blocks = PlainPageBlocks(a, pageWidth, plateExtent, side);
        return;
    }
    const OvuFrame page{extent.units, extent.width / 2, extent.height / 2, extent.width, extent.height, extent.extra};
    const double pageWidth = ConvertUnits(extent.width, extent.units, a.Units);
    // A layout can hold several grids. Their cells are appended in the order found, so the numbers
    // run on: grids of 4 and 6 cells give blocks 0 to 3 and 4 to 9. Both sides walk the same
    // background, which keeps their numbers paired.
    const ParseItemsPtr items = CollectDesignItems(background, QRect(0, 0, 1, 1));
    for (const ParseItemPtr& item : ParseItemList(items)) {
        std::shared_ptr<IUnknown> object;
        CheckCom(item->GetObject(&object));
        auto grid = std::dynamic_pointer_cast<IGridObject>(object);
        ParseItemPtr parent;
        CheckCom(item->GetParent(&parent));
        if (!grid || !parent)
            continue;
        OvuFrame frame;
        CheckCom(item->GetFrame(&frame));
        OvuFrame absolute = page.MapChildFrame(frame);
        absolute = OvuFrame{a.Units, ConvertUnits(absolute.cx, absolute.units, a.Units),
                            ConvertUnits(absolute.cy, absolute.units, a.Units),
                            ConvertUnits(absolute.width, absolute.units, a.Units),
                            ConvertUnits(absolute.height, absolute.units, a.Units), absolute.angle};
        SHORT columns = 0;
        SHORT rows = 0;
        CheckCom(grid->GetAcross(&columns));
        CheckCom(grid->GetDown(&rows));
        blocks += GridBlocks(a, absolute, columns, rows, pageWidth, side);
    }
}
