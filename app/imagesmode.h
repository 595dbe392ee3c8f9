#pragma once

// The Images mode on the main window: its frame registered as a mode frame, and the
// command-line switches handed to its view.

class CMainFrame_Data;
class CTheDocument;
class CIndividualImagesFrame;

// Registers the Images mode's frame on the main window; the frame lives as long as the
// window. Answers the mode's own frame.
CIndividualImagesFrame* RegisterImagesMode(CMainFrame_Data& mainFrame, CTheDocument& document);
