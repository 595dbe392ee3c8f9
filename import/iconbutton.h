#pragma once

// A push button that draws nothing but its icon: disabled when disabled, active while the
// mouse is over it, on while checked. Everything else is the standard button.

#include <QAbstractButton>

class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit IconButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};
