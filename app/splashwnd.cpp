/*
 * Paints a picture with the product's title and legal text and shows it in a frameless window that
 * goes away on a click, a key press or a timeout. Show creates the window and makes it a filter on
 * the application's events; StartCloseTimer and RunModal then act on that same window through
 * g_current and do nothing when it is null. Input, Hide and a timeout inside RunModal's loop end
 * in Close, which also ends that loop. A timeout outside the loop only sets g_timerExpired, which
 * RunModal reads when it is called.
 */
#include "app/splashwnd.h"

#include "controls/memdc.h"
#include "foundation/versioninfo.h"
#include "foundation/myexception.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>


namespace {

// String 101.
const QString kAppTitle = QStringLiteral("Quillmar");
const QString kPrivateBuildPrefix = QStringLiteral("Private build \u00B7 ");
const QString kVersionInfix = QStringLiteral(" Version ");
const QString kDateSeparator = QStringLiteral(" \u00B7 ");
const QString kFontFace = QStringLiteral("Helvetica");

constexpr double kTitleFontUnits = 9;
constexpr double kNormalFontUnits = 7.5;
constexpr double kSideMarginUnits = 6;
constexpr double kBottomMarginUnits = 6;
constexpr double kLineGapUnits = 0.8;

const QSize kPictureSize(480, 300);

// Set by Show and cleared by Close or the destructor. The window deletes itself, so nobody may
// delete it through this pointer.
CSplashWnd* g_current = nullptr;
bool g_timerExpired = false;
bool g_inModalLoop = false;

// A font whose line (ascent, descent and leading) is at most `height` pixels: the height is
// the character cell's, as fonts are asked for on the platform the sizes were made for.
QFont CellFont(int height, bool bold)
{
    QFont font(kFontFace);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    // The pixel size is only a first guess, since a font's ascent and descent together can exceed
    // it. The size goes down pixel by pixel until the line fits.
    for (int size = std::max(height, 1); size > 1; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= height)
            break;
    }
    return font;
}

bool IsClosingInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A press on a window's title bar or border comes as this type, not as a plain mouse press.
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

} // namespace

SplashLayout SplashLayoutFor(QSize picture, DialogBaseUnits units)
{
    SplashLayout layout;
    layout.titleFontHeight = units.ToPixelsY(kTitleFontUnits);
    layout.normalFontHeight = units.ToPixelsY(kNormalFontUnits);
    const int left = units.ToPixelsX(kSideMarginUnits);
    const int right = picture.width() - left;
    const int y0 = picture.height() - units.ToPixelsY(kBottomMarginUnits);
    const int f = layout.normalFontHeight;
    const int g = units.ToPixelsY(kLineGapUnits);
    // A row of height f and a gap stay free between the legal line and y0. With a picture 300
    // high, a bottom margin of 12, f = 15 and g = 2, y0 is 288 and legalTop 256: the legal line
    // takes rows 256 to 270 and the title 239 to 253. Both corners of a QRect built from points
    // belong to it, hence the "- 1" at the right and bottom.
    const int legalTop = y0 - f - g - f;
    layout.legal = QRect(QPoint(left, legalTop), QPoint(right - 1, y0 - f - g - 1));
    layout.title = QRect(QPoint(left, legalTop - g - f), QPoint(right - 1, legalTop - g - 1));
    return layout;
}

QString SplashTitle(const CVersionInfo* info)
{
    if (!info)
        return kPrivateBuildPrefix;
    if (!(info->FileFlags() & VS_FF_PRIVATEBUILD))
        return info->GetValue(QStringLiteral("ProductName")) + kVersionInfix +
               info->GetValue(QStringLiteral("ProductVersion"));
    const QString computer = info->GetValue(QStringLiteral("BuildComputer"));
    const QString user = info->GetValue(QStringLiteral("BuildUser"));
    const QString date = info->GetValue(QStringLiteral("BuildDate"));
    QString title = kPrivateBuildPrefix;
    if (!computer.isEmpty() && !user.isEmpty())
        title += QStringLiteral("\\\\") + computer + QLatin1Char('\\') + user;
    else
        title += info->GetValue(QStringLiteral("PrivateBuild"));
    if (!date.isEmpty())
        title += kDateSeparator + date;
    return title;
}

QImage SplashPicture()
{
    QImage picture(kPictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), QSizeF(kPictureSize));
    // Dark below, where the white texts go.
    QLinearGradient sky(all.topLeft(), all.bottomLeft());
    sky.setColorAt(0, QColor(38, 70, 120));
    sky.setColorAt(0.55, QColor(22, 40, 72));
    sky.setColorAt(1, QColor(10, 16, 30));
    painter.fillRect(all, sky);

    // A lens: rings around a glowing centre, and a quill across it.
    const QPointF centre(340, 120);
    QRadialGradient glow(centre, 95);
    glow.setColorAt(0, QColor(255, 214, 140, 220));
    glow.setColorAt(0.35, QColor(230, 140, 70, 140));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 95, 95);
    painter.setBrush(Qt::NoBrush);
    // The radii are 40, 57, 74 and 91, so the rings stay inside the glow of radius 95, while the
    // alpha falls from 150 to 60 and the pen from 3 to 1.5.
    for (int ring = 0; ring < 4; ++ring) {
        painter.setPen(QPen(QColor(255, 255, 255, 150 - ring * 30), 3 - ring * 0.5));
        painter.drawEllipse(centre, 40.0 + ring * 17, 40.0 + ring * 17);
    }
    QPainterPath quill;
    quill.moveTo(250, 215);
    quill.cubicTo(300, 150, 380, 70, 455, 30);
    quill.cubicTo(420, 95, 360, 160, 262, 212);
    quill.closeSubpath();
    painter.setPen(QPen(QColor(250, 250, 250), 1.5));
    painter.setBrush(QColor(250, 250, 250, 200));
    painter.drawPath(quill);
    painter.drawLine(QPointF(250, 215), QPointF(236, 236));

    QFont name(kFontFace);
    name.setPixelSize(54);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(28, 40, 300, 70), Qt::AlignLeft | Qt::AlignVCenter, kAppTitle);
    painter.setPen(QPen(QColor(255, 190, 110), 3));
    painter.drawLine(QPointF(32, 112), QPointF(200, 112));
    return picture;
}

