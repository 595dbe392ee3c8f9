#pragma once

// A button showing a colour; a click opens the colour chooser, and a colour chosen there
// becomes the button's and is announced. Colours are 0x00BBGGRR, as the designs keep them.

#include "platform/wintypes.h"

#include <QToolButton>

class CColourPicker : public QToolButton {
    Q_OBJECT

public:
    explicit CColourPicker(QWidget* parent = nullptr);

    DWORD GetColour() const { return m_colour; }
    // Shows the colour without announcing it.
    void SetColour(DWORD colour);
    // As if the user chose the colour: shown and announced when it differs.
    void Choose(DWORD colour);

signals:
    void colourChanged(DWORD colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnClicked();

    DWORD m_colour = 0;
};
