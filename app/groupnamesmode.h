#pragma once

// The Group names mode on the main window: its frame registered as a mode frame.

class CMainFrame_Data;
class CTheDocument;
class CDataGroupNamesFrame;

// Registers the Group names mode's frame on the main window; the frame lives as long as the
// window. Answers the mode's own frame.
CDataGroupNamesFrame* RegisterGroupNamesMode(CMainFrame_Data& mainFrame, CTheDocument& document);
