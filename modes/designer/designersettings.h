#pragma once

// The designer's settings, kept in the profile section "Designer Settings": what the canvas
// shows (rulers, cut marks, grid), snapping, the two layout grids (designs in abstract units,
// layouts in inches or millimetres) and the arrow-key steps. The program's one record is loaded
// at start-up and saved at exit by the application's settings lists; the canvas and its
// dialogs change it in memory.

struct DesignerSettings {
    bool ShowRulers = true;
    bool ShowCutMarks = true;
    bool ShowGrid = false;
    bool SnapToGrid = true;

    bool GridAbstractAuto = true;
    int GridAbstractUnits = 0; // 0 units, 1 percent
    float GridAbstractSpacing = 1.0f;
    int GridAbstractSubdivisions = 2;

    bool GridAbsoluteAuto = true;
    int GridAbsoluteUnits = 0; // 0 inches, 1 centimetres, 2 percent
    float GridAbsoluteSpacing = 1.0f;
    int GridAbsoluteSubdivisions = 4;

    double NudgeAbstractX = 0.1;
    double NudgeAbstractY = 0.1;
    bool NudgeAbsoluteUnits = false; // the absolute steps in millimetres, else inches
    double NudgeAbsoluteX = 0.1;
    double NudgeAbsoluteY = 0.1;

    // Reads the entries, the defaults above for those the profile lacks.
    void Load();
    void Save() const;
};

DesignerSettings& GetDesignerSettings();
