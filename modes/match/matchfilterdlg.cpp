/*
 * Builds the row of filter buttons and keeps it in step with a stored option. A click does not
 * check a button itself: it stores the value and fires an event through the document, and the
 * pane, being subscribed there, receives that event and sets the checks from the option. The
 * option is thus the one source of the state shown.
 */
#include "modes/match/matchfilterdlg.h"

#include "controls/dialogunits.h"
#include "document/core/document.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/match/matchevents.h"

#include <QApplication>
#include <QFrame>
#include <QRadioButton>

namespace {

struct Radio {
    int id;
    const char* text;
    int left;
    int width;
};

// Template 849: every button 3 units down and 11 high.
constexpr Radio kRadios[CMatchFilterDlg::FilterCount] = {
    {4295, "all", 9, 22},          {4296, "matched", 35, 43},     {4297, "unmatched", 82, 49},
    {4298, "no primary", 136, 50}, {4299, "miscmatched", 188, 52}, {4333, "eyes closed", 247, 49},
};

constexpr int kTemplateWidth = 796;

int Right(const QWidget* widget)
{
    // The gap of 4 is in pixels, not dialog units, and keeps a button clear of a neighbour that
    // had to be widened.
    return widget->x() + widget->width() + 4;
}
constexpr int kTemplateHeight = 17;

} // namespace

int GetMatchFilter()
{
    // The cast turns a negative value into a very large one, so a single comparison catches both
    // ends: -1 and 6 both read as 0.
    const unsigned value = unsigned(GetOptions().MatchFilter);
    return value < unsigned(CMatchFilterDlg::FilterCount) ? int(value) : 0;
}

QSize CMatchFilterDlg::TemplateSize()
{
    const DialogUnits units(QApplication::font());
    return QSize(units.x(kTemplateWidth), units.y(kTemplateHeight));
}

CMatchFilterDlg::CMatchFilterDlg(CTheDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    setAutoFillBackground(true);
    const DialogUnits units(font());
    for (int i = 0; i < FilterCount; ++i) {
        const Radio& radio = kRadios[i];
        auto* button = new QRadioButton(QString::fromLatin1(radio.text), this);
        // Not automatic: the buttons show the option, set when the event comes back.
        button->setAutoExclusive(false);
        // The template's places, moved on where this style's indicator needs more room than
        // the template gave, so that no text is cut.
        const int left = i == 0 ? units.x(radio.left) : std::max(units.x(radio.left), Right(m_buttons[size_t(i - 1)]));
        button->setGeometry(left, units.y(3), std::max(units.x(radio.width), button->sizeHint().width()), units.y(11));
        // Qt has already toggled the button when clicked arrives. Setting the check back from code
        // does not emit clicked, so this cannot call itself.
        connect(button, &QRadioButton::clicked, this, [this, button, i] {
            // The click must not change the check itself.
            button->setChecked(!button->isChecked());
            RunCommand([&] { Choose(i); });
        });
        m_buttons[size_t(i)] = button;
    }
    m_line = new QFrame(this);
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    m_line->setGeometry(0, units.y(16), units.x(kTemplateWidth), std::max(1, units.y(1)));
    m_document.Subscribe(this);
    // Needs all the buttons to exist, as it sets every one of them.
    UpdateChecks();
}

CMatchFilterDlg::~CMatchFilterDlg() = default;

void CMatchFilterDlg::UpdateChecks()
{
    const int filter = GetMatchFilter();
    for (int i = 0; i < FilterCount; ++i)
        m_buttons[size_t(i)]->setChecked(i == filter);
}

void CMatchFilterDlg::Choose(int filter)
{
    // The option must be stored before the event is fired, because UpdateChecks reads it while
    // handling the event.
    GetOptions().MatchFilter = filter;
    MatchFilterEvent changed;
    m_document.FireEvent(changed);
}

long CMatchFilterDlg::OnEvent(EventSource*, Event& event)
{
    if (EventCast<MatchFilterEvent>(event))
        UpdateChecks();
    return 0;
}

void CMatchFilterDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the line follows the pane's width; the buttons keep their places.
    m_line->setGeometry(0, m_line->y(), width(), m_line->height());
}
