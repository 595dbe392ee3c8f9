#pragma once

// The template designer mode on the main window: its frame registered as a mode frame.

class CMainFrame_Data;
class CDesignFrame;

// Registers the designer's frame on the main window; the frame lives as long as the window.
// Quitting asks to save a modified template first.
CDesignFrame* RegisterDesignerMode(CMainFrame_Data& mainFrame);
