#pragma once

// The layout of a view's thumbnail cells and its four commands, as the views of cells share
// them: one cell, arranged cells, the cell-size pop-up and the cell-size lock. The view
// keeps the arrangement and says which command ids it gives these.

#include "modes/common/commandids.h"
#include "modes/common/commandtable.h"

#include <functional>
#include <optional>
#include <vector>

struct CCellArrange;
class QToolBar;
class COwnerCellCtl;
class QFont;
class QWidget;

struct CellLayoutCommands {
    int arrangeOff;
    int arrangeOn;
    int cellSize;
    int lockCellSize;
};

// The layout commands of the image strips of the Images and Poses modes.
constexpr CellLayoutCommands kImageCellLayout{ImagesCommand::ArrangeOff, ImagesCommand::ArrangeOn,
                                              ImagesCommand::CellSize, ImagesCommand::LockCellSize};

// The buttons' texts, in the order of the commands.
struct CellLayoutTexts {
    const char* arrangeOff = "One cell";
    const char* arrangeOn = "Arranged cells";
    const char* cellSize = "Cell size";
    const char* lockCellSize = "Lock cell size";
};

// How a view's bar of layout buttons looks: the size of its pictures, and whether a separator
// parts the arranging buttons from the cell-size ones.
struct CellLayoutBarLook {
    int pictureSize = 16;
    bool separated = false;
};

// The image strips' bar, and the Match view's smaller one.
constexpr CellLayoutBarLook kStripCellLayoutBar{16, false};
constexpr CellLayoutBarLook kSmallCellLayoutBar{12, true};

// The view's bar of its four layout buttons, each with its text and the program's picture of
// its command; a click runs `click` with the button's command. A view's bar carries no title of
// its own.
QToolBar* BuildCellLayoutBar(QWidget* view, const CellLayoutCommands& ids, const CellLayoutBarLook& look,
                             const CellLayoutTexts& texts, std::function<void(int id)> click);

// The font of a cell's texts: the program's font, `dialogUnits` high (6 pixels at the least),
// of normal weight.
QFont CellTextFont(double dialogUnits);

// The check mark of a layout command; none for another command.
std::optional<bool> CellLayoutChecked(const CellLayoutCommands& ids, const CCellArrange& arrange, int id);

// Gives the list as many cells as the arrangement asks, at most `largestAcross` by
// `largestDown`; a single cell while arranging is off.
void ApplyCellGrid(COwnerCellCtl& list, CCellArrange& arrange, int largestAcross, int largestDown);

// Where the cell-size pop-up starts: at the arrangement's own grid, or at the grid the list
// shows (a single cell while arranging is off).
enum class CellGridStart { Arranged, Shown };

// The cell-size pop-up under the lower left corner of `view`; the grid picked goes to the
// list and the arrangement, and a single cell turns arranging off. False when the pop-up
// closed without a pick.
bool PickCellGrid(QWidget& view, COwnerCellCtl& list, CCellArrange& arrange, CellGridStart start);

// Locks the cells at the size they have in the list, or unlocks them.
void ToggleCellSizeLock(const COwnerCellCtl& list, CCellArrange& arrange);

// Runs a layout command of the view: arranging on or off lays the cells out again by
// `relayout`; after a grid picked in the pop-up or the lock switched, `changed` runs (when
// given). False for another command.
bool RunCellLayoutCommand(int id, const CellLayoutCommands& ids, QWidget& view, COwnerCellCtl& list,
                          CCellArrange& arrange, CellGridStart start, const std::function<void()>& relayout,
                          const std::function<void()>& changed = {});
