#pragma once

// The "Apply to" menus of the panels of the Images mode: a panel's values go to the image
// after the first selected one, to the rest from the first selected one, to all images (each
// a set of images the view is asked for), or to the defaults of new images.

#include "modes/common/commandtable.h"

#include <functional>
#include <vector>

struct ApplyToCommands {
    int next;
    int rest;
    int all;
    // 0: the panel's values do not go to new images.
    int toNew = 0;
};

// The rows of the commands: `apply` takes the ImageSetRequestEvent scope of the set.
std::vector<CommandHandler> ApplyToRows(const ApplyToCommands& ids, std::function<void(int scope)> apply,
                                        std::function<void()> toNew = {});
// The menu's items, named by id, in the order they stand.
std::vector<CommandItem> ApplyToItems(const ApplyToCommands& ids);
