#pragma once

// The Match mode on the main window: its frame registered as a mode frame.

class CMainFrame_Data;
class CTheDocument;
class CMatchFrame;

// Registers the Match mode's frame on the main window; the frame lives as long as the
// window. Answers the mode's own frame.
CMatchFrame* RegisterMatchMode(CMainFrame_Data& mainFrame, CTheDocument& document);
