#include "document/ui/filterbar.h"

#include <QFrame>

CFilterBar::CFilterBar(CTheDocument& document, QWidget* parent) : QWidget(parent), m_document(document) {}

QFrame* CFilterBar::MakeLine()
{
    m_line = new QFrame(this);
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    return m_line;
}
