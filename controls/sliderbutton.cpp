/*
 * A value edit draws its own drop button, lays its text out around it and opens a slider pop-up
 * that reports back to it. Typed text goes through OnTextUpdate, while mouse and key actions in
 * the pop-up go through Change to OnPopupValue; both paths store m_sliderValue and emit
 * sliderValueChanged. Two free functions convert between a value and its thumb distance, so
 * opening position, drawing and dragging agree. The pop-up reports through OnPopupClosed and
 * deletes itself on closing, so each side holds the other by QPointer.
 */
#include "controls/sliderbutton.h"

#include "controls/dialogunits.h"
#include "controls/muldiv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

#include <cstdlib>

namespace {

// The longest text the edit's change handling reads.
constexpr int MaxTypedText = 511;

} // namespace

// With base units x = 8 and y = 16 the window is 104 by 22 pixels, the track 84 and the margin
// (104 - 84) / 2 = 10.
SliderPopupGeometry SliderPopupGeometry::For(const DialogBaseUnits& units)
{
    SliderPopupGeometry g;
    g.width = units.x * 52 / 4;
    g.height = units.y * 11 / 8;
    g.track = units.x * 42 / 4;
    g.margin = (g.width - g.track) / 2;
    return g;
}

// Absolute differences keep the offset positive for a range that runs downwards too. For 25 in 0
// ... 100 on a track of 84 the result is 25 * 84 / 100 = 21.
int SliderThumbOffset(int value, int minimum, int maximum, int track)
{
    if (maximum == minimum)
        return 0;
    return MulDiv(std::abs(value - minimum), track, std::abs(maximum - minimum));
}

int SliderValueAt(int distance, int minimum, int maximum, int track)
{
    if (track <= 0)
        return minimum;
    distance = qBound(0, distance, track);
    // Inverse of SliderThumbOffset: a distance of 42 on a track of 84 over 0 ... 100 gives 0 + 42
    // * 100 / 84 = 50.
    return minimum + MulDiv(distance, maximum - minimum, track);
}

// --- the button ---

wcSliderButton::wcSliderButton(QWidget* parent) : CUpDownEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &wcSliderButton::OnTextUpdate);
    LayoutButton();
}

wcSliderButton::~wcSliderButton()
{
    if (m_popup)
        delete m_popup.data();
}

void wcSliderButton::SetButtonSide(int side)
{
    m_side = side;
    LayoutButton();
}

void wcSliderButton::SetButtonShown(bool shown)
{
    m_buttonShown = shown;
    LayoutButton();
}

// The stored slider value is not limited here; OpenSlider limits what it reads from the edit when
// the slider is next opened.
void wcSliderButton::SetRange(int minimum, int maximum, bool limitEdit)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (limitEdit)
        CUpDownEdit::SetRange(minimum, maximum, 1);
    else
        SetNoRange(1);
}

// Unlike OnPopupValue this does not set m_showingPopupValue, so if ShowValue changes the text,
// OnTextUpdate runs and emits sliderValueChanged.
void wcSliderButton::SetPos(int value)
{
    if (value < m_minimum || value > m_maximum)
        return;
    m_sliderValue = value;
    ShowValue(value);
}

// As "%ld%s" reads the text: one number and nothing but blanks after it.
wcSliderButton::TextCheck wcSliderButton::CheckText() const
{
    const QString typed = text();
    if (typed == QLatin1String("+") || typed == QLatin1String("-"))
        return TextLoneSign;
    // Blanks on both sides are dropped, so " 42 " is read as 42, while "12 mm" has characters left
    // after the digits and is no number.
    const QString trimmed = typed.trimmed();
    int at = 0;
    if (at < trimmed.size() && (trimmed[at] == QLatin1Char('+') || trimmed[at] == QLatin1Char('-')))
        ++at;
    const int digitsFrom = at;
    while (at < trimmed.size() && trimmed[at].isDigit() && trimmed[at].unicode() < 128)
        ++at;
    if (at == digitsFrom || at != trimmed.size())
        return TextNotANumber;
    bool fits = false;
    const qint64 value = trimmed.toLongLong(&fits);
    // Too many digits for 64 bits is far outside any range.
    return fits && value >= m_minimum && value <= m_maximum ? TextInRange : TextOutOfRange;
}

wcSliderButton::ButtonState wcSliderButton::GetButtonState() const
{
    return isEnabled() ? m_state : Inactive;
}

void wcSliderButton::SetButtonState(ButtonState state)
{
    if (m_state == state)
        return;
    m_state = state;
    update(m_buttonRect);
}

