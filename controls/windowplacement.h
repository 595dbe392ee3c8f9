#pragma once

// The main window's saved placement and the mode that was active when it last closed, kept
// in the profile section "Window State". "MainPlacement" holds the window's geometry as
// QWidget::saveGeometry() writes it (Qt's own versioned record, with the maximised state);
// "LastMode" the mode's number (0: never saved). Loaded at start-up and saved at exit with
// the other settings objects.

#include <QByteArray>

class QWidget;

struct WindowPlacementSettings {
    QByteArray Placement; // as saveGeometry() wrote it; empty when none
    bool HasPlacement = false;
    int LastMode = 0;

    void Load();
    void Save() const;

    // Gives the window its saved geometry and state, before it is shown; false when there is
    // none or it does not read as a geometry (the window then keeps its default placement).
    bool ApplyTo(QWidget* window) const;
    // Keeps the window's geometry and the mode, when the main window closes.
    void StoreFrom(const QWidget* window, int mode);
};

// The application's one object.
WindowPlacementSettings& GetWindowPlacement();
void LoadWindowPlacement();
void SaveWindowPlacement();
