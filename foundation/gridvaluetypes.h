#pragma once

// A grid cell's value type: how its text and value convert, how it is drawn and edited. The
// grid control draws and edits by it; the detail-field kinds name the cell that shows each.

enum GridValueType : int {
    GVT_TEXT = 0,
    GVT_CHOICE = 1,     // one of the column's choices
    GVT_MULTILINE = 2,
    GVT_INTEGER = 3,
    GVT_REAL = 4,       // type argument: number of decimals
    GVT_DATE = 5,
    GVT_CURRENCY = 6,
    GVT_CHECKBOX = 7,
    GVT_OWNERDRAW = 8,
    GVT_EXPANDBOX = 9,
    GVT_BUTTON = 10,
};
