#pragma once

// A view's bar of its four cell-layout buttons, made from the view's layout command ids: a
// click runs the button's command when the view enables it.

#include "modes/common/celllayout.h"

#include <QToolBar>

template <class View>
QToolBar* BuildViewCellLayoutBar(View& view, const CellLayoutCommands& ids,
                                 const CellLayoutBarLook& look = kStripCellLayoutBar, const CellLayoutTexts& texts = {})
{
    return BuildCellLayoutBar(&view, ids, look, texts, [&view](int id) {
        if (view.OnUpdateCommand(id).value_or(false))
            view.OnCommand(id);
    });
}