void wcSliderButton::LayoutButton()
{
    if (!m_buttonShown) {
        // An empty rectangle contains no point and stops paintEvent, so a hidden button is neither
        // drawn nor pressed.
        m_buttonRect = QRect();
        setTextMargins(0, 0, 0, 0);
        update();
        return;
    }
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    const QRect client = rect().adjusted(frame, frame, -frame, -frame);
    // Four fifths of the inner height: 20 pixels high gives a button 16 wide.
    const int width = 8 * client.height() / 10;
    if (m_side == 0)
        m_buttonRect = QRect(client.right() - width + 1, client.top(), width, client.height());
    else
        m_buttonRect = QRect(client.left(), client.top(), width, client.height());
    setTextMargins(m_side == 0 ? 0 : width, 0, m_side == 0 ? width : 0, 0);
    update();
}

void wcSliderButton::resizeEvent(QResizeEvent* event)
{
    CUpDownEdit::resizeEvent(event);
    LayoutButton();
}

void wcSliderButton::paintEvent(QPaintEvent* event)
{
    CUpDownEdit::paintEvent(event);
    if (m_buttonRect.isEmpty())
        return;
    QPainter painter(this);
    const ButtonState state = GetButtonState();
    const QPalette& colours = palette();
    painter.fillRect(m_buttonRect, colours.color(QPalette::Button));
    // Flat: a one-pixel frame, the arrow moved down and right while pushed.
    painter.setPen(colours.color(QPalette::Shadow));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_buttonRect.adjusted(0, 0, -1, -1));
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = m_buttonRect.adjusted(2, 2, -2, -2);
    if (state == Pushed)
        arrow.rect.translate(1, 1);
    if (state == Inactive)
        arrow.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

void wcSliderButton::changeEvent(QEvent* event)
{
    CUpDownEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        SetButtonState(isEnabled() ? Normal : Inactive);
    else if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        LayoutButton();
}

void wcSliderButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_buttonRect.contains(event->pos())) {
        m_pressed = true;
        SetButtonState(Pushed);
        // The slider opens on the press, not the release, so the same held button can go on to
        // drag the thumb.
        OpenSlider(event->globalPos().x(), false);
        return;
    }
    CUpDownEdit::mousePressEvent(event);
}

void wcSliderButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && !m_popup) {
        SetButtonState(m_buttonRect.contains(event->pos()) ? Pushed : Normal);
        return;
    }
    CUpDownEdit::mouseMoveEvent(event);
}

void wcSliderButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        // With the pop-up open the button stays pushed; OnPopupClosed resets it.
        if (!m_popup)
            SetButtonState(Normal);
        return;
    }
    CUpDownEdit::mouseReleaseEvent(event);
}

void wcSliderButton::keyPressEvent(QKeyEvent* event)
{
    // Ctrl with the period (main or keypad) opens the slider. The key is not passed on: here
    // it would reach the edit as a typed "." and clear the field.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Period) {
        // The button's centre serves as the pointer position. With the button hidden nothing
        // opens, yet the key is still swallowed.
        OpenSlider(mapToGlobal(m_buttonRect.center()).x(), true);
        return;
    }
    CUpDownEdit::keyPressEvent(event);
}

void wcSliderButton::OpenSlider(int screenX, bool fromKeyboard)
{
    if (!m_buttonShown || m_popup)
        return;
    int value = GetValue();
    // qMax keeps the limits in order for qBound when the maximum lies below the minimum; the value
    // then becomes the minimum.
    const int limited = qBound(m_minimum, value, qMax(m_minimum, m_maximum));
    if (limited != value) {
        value = limited;
        ShowValue(value);
    }
    SetButtonState(Pushed);

    const DialogBaseUnits units = GetDialogBaseUnits();
    const SliderPopupGeometry g = SliderPopupGeometry::For(units);
    // Shifts the window left so that the thumb lands under screenX: with margin 10, offset 21 and
    // screenX 500 it starts at 469, and 469 + 10 + 21 is 500.
    const int x = screenX - g.margin - SliderThumbOffset(value, m_minimum, m_maximum, g.track);
    const int y = mapToGlobal(QPoint(0, m_buttonRect.top() + m_buttonRect.height())).y() + units.y / 8;
    auto* popup = new wcSliderPopup(this, value, m_minimum, m_maximum, QPoint(screenX, y), fromKeyboard);
    m_popup = popup;
    popup->setGeometry(x, y, g.width, g.height);
    popup->show();
    popup->setFocus();
}

void wcSliderButton::OnTextUpdate()
{
    if (m_showingPopupValue)
        return;
    const int value = ParseValue(text().left(MaxTypedText));
    if (value < m_minimum || value > m_maximum) {
        OnInvalidValue();
        return;
    }
    m_sliderValue = value;
    emit sliderValueChanged(value);
}

void wcSliderButton::OnPopupValue(int value)
{
    m_sliderValue = value;
    // One notification per change: the text set here is not read back as typed.
    m_showingPopupValue = true;
    ShowValue(value);
    m_showingPopupValue = false;
    // repaint draws at once, so the edit shows the new value before receivers of the signal do
    // their work.
    repaint();
    emit sliderValueChanged(value);
}

