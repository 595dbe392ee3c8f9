#pragma once

// The "Fill" dialog: edits a fill object's type (normal or fountain), opacity, fountain
// angle and two colours, each colour optionally taken from a data field when pages are
// rendered (the named values "color1field" and "color2field" of the fill).

#include "imaging/objects/kinds.h"
#include "modes/designer/designobjectdlg.h"
#include "modes/designer/designsliders.h"

class CDesignColorButton;
class CMenuList;
class QLabel;
class QLineEdit;

// A fill's angle (turns) as whole degrees -180 to 179, and back.
int FillAngleToDegrees(float turns);
float DegreesToFillAngle(int degrees);

class CDesignEditFillDlg : public CDesignObjectOfDlg<ovuImage::IFillObject> {
    Q_OBJECT

public:
    using wcSliderButton_Percent = PercentSliderButton;
    using wcSliderButton_Degrees = DegreesSliderButton;

    explicit CDesignEditFillDlg(QWidget* parent = nullptr);
    ~CDesignEditFillDlg() override;

    void accept() override;

    CMenuList* typeList;
    wcSliderButton_Percent* opacityEdit;
    wcSliderButton_Degrees* angleEdit;
    CDesignColorButton* colorFromButton;
    QLineEdit* colorFromField;
    CDesignColorButton* colorToButton;
    QLineEdit* colorToField;

protected:
    // False too when the fill has no named values.
    bool ReadObject() override;

private:
    void EnableFountain();

    ovuImage::ImageObjectPtr m_object;
    int m_fillType = 0;
    int m_opacity = 100;
    int m_angle = 0;
    ovuImage::COLORREF m_colorFrom = 0;
    ovuImage::COLORREF m_colorTo = 0;
    QString m_colorFromField;
    QString m_colorToField;
    QList<QWidget*> m_fountainOnly;
};

// Runs the dialog on a fill object; true when it ended with OK.
bool EditFill(QWidget* parent, const ovuImage::ImageObjectPtr& object);
