/*
 * Nests one splitter inside another, fills them with the frame's panes and carries their positions
 * between the profile and the screen. The first resize that finds the frame with a width and a
 * height restores them and sets m_restored, which bars a second restore and lets the destructor
 * write them back.
 */
#include "modes/common/framesplitters.h"

#include "controls/splitters.h"

#include <QEvent>
#include <QLayout>

#include <utility>

// m_inner is built on m_outer, so m_outer must stay declared before it in the class.
CFrameSplitters::CFrameSplitters(QWidget& frame, const QString& frameSection)
    : m_frame(frame),
      m_outerSection(OuterSection(frameSection)),
      m_innerSection(InnerSection(frameSection)),
      m_outer(new CMySplitterWnd(Qt::Horizontal, &frame)),
      m_inner(new CMySplitterWnd(Qt::Vertical, m_outer))
{
    frame.installEventFilter(this);
}

QString CFrameSplitters::OuterSection(const QString& frameSection)
{
    return frameSection + QStringLiteral("\\Split 1");
}

QString CFrameSplitters::InnerSection(const QString& frameSection)
{
    return frameSection + QStringLiteral("\\Split 2");
}

// Runs while the frame's children still stand: they go with the frame's QWidget part.
CFrameSplitters::~CFrameSplitters()
{
    // Without a restore, the splitters' untouched positions would overwrite the stored ones.
    if (m_restored)
        Save();
}

void CFrameSplitters::KeepWith(QWidget* laidOutToo, std::function<void()> saveMore)
{
    m_laidOutToo = laidOutToo;
    m_saveMore = std::move(saveMore);
}

bool CFrameSplitters::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_frame && event->type() == QEvent::Resize)
        OnFrameResized();
    return false;
}

void CFrameSplitters::SetPanes(QWidget* top, QWidget* bottom, QWidget* view)
{
    m_inner->addWidget(top);
    m_inner->addWidget(bottom);
    m_outer->addWidget(m_inner);
    m_outer->addWidget(view);
    m_outer->setStretchFactor(1, 1);
}

void CFrameSplitters::OnFrameResized()
{
    if (m_restored || m_frame.width() <= 0 || m_frame.height() <= 0)
        return;
    // Set before the layouts are activated, so that a resize of the frame they cause does not
    // restore again.
    m_restored = true;
    m_frame.layout()->activate();
    if (m_laidOutToo)
        m_laidOutToo->layout()->activate();
    RestoreFrameSplitters(*m_outer, *m_inner, m_outerSection, m_innerSection);
}

void CFrameSplitters::Save() const
{
    m_outer->SaveState(m_outerSection);
    m_inner->SaveState(m_innerSection);
    if (m_saveMore)
        m_saveMore();
}
