#pragma once

// The records the grid control exchanges with its owners and its in-place editors: the item
// record of GetItem/SetItem and column templates, the value types, the cell state bits, the
// notification codes and the keys that end an in-place edit.

#include "foundation/gridvaluetypes.h"

#include <QFont>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <QVariant>

#include <cstdint>

// The grid's own colour, in a cell's background or text colour (a COLORREF-style 0x00BBGGRR
// value otherwise).
constexpr uint32_t kGridDefaultColour = 0xFF000000u;

// Which fields of a GridItem are meant.
enum GridItemMask : uint32_t {
    GVIF_TEXT = 0x0001,    // text and text-is-null flag
    GVIF_VALUE = 0x0002,
    GVIF_TYPE = 0x0004,    // value type and type argument
    GVIF_IMAGE = 0x0008,
    GVIF_STATE = 0x0010,
    GVIF_BKCLR = 0x0020,
    GVIF_FGCLR = 0x0040,
    GVIF_FORMAT = 0x0080,
    GVIF_FONT = 0x0100,
    GVIF_ELLIPSIS = 0x0200,
    GVIF_PARAM = 0x1000,
    GVIF_VALUE2 = 0x2000,
};

enum GridCellState : uint32_t {
    GVIS_FOCUSED = 0x01,
    GVIS_SELECTED = 0x02,
    GVIS_DROPHILITED = 0x04,
    GVIS_READONLY = 0x08,
    GVIS_MODIFIED = 0x20,
    GVIS_NOHIGHLIGHT = 0x40,
    GVIS_NOFOCUSFRAME = 0x80,
    GVIS_SINGLECLICKEDIT = 0x100,
};

// A cell's text drawing flags (the numbers of the system text-drawing call, which stored
// templates carry).
enum GridTextFormat : uint32_t {
    DT_LEFT = 0x00,
    DT_CENTER = 0x01,
    DT_RIGHT = 0x02,
    DT_VCENTER = 0x04,
    DT_BOTTOM = 0x08,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOPREFIX = 0x800,
};

enum GridEllipsis : int { kEllipsisNone = 0, kEllipsisEnd = 1, kEllipsisPath = 2, kEllipsisWord = 3 };

// What a cell holds, in the cell's order; the cell and the item record share it.
struct GridCellFields {
    QString text;
    bool textIsNull = true;
    QVariant value;
    int type = GVT_TEXT;
    int typeArg = 0;
    uint32_t state = 0;
    uint32_t format = DT_VCENTER | DT_SINGLELINE;
    int ellipsis = kEllipsisEnd;
    int image = -1;
    uint32_t bkColour = kGridDefaultColour;
    uint32_t fgColour = kGridDefaultColour;
    QFont font;
    int64_t param = 0;
    QVariant value2;
};

// The exchange record of GetItem, SetItem, the column templates and the end of an in-place
// edit (there param carries the key that ended it): the cell's fields, the cell's address and
// the mask of the fields meant.
struct GridItem : GridCellFields {
    int row = -1;
    int column = -1;
    uint32_t mask = 0;
};
Q_DECLARE_METATYPE(GridItem)

// Notification codes the grid sends its owner (the numbers stay those owners compare with).
enum GridNotifyCode : int {
    GVN_CLICK = -2,
    GVN_DBLCLK = -3,
    GVN_SELCHANGING = -100,
    GVN_SELCHANGED = -101,
    GVN_DELETEITEM = -103,
    GVN_BEGINLABELEDIT = -105,
    GVN_ENDLABELEDIT = -106,
    GVN_BEGINDRAG = -109,
    GVN_KEYDOWN = -120,
    GVN_ROWSCHANGING = -123,
    GVN_ROWSCHANGED = -124,
    GVN_SELECTIONCHANGED = -126,
    GVN_DELETEROW = -128,
    GVN_OWNERDRAW = -129,
    GVN_SORTBEGIN = -130,
    GVN_SORTEND = -131,
};

// The keys that end an in-place edit, in the numbering the grid moves by (0: the focus simply
// moved away).
enum GridEndKey : int {
    kEndKeyNone = 0,
    kEndKeyTab = 9,
    kEndKeyCtrlEnter = 10,
    kEndKeyReturn = 13,
    kEndKeyEscape = 27,
    kEndKeyPageUp = 0x21,
    kEndKeyPageDown = 0x22,
    kEndKeyEnd = 0x23,
    kEndKeyHome = 0x24,
    kEndKeyLeft = 0x25,
    kEndKeyUp = 0x26,
    kEndKeyRight = 0x27,
    kEndKeyDown = 0x28,
};

// The other keys the grid tells its owner with GVN_KEYDOWN, by the same numbering (the
// platform's virtual-key codes; F1 to F24 follow kGridKeyF1 in order, and digits, letters and
// Space come as their own codes).
enum GridKey : int {
    kGridKeyBackspace = 0x08,
    kGridKeyInsert = 0x2D,
    kGridKeyDelete = 0x2E,
    kGridKeyAdd = 0x6B,
    kGridKeyF1 = 0x70,
    kGridKeyF2 = 0x71,
};

// What starts an in-place edit (the editor's first character): kEditStartMouse for a click,
// 32 for Space or F2, Backspace 8, Tab 9, 10, Return 13, a typed character as its code point,
// and a navigation key (Page Up to Down) negated, so that a typed "!" to "(" (the same
// numbers) still replaces the text.
constexpr int kEditStartMouse = 1;
constexpr int EditStartKey(GridEndKey key) { return -static_cast<int>(key); }
constexpr bool IsEditStartNavigation(int firstChar) { return firstChar <= -kEndKeyPageUp && firstChar >= -kEndKeyDown; }

// One entry of a column's list of choices: the value a cell takes and the text it shows.
struct GridChoice {
    QVariant value;
    QString text;
};

// The control id the grid gives its in-place editor.
constexpr int kInPlaceEditorId = 8;

using GridChoices = QVector<GridChoice>;
