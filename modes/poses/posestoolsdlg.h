#pragma once

// The tools bar docked at the left of the Poses mode: how poses are offered (off, from a
// set, numbered 1 to N) and what Get next looks for. Every control writes straight into the
// pose settings; the bar keeps nothing of its own and refills its list of sets when the
// sets change.

#include "foundation/event.h"

#include <QWidget>

class CTheDocument;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPosesToolsDlg : public QWidget, public EventSink {
public:
    CPosesToolsDlg(CTheDocument& document, EventSource* appEvents, QWidget* parent = nullptr);
    ~CPosesToolsDlg() override;

    void FillSetList();

    long OnEvent(EventSource* source, Event& event) override;

    QRadioButton* AssignButton(int mode) const;
    QComboBox& SetList() const { return *m_sets; }
    QLineEdit& NumberEdit() const { return *m_number; }
    QCheckBox& FindCheck(int index) const; // 0 primary, 1 pose, 2 retouching, 3 mismatched, 4 eyes closed
    QCheckBox& AutoFindNext() const { return *m_autoFindNext; }
    QPushButton& GetNextButton() const { return *m_getNext; }

private:
    void EnableForAssign();
    void OnFindClicked();
    // Says why the "Numbered 1 to" box's text is not taken, and shows the number in use.
    void RefuseNumberNotTaken();

    QRadioButton* m_radios[3];
    QButtonGroup* m_assignGroup;
    QComboBox* m_sets;
    QLineEdit* m_number;
    QCheckBox* m_find[5];
    QPushButton* m_getNext;
    QCheckBox* m_autoFindNext;
    bool m_refusing = false;
};
