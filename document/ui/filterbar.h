#pragma once

// A bar of filter controls across the top of a mode's view: it keeps what the view shows in
// the options and announces each change through the document's events. The frame makes it
// active while the mode is shown; a sunken line runs under its controls.

#include "controls/active.h"
#include "foundation/event.h"

#include <QWidget>

class CTheDocument;
class QFrame;

class CFilterBar : public QWidget, public CActive, public EventSink {
    Q_OBJECT

public:
    CFilterBar(CTheDocument& document, QWidget* parent);

protected:
    // Makes the line under the controls (m_line); the bar places it.
    QFrame* MakeLine();

    CTheDocument& m_document;
    QFrame* m_line = nullptr;
};
