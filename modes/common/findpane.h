#pragma once

// A mode's pane of find fields, shown beside its views: it acts only while its mode is current
// and its job is open, beeps where nothing is found, and steps through its results with two
// arrow buttons.

#include "document/ui/objectlookup.h"

class QLineEdit;
class QRect;
class QToolButton;

class CModeFindPane : public CFindFieldsPane {
public:
    using CFindFieldsPane::CFindFieldsPane;

    // Set by the frame while the pane's mode is current; leaving it hides the pop-ups.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    bool IsJobOpen() const { return m_jobOpen; }
    QToolButton* NextButton() const { return m_next; }
    QToolButton* PreviousButton() const { return m_previous; }
    // How many times the pane beeped.
    int GetBeeps() const { return m_beeps; }

    virtual bool OnCommand(int id) = 0;
    // The step buttons follow the results.
    virtual void UpdateButtons() = 0;

protected:
    // The two step buttons at their places; a click runs the command.
    void AddStepButtons(const QRect& previous, const QRect& next, int previousCommand, int nextCommand);
    void Beep();
    // The edit's text selected and the focus in it, ready for the next search.
    static void Focus(QLineEdit* edit);
    // The candidate chosen in the pop-up, which closes; none, with a beep, when none is.
    CObjectID TakePick(CObjectPickPopup& popup);
    // The lookup's candidates for the text, in the pop-up under the edit.
    static void ShowCandidates(CObjectPickPopup& popup, CObjectLookup& lookup, QLineEdit* under, const QString& text);
    // The lookup built afresh for the field chosen in its list.
    static void Rebuild(CObjectLookup& lookup);

    bool m_active = false;
    bool m_jobOpen = false;

private:
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    int m_beeps = 0;
};
