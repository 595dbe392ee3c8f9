#pragma once

// A tab control painted flat in the button-face colour with thin borders instead of the
// style's look: a band behind the tabs, the body framed below them, each tab framed, and the
// selected tab open towards the body.

#include <QTabWidget>

class CMyTabCtrl : public QTabWidget {
    Q_OBJECT

public:
    explicit CMyTabCtrl(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
