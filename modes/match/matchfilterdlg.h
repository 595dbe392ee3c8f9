#pragma once

// The strip of six radio buttons across the top of the match view that chooses which
// entries the view shows (all, matched, unmatched, no primary, miscmatched, eyes closed).
// The choice is the option "MatchFilter", the same for every job; a click stores it and
// fires MatchFilterEvent, and the buttons follow the option whenever that event comes back.

#include "foundation/event.h"

#include <QWidget>

#include <array>

class CTheDocument;
class QFrame;
class QRadioButton;

class CMatchFilterDlg : public QWidget, public EventSink {
    Q_OBJECT

public:
    // The filter values, in the order of the buttons.
    enum Filter : int { All = 0, Matched = 1, Unmatched = 2, NoPrimary = 3, Miscmatched = 4, EyesClosed = 5 };
    static constexpr int FilterCount = 6;

    explicit CMatchFilterDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CMatchFilterDlg() override;

    // The size of the pane in pixels (template 849).
    static QSize TemplateSize();
    QSize sizeHint() const override { return TemplateSize(); }

    // Checks the button of the option's value; a value out of range checks "all".
    void UpdateChecks();
    QRadioButton* Button(int filter) const { return m_buttons[size_t(filter)]; }
    // What a click on a button does: stores the value and fires MatchFilterEvent.
    void Choose(int filter);

    long OnEvent(EventSource* source, Event& event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CTheDocument& m_document;
    std::array<QRadioButton*, FilterCount> m_buttons{};
    QFrame* m_line = nullptr;
};

// The option "MatchFilter", read as 0 when out of range.
int GetMatchFilter();
