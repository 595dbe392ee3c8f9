#pragma once

// A push button that shows nothing but its icon: no frame, bevel or text. Clicks, checking,
// auto-repeat and the signals are QAbstractButton's.

#include <QAbstractButton>

class IconButton : public QAbstractButton {
public:
    explicit IconButton(QWidget* parent = nullptr);

    // The icon size.
    QSize sizeHint() const override;

protected:
    // Disabled, Active while held down, else Normal; On when checked.
    void paintEvent(QPaintEvent* event) override;
};
