#pragma once

// The Details mode on the main window: its frame registered as a mode frame.

class CMainFrame_Data;
class CTheDocument;
class CDetailsFrame;

// Registers the Details mode's frame on the main window; the frame lives as long as the
// window. Answers the mode's own frame.
CDetailsFrame* RegisterDetailsMode(CMainFrame_Data& mainFrame, CTheDocument& document);
