#include "controls/flattab.h"

#include <QPainter>
#include <QTabBar>

namespace {

// The tab bar leaves its painting to the control, which draws the whole of it at once.
class FlatTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Tab texts are cut to this many characters.
constexpr int MaxTabText = 32;

} // namespace

CMyTabCtrl::CMyTabCtrl(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new FlatTabBar(this));
    setDocumentMode(true);
}

void CMyTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    const QColor face = palette().color(QPalette::Button);
    const QColor border = palette().color(QPalette::Mid);
    const QPen borderPen(border, 1);
    const QPen facePen(face, 1);
    const QRect client = rect();

    // Rectangles as the window system gives them: right and bottom exclusive. With no tab
    // the first tab's rectangle is empty at the origin.
    const QTabBar* bar = tabBar();
    auto tabRect = [bar](int index) {
        const QRect r = bar->tabRect(index);
        return r.isValid() ? r.translated(bar->pos()) : QRect(0, 0, 0, 0);
    };
    const QRect first = tabRect(0);
    const int firstBottom = first.top() + first.height();

    painter.fillRect(QRect(client.left(), first.top(), client.width(), firstBottom - first.top()), face);

    // A rectangle from (left, top) to (right, bottom) exclusive, drawn as the window system
    // draws one: the outline on its outer pixels, the inside filled.
    auto drawRect = [&painter](int left, int top, int right, int bottom) {
        if (right - left < 1 || bottom - top < 1)
            return;
        painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    };

    painter.setPen(borderPen);
    painter.setBrush(face);
    drawRect(client.left(), firstBottom - 1, client.left() + client.width(), client.top() + client.height());

    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        const int right = r.left() + r.width();
        const int bottom = r.top() + r.height();
        painter.setPen(borderPen);
        painter.setBrush(face);
        drawRect(r.left(), r.top(), right + 1, bottom);
        if (i == currentIndex()) {
            painter.setPen(facePen);
            painter.drawLine(r.left() + 1, bottom - 1, right, bottom - 1);
        }
        painter.setPen(palette().color(QPalette::ButtonText));
        const QString text = tabText(i).left(MaxTabText);
        painter.drawText(QRect(r.left(), r.top(), r.width() + 1, r.height()),
                         Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    }
}
