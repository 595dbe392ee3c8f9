#pragma once

// A mode's pane of find fields, shown beside its views: it acts only while its mode is current
// and its job is open, follows the job's detail fields and objects in its lookups, beeps where
// nothing is found, and steps through its results with two arrow buttons. Its commands are
// rows (handler, enabling, menu text): the menus, the frame's lookup and the step buttons all
// go by them.

#include "document/ui/objectlookup.h"
#include "foundation/objectid.h"
#include "modes/common/beeper.h"
#include "modes/common/commandtable.h"

#include <QList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CMenuList;
class CTheDocument;
class QLineEdit;
class QToolButton;

class CModeFindPane : public CFindFieldsPane {
public:
    // The commands of the two step buttons.
    struct StepCommands {
        int previous;
        int next;
    };
    // keep: how a kind's chosen field is found again when its list of fields is refilled;
    // staleOnChanges: a changed folder or family makes its kind's lookup stale too.
    CModeFindPane(QWidget* parent, StepCommands steps, CObjectLookup::KeepField keep, bool staleOnChanges = false);
    ~CModeFindPane() override;

    // Set by the frame while the pane's mode is current; leaving it hides the pop-ups.
    void SetActive(bool active);
    bool IsActive() const { return m_modeCurrent; }
    bool IsJobOpen() const { return m_jobOpen; }
    QToolButton* NextButton() const { return m_next; }
    QToolButton* PreviousButton() const { return m_previous; }
    // How many times the pane beeped.
    int GetBeeps() const { return m_beeper.Count(); }
    // The match entries found last (those of a subject, folder or family), which the step
    // commands go through, and the place of the one shown among them (-1: none).
    const QList<CObjectID>& FoundEntries() const { return m_found; }
    int FoundShown() const { return m_shown; }

    // The pane's commands, asked once: the menus take their texts and keys from them.
    const CommandHandlers& Rows();
    // Whether a command of the pane is enabled now, as its row says; none for one it leaves
    // to others.
    virtual std::optional<bool> OnUpdateCommand(int id);
    // Runs a command of the pane behind its enabling (a disabled one is taken without
    // running); false for one it leaves to others. The step buttons follow.
    bool OnCommand(int id);
    // The step buttons enabled as their commands are.
    void UpdateButtons();

    // The job opened or closed, a kind's fields or objects changed, else OnOtherEvent.
    long OnEvent(EventSource* source, Event& event) override;

protected:
    // The pane's commands but the two steps, each written once.
    virtual std::vector<CommandHandler> PaneCommands() = 0;
    // The step commands: a step through the results by +1 or -1, and whether it may be taken
    // now; by default through the match entries found.
    virtual void Step(int by);
    virtual bool CanStep(int by);
    // The match entries found for an object in the job: the first is shown (the match view
    // is told to select it), a beep where there are none.
    void ShowFound(CTheDocument& document, QList<CObjectID> entries);
    // No entries found, as after the job closed.
    void ForgetFound();
    // The row of a command that puts the focus in the kind's find field `edit` and offers its
    // candidates again (`search`), with its menu text: enabled while the mode is current and
    // the field is.
    CommandHandler FindFieldRow(int id, Kind kind, QLineEdit* edit, std::function<void()> search);

    // The pane's title, and its size in dialog units of its font: a fixed width, a least height.
    void SetUpPane(const QString& title, int width, int minimumHeight);
    // A child put at its place in dialog units.
    QWidget* Place(QWidget* child, int left, int top, int width, int height) const;
    // The two step buttons; a click runs the step command. The pane puts them where it wants
    // them.
    void MakeStepButtons();
    // The two step buttons at their places in dialog units.
    void AddStepButtons(int previousLeft, int nextLeft, int top);

    virtual void OnJobOpened() = 0;
    virtual void OnJobClosed() = 0;
    // The kind's edits once its lookup is built for another field.
    virtual void OnLookupRebuilt(Kind kind) = 0;
    virtual void OnOtherEvent(Event& /*event*/) {}

    // Delayed, the beep sounds once the click or key that asked has done.
    void Beep(bool delayed = false);
    // The edit's text selected and the focus in it, ready for the next search.
    static void Focus(QLineEdit* edit);
    // Enter in a "Find image" edit: the individual image with the number the text starts with
    // (a scanner's suffix may follow it), or with the text as its file name or name, is
    // announced and the text selected for the next; a beep where there is none.
    void FindImageOf(CTheDocument& document, QLineEdit* edit, bool byNumber);
    // The candidate chosen in the pop-up, which closes; none, with a beep, when none is.
    CObjectID TakePick(CObjectPickPopup& popup, bool delayedBeep = false);
    // The lookup's candidates for the text, in the pop-up under the edit; `sayNothingFound`:
    // where there are none, the pop-up says so.
    static void ShowCandidates(CObjectPickPopup& popup, CObjectLookup& lookup, QLineEdit* under, const QString& text,
                               bool sayNothingFound = true);
    // The kind's lookup, made on its list of fields.
    void AddLookup(CTheDocument& document, Kind kind, CMenuList* via);
    CObjectLookup& LookupOf(Kind kind) { return *m_lookups[size_t(kind)]; }
    const CObjectLookup& LookupOf(Kind kind) const { return *m_lookups[size_t(kind)]; }
    // A job opened: every kind's fields listed, the first chosen and its lookup built.
    void OpenLookups();
    // No job: the pop-ups hidden, every lookup emptied and its list disabled.
    void CloseLookups();
    // The kind's list of fields refilled (its detail fields changed, or a job opened); where
    // the field chosen changed, the lookup follows.
    void RefillFields(Kind kind);
    // The kind's lookup built afresh for the field chosen in its list.
    void OnLookupChanged(Kind kind);

    bool m_jobOpen = false;

private:
    // The pane's mode is current.
    bool m_modeCurrent = false;
    std::optional<CommandHandlers> m_rows;
    const CObjectLookup::KeepField m_keep;
    const bool m_staleOnChanges;
    std::array<std::unique_ptr<CObjectLookup>, KindCount> m_lookups;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    const StepCommands m_steps;
    CBeeper m_beeper;
    // The entries found, the place of the one shown and the job they were found in.
    void ShowFoundAt(int place);
    QList<CObjectID> m_found;
    int m_shown = -1;
    CTheDocument* m_foundIn = nullptr;
};
