#pragma once

// What the panels of the Images mode that work on the selected images follow: whether a
// job is open and whether images are selected, read from the document's events.

class CTheDocument;
class Event;

struct ImagePanelState {
    bool jobOpen = false;
    bool hasSelection = false;

    // Follows a job opened or closed, or the selection changed (asking the view for it);
    // false for another event.
    bool Follow(CTheDocument& document, Event& event);
    // Whether the panel's work may run on the selection now.
    bool CanWork() const { return jobOpen && hasSelection; }
};
