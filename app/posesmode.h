#pragma once

// The Poses mode on the main window: its frame registered as a mode frame.

class CMainFrame_Data;
class CTheDocument;
class CPosesFrame;

// Registers the Poses mode's frame on the main window; the frame lives as long as the
// window. Answers the mode's own frame.
CPosesFrame* RegisterPosesMode(CMainFrame_Data& mainFrame, CTheDocument& document);
