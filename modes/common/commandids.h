#pragma once

// The command ids that more than one mode answers, each named once, by topic (Edit image,
// Find next, Add order); the main window's own commands are in foundation/commandids.h and
// the standard Edit ones in editcommands.h. A command that only one mode answers is named in
// that mode's folder (modes/<mode>/<mode>commands.h), which includes this header. The
// document's commands that modes run (Export images, the reports) go by their own names
// (DocumentCommand).

#include "foundation/commandids.h"
#include "modes/common/editcommands.h"

// Image commands that the Images mode and other modes' image strips and pages answer (the
// Images mode's own are in modes/images/imagescommands.h).
namespace ImagesCommand {
enum : int {
    Activate = 32951,
    EditImage = 33003,
    ImagesOff = 33008,
    ImagesOn = 33009,
    Remove = 33010,
    ArrangeOff = 33012,
    ArrangeOn = 33013,
    CellSize = 33014,
    LockCellSize = 33015,
    MarkRetouching = 35249,
};
} // namespace ImagesCommand

// Finding a folder, subject or family and stepping through what was found: the Match mode's
// Find menu, the images find panel and the Orders mode's tools pane.
namespace FindCommand {
enum : int { Folder = 33723, Subject = 33724, Next = 33725, Previous = 33726, Family = 33731 };
} // namespace FindCommand

// Order commands that the Details and Orders modes answer alike, and those of the Orders
// mode that its pre-orders and retouching pages answer (modes/preorders).
namespace OrderCommand {
enum : int {
    RemoveOrder = 34006,
    AssumePaid = 34402,
    AssumeUnpaid = 34403,
    MarkPaid = 34404,
    MarkUnpaid = 34405,
    EnterComment = 34406,
    ProcessRawOrders = 34407,
    UnprocessRawOrders = 34408,
    RetouchingCompleted = 34923,
    AddOrder = 35285,
    NewOrderSet = 35407,
    RenameOrderSet = 35408,
    RemoveOrderSet = 35409,
    EditCustomer = 35435,
};
} // namespace OrderCommand

