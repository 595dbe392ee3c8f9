/*
 * Builds the command rows and the menu items of an "Apply to" menu from one set of ids; a zero
 * toNew leaves the fourth entry out of both, so that they match.
 */
#include "modes/images/applytorows.h"

#include "modes/images/imagepanelevents.h"

std::vector<CommandHandler> ApplyToRows(const ApplyToCommands& ids, std::function<void(int scope)> apply,
                                        std::function<void()> toNew)
{
    // Each row holds its own copy of apply, so rows may outlive this call.
    std::vector<CommandHandler> rows = {
        {ids.next, "Apply to &next", [apply] { apply(ImageSetRequestEvent::Next); }},
        {ids.rest, "Apply to &rest", [apply] { apply(ImageSetRequestEvent::Rest); }},
        {ids.all, "Apply to &all", [apply] { apply(ImageSetRequestEvent::All); }},
    };
    if (ids.toNew)
        rows.push_back({ids.toNew, "Apply to ne&w", std::move(toNew)});
    return rows;
}

std::vector<CommandItem> ApplyToItems(const ApplyToCommands& ids)
{
    std::vector<CommandItem> items = {CommandRow(ids.next), CommandRow(ids.rest), CommandRow(ids.all)};
    if (ids.toNew)
        items.push_back(CommandRow(ids.toNew));
    return items;
}
