#pragma once

// The template designer's command ids: its design file commands, versions and orientations,
// the canvas view's commands, the text dialog's tool bar and the object effects.

#include "modes/common/editcommands.h"

// The Designer's own File commands, its versions and orientations.
namespace DesignCommand {
enum : int {
    New = 33605,
    Open = 33606,
    Save = 33607,
    SaveAs = 33608,
    SplitOrientations = 33619,
    JoinOrientations = 33620,
    HorizontalVersion = 33621,
    VerticalVersion = 33622,
    Properties = 33623,
    Options = 33645,
    PrintableVersion = 33658,
    CloseCompact = 33661,
    MakePreview = 34901,
    DiscardPreview = 34902,
    OpenPreview = 34903,
    TogglePreview = 34904,
    MakeCustomer = 34905,
    DiscardCustomer = 34906,
    OpenCustomer = 34907,
    ToggleCustomer = 34908,
    MakeCustomize = 34909,
    DiscardCustomize = 34910,
    OpenCustomize = 34911,
    ToggleCustomize = 34912,
};
} // namespace DesignCommand

// The commands of the design view. Their names are those the designer has always used, which
// code beyond the modes names too.
enum DesignViewCommand : int {
    ID_EDIT_UNDO = EditCommand::Undo,
    ID_EDIT_REDO = EditCommand::Redo,
    ID_EDIT_CUT = EditCommand::Cut,
    ID_EDIT_COPY = EditCommand::Copy,
    ID_EDIT_PASTE = EditCommand::Paste,
    ID_EDIT_CLEAR = EditCommand::Clear,
    ID_OBJECT_UP = 33617,
    ID_OBJECT_DOWN = 33616,
    ID_OBJECT_TOP = 33615,
    ID_OBJECT_BOTTOM = 33614,
    ID_ALIGN_LEFT = 33664,
    ID_ALIGN_RIGHT = 33665,
    ID_ALIGN_TOP = 33666,
    ID_ALIGN_BOTTOM = 33667,
    ID_ALIGN_CENTER_X = 33668,
    ID_ALIGN_CENTER_Y = 33669,
    ID_SAME_WIDTH = 33670,
    ID_SAME_HEIGHT = 33671,
    ID_SAME_SIZE = 33672,
    ID_SAME_ANGLE = 33673,
    ID_IMAGE_FILL = 33628,
    ID_IMAGE_FIT = 33629,
    ID_IMAGE_STRETCH = 33630,
    ID_SHOW_RULERS = 33643,
    ID_SHOW_CUT_MARKS = 33644,
    ID_SHOW_GRID = 33641,
    ID_SNAP_TO_GRID = 33642,
    ID_SET_MASK = 33633,
    ID_EDIT_CUT_MARKS = 33631,
    ID_INSERT_GRAPHIC = 33609,
    ID_INSERT_TEXT = 33610,
    ID_INSERT_CURVED_TEXT = 33652,
    ID_INSERT_BARCODE = 33611,
    ID_INSERT_BARCODE_2D = 33657,
    ID_INSERT_HOLE = 33612,
    ID_INSERT_LABELED_IMAGE = 33613,
    ID_INSERT_GRID = 33650,
    ID_INSERT_FILL = 33653,
    ID_INSERT_PAGE = 33660,
    ID_EDIT_OBJECT_ATTRIBUTES = 33636,
};

// Commands of the text dialog's tool bar.
enum DesignTextCommand : int {
    ID_TEXT_ALIGN_LEFT = 33301,
    ID_TEXT_ALIGN_RIGHT = 33302,
    ID_TEXT_ALIGN_CENTER = 33303,
    ID_TEXT_BOLD = 33304,
    ID_TEXT_ITALIC = 33305,
    ID_TEXT_UNDERLINE = 33306,
    ID_TEXT_FONT = 33307,
    ID_TEXT_SIZE_UP = 33308,
    ID_TEXT_SIZE_DOWN = 33309,
    ID_TEXT_COLOR = 33310,
    ID_TEXT_AUTO_SIZE = 33312,
    ID_TEXT_SIZE = 33314,
    ID_TEXT_FITTING = 33315,
    ID_TEXT_VALIGN_TOP = 33316,
    ID_TEXT_VALIGN_BOTTOM = 33317,
    ID_TEXT_VALIGN_CENTER = 33318,
    ID_TEXT_KERNING = 33319,
    ID_TEXT_KERNING_LABEL = 33320,
    ID_TEXT_OPACITY = 33321,
};

// The effects commands of the design view.
enum DesignEffectsCommand : int {
    ID_EFFECTS_SET = 34720,
    ID_EFFECTS_COPY = 34721,
    ID_EFFECTS_PASTE = 34722,
};