void wcSliderButton::OnPopupClosed(int value)
{
    // The release belonging to the press on the button may have gone to the pop-up, so the flag is
    // cleared here as well.
    m_pressed = false;
    SetButtonState(isEnabled() ? Normal : Inactive);
    emit sliderClosed(value);
}

// --- the pop-up ---

wcSliderPopup::wcSliderPopup(wcSliderButton* button, int value, int minimum, int maximum, QPoint pointer,
                             bool sticky)
    : QWidget(button, Qt::Popup), m_button(button), m_geometry(SliderPopupGeometry::For(GetDialogBaseUnits())),
      m_value(value), m_minimum(minimum), m_maximum(maximum), m_sticky(sticky), m_startX(pointer.x())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_thumb = SliderThumbOffset(m_value, m_minimum, m_maximum, m_geometry.track);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            close();
    });
}

// Mouse and keys both come through here. The pop-up's own state is updated before the button is
// told, because direct receivers of its signal run inside that call. An unchanged value is
// dropped, so a drag emits only when the value differs.
void wcSliderPopup::Change(int value)
{
    if (value < m_minimum || value > m_maximum || value == m_value)
        return;
    m_value = value;
    m_thumb = SliderThumbOffset(m_value, m_minimum, m_maximum, m_geometry.track);
    update();
    m_changed = true;
    if (m_button)
        m_button->OnPopupValue(value);
}

void wcSliderPopup::FollowX(int x)
{
    Change(SliderValueAt(x - m_geometry.margin, m_minimum, m_maximum, m_geometry.track));
}

void wcSliderPopup::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->pos())) {
        close();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_dragInside = true;
    FollowX(event->pos().x());
}

void wcSliderPopup::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer has not left where the slider opened: the press that opened it still holds.
    if (!m_moved) {
        if (event->globalPos().x() == m_startX)
            return;
        m_moved = true;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging over the slider ends the sticky state, so the next release closes it. Outside the
    // window the thumb still follows x, limited to the track.
    if (rect().contains(event->pos())) {
        m_dragInside = true;
        m_sticky = false;
    }
    FollowX(event->pos().x());
}

void wcSliderPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click on the button released in place has changed nothing, so the slider turns sticky and
    // stays open. A later press on the track without movement leaves it sticky; a drag inside
    // clears that, and the release closes it.
    if (m_sticky || (!m_changed && !m_dragInside)) {
        m_sticky = true;
        return;
    }
    close();
}

void wcSliderPopup::mouseDoubleClickEvent(QMouseEvent*)
{
    close();
}

void wcSliderPopup::keyPressEvent(QKeyEvent* event)
{
    // Escape closes like Enter and does not bring back the old value, since changes were reported
    // as they happened.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        close();
        return;
    case Qt::Key_End:
        Change(m_maximum);
        return;
    case Qt::Key_Home:
        Change(m_minimum);
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        if (m_value > m_minimum)
            Change(qMax(m_minimum, m_value - m_step));
        return;
    case Qt::Key_Up:
    case Qt::Key_Right:
        if (m_value < m_maximum)
            Change(qMin(m_maximum, m_value + m_step));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void wcSliderPopup::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (m_closed)
        return;
    m_closed = true;
    // Read before OnPopupClosed, whose signal receivers may move the focus.
    const bool hadFocus = hasFocus();
    if (m_button) {
        m_button->OnPopupClosed(m_value);
        if (hadFocus)
            m_button->setFocus();
    }
}

void wcSliderPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const DialogBaseUnits units = GetDialogBaseUnits();
    painter.fillRect(rect(), colours.color(QPalette::Button));

    // With y = 16 the track line is at 7, the apex at 9 and f = 10 / 2 = 5, so the base of the
    // triangle lies at 14.
    const int trackY = int(3.5 * units.y / 8);
    const int left = m_geometry.margin;
    const int right = m_geometry.margin + m_geometry.track;
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(left, trackY, right, trackY);
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(left, trackY + 1, right, trackY + 1);

    // The thumb: a triangle pointing up at the value.
    const int apexX = m_geometry.margin + m_thumb;
    const int apexY = 2 + trackY;
    const int f = (5 * units.y / 8) / 2;
    const QPoint triangle[3] = {{apexX, apexY}, {apexX + f, apexY + f}, {apexX - f, apexY + f}};
    painter.setPen(colours.color(QPalette::Shadow));
    painter.setBrush(colours.color(QPalette::Light));
    painter.drawPolygon(triangle, 3);
    if (f > 2) {
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawLine(apexX + 1, apexY + 2, apexX + f - 1, apexY + f - 1);
        painter.drawLine(apexX - f + 2, apexY + f - 1, apexX + f - 2, apexY + f - 1);
        painter.setPen(colours.color(QPalette::Button));
        painter.drawLine(apexX + 1, apexY + 3, apexX + f - 3, apexY + f - 2);
    }
    qDrawWinPanel(&painter, rect(), colours, false);
}
