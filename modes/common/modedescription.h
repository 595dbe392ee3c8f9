#pragma once

// What every mode is built from, and how a mode presents itself to the main window. Each
// mode declares its description beside its frame (ImagesMode() in imagesframe.h); the
// program's list of modes names each description once, and the window makes its Mode menu,
// the mode keys, the busy rule and the key remaps from them.

#include <functional>
#include <vector>

class CModeFrame;
class CTheDocument;
class EventSource;

// The main window's commands as a mode runs them and asks after them (its tool bar's file
// buttons): none until a window installs them.
struct ModeCommandRouter {
    std::function<bool(int id)> run;
    std::function<bool(int id)> enabled;
};

// What every mode's frame is made from: the job, the application's events (scanned codes,
// selections made elsewhere) and the main window's commands.
struct ModeContext {
    explicit ModeContext(CTheDocument& document, EventSource* appEvents = nullptr, ModeCommandRouter router = {})
        : document(document), appEvents(appEvents), router(std::move(router))
    {
    }

    CTheDocument& document;
    EventSource* appEvents;
    ModeCommandRouter router;
};

// A key of the main window that runs another command while the mode is current; command 0:
// the key does nothing in the mode.
struct ModeKeyRemap {
    const char* key;
    int command;
};

struct ModeDescription {
    // The rules that differ from the fields' defaults, named where a mode is described.
    ModeDescription& BeginMenuGroup() { beginsMenuGroup = true; return *this; }
    ModeDescription& ShowFirst() { shownFirst = true; return *this; }
    ModeDescription& StayUsableWhileBusy() { usableWhileBusy = true; return *this; }
    ModeDescription& AskOnlyWhileCurrent() { askedWhileInactive = false; return *this; }
    ModeDescription& RemapKeys(std::vector<ModeKeyRemap> remaps) { keyRemaps = std::move(remaps); return *this; }

    // The mode's number, which the window's placement keeps as the mode last shown.
    int number = 0;
    // The command that switches to the mode.
    int switchCommand = 0;
    // Its item in the Mode menu: the text, and after a tab the key that switches to the mode.
    const char* menuItem = nullptr;
    // Items stand in the Mode menu in the order of their places.
    int menuPlace = 0;
    // The window's keys the mode gives to other commands while it is current.
    std::vector<ModeKeyRemap> keyRemaps;
    // Makes the mode's frame.
    CModeFrame* (*create)(const ModeContext& context) = nullptr;
    // A separator stands before the mode's item.
    bool beginsMenuGroup = false;
    // The mode shown when the mode last shown cannot be.
    bool shownFirst = false;
    // Its frame stays usable while the program is busy.
    bool usableWhileBusy = false;
    // Its frame is asked for a command nobody before it took, also while another mode is current.
    bool askedWhileInactive = true;
};

// A mode whose frame is a Frame made from the context, by its number, switch command, item
// in the Mode menu and place there, with the other rules as the fields' defaults say.
template <class Frame>
ModeDescription DescribeMode(int number, int switchCommand, const char* menuItem, int menuPlace)
{
    ModeDescription mode;
    mode.number = number;
    mode.switchCommand = switchCommand;
    mode.menuItem = menuItem;
    mode.menuPlace = menuPlace;
    mode.create = [](const ModeContext& context) -> CModeFrame* { return new Frame(context); };
    return mode;
}
