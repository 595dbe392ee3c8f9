#pragma once

// The designer's tools bar: the position and size of the one object selected on the canvas,
// or the size of the whole design when its root is selected, in editable fields with their
// units; Apply (or Enter) sets them. It also shows and edits the arrow keys' nudge steps. It
// learns of the canvas through the design's ImageCtlSet and ImageCtlSelectionChange events.

#include "designer/designuser.h"
#include "imaging/objects/parseitems.h"

#include <QWidget>

#include <utility>

class CMenuList;
class QLineEdit;
class QPushButton;

// A value as the bar shows it in a unit: 2 decimals for abstract units and inches, 1 for
// relative lengths and millimetres, none otherwise; never a negative zero.
QString FormatUnitsValue(LONG units, double value);
// The nudge steps of the designer settings as shown in a unit (0 and 0 in a unit without).
std::pair<double, double> GetNudgeDisplay(LONG units);
// A frame's turn fraction as whole degrees -180 ... 179, rounded to the nearest.
int FrameAngleDegrees(double angle);

class CDesignToolsDlg : public QWidget, public CDesignUser {
public:
    enum Mode { ShowsNothing = 0, ShowsObject = 1, ShowsDesign = 2 };

    explicit CDesignToolsDlg(QWidget* parent = nullptr);
    ~CDesignToolsDlg() override;

    int GetMode() const { return m_mode; }
    bool IsModified() const { return m_modified; }
    CMenuList* UnitsList() const { return m_unitsList; }
    QLineEdit* Field(int id) const;
    QPushButton* ApplyButton() const { return m_applyButton; }

    void Apply();

    long OnEvent(EventSource* source, Event& event) override;
    void OnUnsubscribed(EventSource* source) override;

private:
    void ShowSelection(const ovuImage::ParseItemArray* selection);
    void ShowObject(const std::shared_ptr<IUnknown>& object, const std::shared_ptr<IUnknown>& parent);
    void ShowDesign(const std::shared_ptr<IUnknown>& root);
    void ShowNudge(LONG units);
    void ShowNothing();
    void FillUnitsList(bool abstract, bool physical);
    void EnableControls();
    void ApplyFrame();
    void ApplySize();
    void OnUnitsPicked();
    void OnNudgeEdited();
    void SetText(QLineEdit* edit, const QString& text);

    QPushButton* m_applyButton;
    QLineEdit* m_x;
    QLineEdit* m_y;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QLineEdit* m_nudgeX;
    QLineEdit* m_nudgeY;
    CMenuList* m_unitsList;
    int m_units = -1;
    int m_angleDegrees = 0;
    std::shared_ptr<IUnknown> m_object;
    std::shared_ptr<IUnknown> m_composite;
    bool m_modified = false;
    int m_mode = ShowsNothing;
    LONG m_nudgeUnits = 0;
};
