#pragma once

// Fixed sizes of controls, grids and views, in dialog units, by the class that uses them.
// `Pixels` turns one into pixels with the program's dialog base units (dialogunits.h), which
// are measured once, so a size never changes while the program runs. Unit values with
// fractions are meant: the product is truncated, not rounded.
//
// The three details pages (families, folders, subjects) share one set of sizes, as do the
// two kinds of rows that the order and retouch pages insert.

#include <QSize>

enum class DialogAxis { Horizontal, Vertical };

struct DialogSize {
    double units;
    DialogAxis axis;
};

int Pixels(DialogSize size);

// The check box drawn in the grid's check-box and expand-box cells: 4.8 units each way, each
// side made odd (an even pixel count is raised by one) so the box has a middle pixel.
QSize GridCheckBoxSize();

namespace ButtonListCtlSizes {
inline constexpr DialogSize RowHeight{11, DialogAxis::Vertical};
// The bold font of column 0.
inline constexpr DialogSize BoldFontHeight{7.5, DialogAxis::Vertical};
} // namespace ButtonListCtlSizes

namespace GridCtrlSizes {
inline constexpr DialogSize CheckBoxWidth{4.8, DialogAxis::Horizontal};
inline constexpr DialogSize CheckBoxHeight{4.8, DialogAxis::Vertical};
} // namespace GridCtrlSizes

// CDetailsDataFamiliesPage, CDetailsDataFoldersPage, CDetailsDataItemsPage.
namespace DetailsDataPageSizes {
// Also the least width of that column when it is fitted to its texts after an edit.
inline constexpr DialogSize FirstColumnWidth{11.5, DialogAxis::Horizontal};
inline constexpr DialogSize HeaderRowHeight{9.2, DialogAxis::Vertical};
} // namespace DetailsDataPageSizes

namespace GroupNamesDataViewSizes {
// Of the names grid.
inline constexpr DialogSize FirstColumnWidth{32, DialogAxis::Horizontal};
// Of both grids.
inline constexpr DialogSize HeaderRowHeight{9, DialogAxis::Vertical};
inline constexpr DialogSize PickListEntryHeight{8, DialogAxis::Vertical};
} // namespace GroupNamesDataViewSizes

namespace ImagesViewSizes {
// The square marker in a cell's corner.
inline constexpr DialogSize MarkerWidth{8.5, DialogAxis::Horizontal};
inline constexpr DialogSize MarkerHeight{8.5, DialogAxis::Vertical};
// The image area's inset from the cell's left, top and right edges; the bottom inset leaves
// room for the caption.
inline constexpr DialogSize ImageInset{10, DialogAxis::Vertical};
inline constexpr DialogSize ImageBottomInset{12, DialogAxis::Vertical};
// The caption line, centred in its strip.
inline constexpr DialogSize CaptionHeight{7.8, DialogAxis::Vertical};
} // namespace ImagesViewSizes

namespace ItemsSetDlgSizes {
// Of both grids.
inline constexpr DialogSize ValueColumnWidth{30, DialogAxis::Horizontal};
} // namespace ItemsSetDlgSizes

namespace MatchViewSizes {
// The dark bar at the left of a selected cell; a quarter of it insets the caption.
inline constexpr DialogSize SelectionBarWidth{4, DialogAxis::Horizontal};
// The cell content's inset from the top and right.
inline constexpr DialogSize ContentInset{2.5, DialogAxis::Vertical};
inline constexpr DialogSize CaptionHeight{13, DialogAxis::Vertical};
inline constexpr DialogSize CaptionGap{2, DialogAxis::Vertical};
} // namespace MatchViewSizes

// COrderTextPage and COrdersPage.
namespace OrderPageSizes {
inline constexpr DialogSize FirstColumnWidth{7.5, DialogAxis::Horizontal};
inline constexpr DialogSize HeaderRowHeight{9, DialogAxis::Vertical};
// Inserted rows of the two row kinds.
inline constexpr DialogSize FirstKindRowHeight{10, DialogAxis::Vertical};
inline constexpr DialogSize SecondKindRowHeight{10.5, DialogAxis::Vertical};
} // namespace OrderPageSizes

namespace OtherDetailsViewSizes {
inline constexpr DialogSize FirstColumnWidth{7.5, DialogAxis::Horizontal};
inline constexpr DialogSize HeaderRowHeight{9, DialogAxis::Vertical};
} // namespace OtherDetailsViewSizes

namespace PosesAssignCtlSizes {
inline constexpr DialogSize FontHeight{7.2, DialogAxis::Vertical};
// Before the first pose label.
inline constexpr DialogSize LeftMargin{3.5, DialogAxis::Horizontal};
// Around a pose label's text: on each side, and above and below.
inline constexpr DialogSize LabelPaddingX{2.5, DialogAxis::Horizontal};
inline constexpr DialogSize LabelPaddingY{1.5, DialogAxis::Vertical};
inline constexpr DialogSize LabelGap{3, DialogAxis::Horizontal};
} // namespace PosesAssignCtlSizes

namespace PosesImagesViewSizes {
// The strip of controls at the top of the view.
inline constexpr DialogSize ControlStripHeight{16, DialogAxis::Vertical};
inline constexpr DialogSize StatusLeftMargin{3.5, DialogAxis::Horizontal};
inline constexpr DialogSize StatusIconGap{2.5, DialogAxis::Horizontal};
// A cell's content inset from the top, left and right.
inline constexpr DialogSize ContentInset{5.5, DialogAxis::Vertical};
// Above the bottom inset.
inline constexpr DialogSize CaptionHeight{9.5, DialogAxis::Vertical};
inline constexpr DialogSize CaptionGap{2, DialogAxis::Vertical};
} // namespace PosesImagesViewSizes

namespace PreOrdersPageSizes {
inline constexpr DialogSize FirstColumnWidth{11.5, DialogAxis::Horizontal};
inline constexpr DialogSize HeaderRowHeight{9.2, DialogAxis::Vertical};
// The least extents of the panes before and after the splitter bar.
inline constexpr DialogSize PaneBeforeMinimum{50, DialogAxis::Horizontal};
inline constexpr DialogSize PaneAfterMinimum{50, DialogAxis::Horizontal};
} // namespace PreOrdersPageSizes

namespace RetouchPageSizes {
inline constexpr DialogSize FirstColumnWidth{7.5, DialogAxis::Horizontal};
inline constexpr DialogSize HeaderRowHeight{9, DialogAxis::Vertical};
inline constexpr DialogSize FirstKindRowHeight{10, DialogAxis::Vertical};
inline constexpr DialogSize SecondKindRowHeight{10.5, DialogAxis::Vertical};
inline constexpr DialogSize MarkerWidth{8.5, DialogAxis::Horizontal};
inline constexpr DialogSize MarkerHeight{8.5, DialogAxis::Vertical};
inline constexpr DialogSize PaneBeforeMinimum{50, DialogAxis::Horizontal};
inline constexpr DialogSize PaneAfterMinimum{50, DialogAxis::Horizontal};
} // namespace RetouchPageSizes

// A drawn item box of a page: its decoration and inset are at most these (and at most a
// tenth, and 4 %, of the box's smaller side); a box not larger than the least size each way
// has no decoration.
namespace PageItemBoxSizes {
inline constexpr DialogSize DecorationMaximum{7, DialogAxis::Horizontal};
inline constexpr DialogSize InsetMaximum{2, DialogAxis::Horizontal};
inline constexpr DialogSize DecorationLeastSize{10, DialogAxis::Horizontal};
} // namespace PageItemBoxSizes
