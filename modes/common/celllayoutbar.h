#pragma once

// A view's bar of its four cell-layout buttons, made from the view's layout command ids: a
// click runs the button's command when the view enables it.

#include "modes/common/celllayout.h"

#include <QToolBar>

// The buttons' texts, in the order of the commands.
struct CellLayoutTexts {
    const char* arrangeOff = "One cell";
    const char* arrangeOn = "Arranged cells";
    const char* cellSize = "Cell size";
    const char* lockCellSize = "Lock cell size";
};

template <class View>
QToolBar* BuildViewCellLayoutBar(View& view, int resource, const CellLayoutCommands& ids,
                                 const CellLayoutTexts& texts = {})
{
    return BuildCellLayoutBar(&view, resource,
                              {{ids.arrangeOff, texts.arrangeOff},
                               {ids.arrangeOn, texts.arrangeOn},
                               {ids.cellSize, texts.cellSize},
                               {ids.lockCellSize, texts.lockCellSize}},
                              [&view](int id) {
                                  if (view.OnUpdateCommand(id).value_or(false))
                                      view.OnCommand(id);
                              });
}
