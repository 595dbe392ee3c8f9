#pragma once

// A numeric edit with a small drop button at one end. Pressing the button (or Ctrl and the
// period key) opens a pop-up horizontal slider whose thumb lies under the pointer; dragging
// the thumb, clicking the track or using the arrow keys changes the value live: each change
// is shown in the edit and emitted at once, so that a dialog can update its preview while
// the user drags. Typing a value within the slider's range is emitted the same way.
//
// Variants with a unit override FormatValue only; ParseValue reads the leading number.

#include "controls/updownedit.h"

#include <QPointer>
#include <QRect>

class wcSliderPopup;
struct DialogBaseUnits;

// The pop-up's size in pixels from the dialog base units: its width, its height, the length
// of its track and the margin on each side of the track.
struct SliderPopupGeometry {
    int width = 0;
    int height = 0;
    int track = 0;
    int margin = 0;

    static SliderPopupGeometry For(const DialogBaseUnits& units);
};
// The thumb's distance from the track's start for a value (0 when the range is empty).
int SliderThumbOffset(int value, int minimum, int maximum, int track);
// The value at a distance along the track (limited to 0 ... track).
int SliderValueAt(int distance, int minimum, int maximum, int track);

class wcSliderButton : public CUpDownEdit {
    Q_OBJECT

public:
    enum ButtonState { Normal = 0, Pushed = 1, Inactive = 2 };
    // What CheckText makes of the edit's text.
    enum TextCheck { TextInRange = 0, TextOutOfRange = 1, TextNotANumber = 2, TextLoneSign = 3 };

    explicit wcSliderButton(QWidget* parent = nullptr);
    ~wcSliderButton() override;

    // 0: the button at the right end; otherwise at the left.
    void SetButtonSide(int side);
    int GetButtonSide() const { return m_side; }
    void SetButtonShown(bool shown);
    bool IsButtonShown() const { return m_buttonShown; }

    // The slider's range; with limitEdit the edit is ranged to it too, else it takes any number.
    void SetRange(int minimum, int maximum, bool limitEdit);
    // Stores and shows a value within the slider's range; others are ignored.
    void SetPos(int value);
    int GetPos() const { return m_sliderValue; }
    int GetSliderMinimum() const { return m_minimum; }
    int GetSliderMaximum() const { return m_maximum; }

    virtual TextCheck CheckText() const;

    // Opens the slider with its thumb under the screen x (from the keyboard it stays open
    // until closed). Nothing without the button.
    void OpenSlider(int screenX, bool fromKeyboard);
    // The open pop-up, if any.
    wcSliderPopup* Popup() const { return m_popup; }
    // The button as drawn, and where (widget coordinates).
    ButtonState GetButtonState() const;
    QRect GetButtonRect() const { return m_buttonRect; }

signals:
    // The value changed, through the slider or by typing.
    void sliderValueChanged(int value);
    // The slider closed at this value.
    void sliderClosed(int value);

protected:
    // Called when typed text leaves the slider's range.
    virtual void OnInvalidValue() {}

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class wcSliderPopup;
    void LayoutButton();
    void SetButtonState(ButtonState state);
    void OnTextUpdate();
    void OnPopupValue(int value);
    void OnPopupClosed(int value);

    bool m_buttonShown = true;
    int m_side = 0;
    bool m_pressed = false;
    ButtonState m_state = Normal;
    QRect m_buttonRect;
    int m_sliderValue = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    bool m_showingPopupValue = false;
    QPointer<wcSliderPopup> m_popup;
};

// The pop-up slider: a track with a thumb, owned by its button. It closes on Enter, Esc,
// Space, a double click, a press outside it, or when the application is left, and deletes
// itself when closed.
class wcSliderPopup : public QWidget {
    Q_OBJECT

public:
    wcSliderPopup(wcSliderButton* button, int value, int minimum, int maximum, QPoint pointer, bool sticky);

    int GetValue() const { return m_value; }
    int GetThumbOffset() const { return m_thumb; }
    bool IsSticky() const { return m_sticky; }
    const SliderPopupGeometry& Geometry() const { return m_geometry; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Change(int value);
    void FollowX(int x);

    QPointer<wcSliderButton> m_button;
    SliderPopupGeometry m_geometry;
    int m_value;
    int m_minimum;
    int m_maximum;
    int m_step = 1;
    int m_thumb = 0;
    bool m_changed = false;
    bool m_moved = false;
    bool m_dragInside = false;
    bool m_sticky;
    bool m_closed = false;
    int m_startX;
};