CSplashWnd::CSplashWnd(QWidget* owner, const QImage& picture)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(picture)
{
    // Qt then doesn't erase the background before a paint, so paintEvent must cover the whole
    // window; the fixed size equal to the picture's ensures that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setWindowTitle(kAppTitle);
    setFixedSize(m_picture.size());

    CVersionInfo info;
    const bool loaded = info.Load();
    m_title = SplashTitle(loaded ? &info : nullptr);
    m_legal = info.GetValue(QStringLiteral("LegalCopyright"));

    QRect area = owner ? owner->frameGeometry() : QRect();
    if (area.isEmpty() && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry();
    move(area.center() - rect().center());

    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        TRY_COMMAND { OnCloseTimer(); }
        CATCH_COMMAND
    });
}

CSplashWnd::~CSplashWnd()
{
    // Matters when the owner deletes its child window without Close: the pointer and the filter
    // must not outlive the window, and RunModal must not wait on. After Close both conditions are
    // false.
    if (g_current == this) {
        g_current = nullptr;
        qApp->removeEventFilter(this);
    }
    if (m_loop)
        m_loop->quit();
}

void CSplashWnd::Show(bool startup, QWidget* owner)
{
    Q_UNUSED(startup);
    if (g_current)
        return;
    const QImage picture = SplashPicture();
    if (picture.isNull())
        return;
    g_current = new CSplashWnd(owner, picture);
    // The flag may still be set from an earlier window, and RunModal would then close the new one
    // at once.
    g_timerExpired = false;
    g_inModalLoop = false;
    qApp->installEventFilter(g_current);
    g_current->show();
    // Paints now, without waiting for an event loop, which start-up may not reach for a while.
    g_current->repaint();
}

void CSplashWnd::StartCloseTimer(int milliseconds)
{
    if (!g_current)
        return;
    g_current->update();
    g_current->m_closeTimer.start(milliseconds);
}

void CSplashWnd::RunModal()
{
    if (!g_current)
        return;
    // The time ran out before the loop began, and the single-shot timer won't fire again to end
    // it.
    if (g_timerExpired) {
        g_current->Close();
        return;
    }
    QEventLoop loop;
    g_current->m_loop = &loop;
    g_inModalLoop = true;
    // Returns once Close or the destructor quits the loop. The window may be gone by then, so only
    // the global flag is touched afterwards.
    loop.exec();
    g_inModalLoop = false;
}

void CSplashWnd::Hide()
{
    if (g_current)
        g_current->Close();
}

CSplashWnd* CSplashWnd::Current()
{
    return g_current;
}

bool CSplashWnd::FilterInput(const QEvent* event)
{
    if (!g_current || !IsClosingInput(event))
        return false;
    g_current->Close();
    // Quitting the loop only asks it to end, so the flag still holds here. Inside RunModal the
    // event therefore goes on to its receiver; outside it is swallowed.
    return !g_inModalLoop;
}

void CSplashWnd::Close()
{
    // Cleared first, so that whatever runs during the rest of the closing finds no current window.
    if (g_current == this) {
        g_current = nullptr;
        qApp->removeEventFilter(this);
    }
    // A late timeout would set the flag shared with the next window.
    m_closeTimer.stop();
    if (m_loop) {
        m_loop->quit();
        m_loop = nullptr;
    }
    hide();
    // Close can run inside this object's own event filter or timer handler, so the deletion waits
    // until control is back in an event loop.
    deleteLater();
}

void CSplashWnd::OnCloseTimer()
{
    if (g_inModalLoop)
        Close();
    else
        g_timerExpired = true;
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event)
{
    Q_UNUSED(watched);
    bool consumed = false;
    TRY_COMMAND { consumed = FilterInput(event); }
    CATCH_COMMAND
    return consumed;
}

// The title's rectangle is only as high as the normal font, though its own font is larger. Bottom
// alignment and TextDontClip let it grow upwards, away from the legal line.
void CSplashWnd::paintEvent(QPaintEvent*)
{
    TRY_COMMAND
    {
        QPainter painter(this);
        CMemDC dc(painter, rect());
        dc->drawImage(0, 0, m_picture);
        const SplashLayout layout = SplashLayoutFor(m_picture.size(), GetDialogBaseUnits());
        const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextDontClip;
        dc->setPen(Qt::white);
        dc->setFont(CellFont(layout.titleFontHeight, true));
        dc->drawText(layout.title, flags, m_title);
        dc->setFont(CellFont(layout.normalFontHeight, false));
        dc->drawText(layout.legal, flags, m_legal);
        dc.Flush();
    }
    CATCH_COMMAND
}
