#pragma once

// The pop-up a grid shows over a cell whose text is cut off: the whole text in the cell's
// font, while the pointer stays over the cell. It holds the mouse while it is shown and hands
// every click on to the window beneath; a key hides it on its way to the focused window. So
// the grid behaves as if the tip were not there.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class CTitleTip : public QWidget {
public:
    CTitleTip();
    ~CTitleTip() override;

    // Makes the (hidden) tip window for the grid given; until then Show and Hide do nothing.
    void Create(QWidget* parent);

    // cell: in the parent's coordinates; xOffset: the text's inset in the cell; hover: where
    // the pointer keeps the tip (the cell when none); font: the parent's when none. Shows the
    // tip only when it is hidden, some window has the focus and the text does not fit.
    void Show(const QRect& cell, const QString& text, int xOffset, const std::optional<QRect>& hover = std::nullopt,
              const std::optional<QFont>& font = std::nullopt);
    // Lets go of the mouse and hides the tip.
    void Hide();

    QString Text() const { return m_text; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnMouseMove(QMouseEvent* event);
    void OnMousePress(QMouseEvent* event);

    QPointer<QWidget> m_parent;
    // In screen coordinates, so that it stays right when the tip moves.
    QRect m_hover;
    QString m_text;
    QFont m_font;
    // Where the click the tip handed on went, for its release.
    QPointer<QWidget> m_pressTarget;
};
