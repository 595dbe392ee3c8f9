#pragma once

// The Orders mode on the main window: its frame registered as a mode frame.

class CMainFrame_Data;
class CTheDocument;
class COrdersFrame;

// Registers the Orders mode's frame on the main window; the frame lives as long as the
// window. Answers the mode's own frame.
COrdersFrame* RegisterOrdersMode(CMainFrame_Data& mainFrame, CTheDocument& document);
