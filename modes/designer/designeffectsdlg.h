#pragma once

// The effects dialog: a tree of pages (drop shadow, outer glow, inner glow, outline) that
// edits a CDesignEffects in place and calls back after every change, so that the canvas shows
// the result at once. OK and Cancel only end the dialog: the caller keeps a copy to restore.

#include "controls/sliderbutton.h"
#include "imaging/objects/designeffects.h"
#include "modes/designer/designsliders.h"

#include <QDialog>

#include <functional>
#include <vector>

class CColourPicker;
class CMenuList;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTreeWidget;

// A turn fraction as whole degrees -180 ... 179 (0.75 gives -90), and back to 0 ... 1.
int EffectAngleToDegrees(float fraction);
float DegreesToEffectAngle(int degrees);
// The largest side of the context in the unit a page shows (1 for relative lengths).
double EffectLengthBase(const ovuImage::EffectsContext& context, LONG units);
// A shown length moved from one unit to another: only inch/100 and mm/10 convert.
int ConvertEffectLength(int shown, LONG from, LONG to);

class CDesignEffectPpg : public QWidget {
    Q_OBJECT

public:
    using wcSliderButton_Percent = PercentSliderButton;
    using wcSliderButton_Degrees = DegreesSliderButton;
    class wcSliderButton_Dimension : public wcSliderButton {
    public:
        using wcSliderButton::wcSliderButton;

    protected:
        QString FormatValue(int value) const override;
    };

    enum Kind { DropShadow, OuterGlow, InnerGlow, Outline };

    CDesignEffectPpg(Kind kind, ovuImage::CDesignEffects& effects, QWidget* parent = nullptr);

    QString Caption() const;
    void SetApply(std::function<void()> apply) { m_apply = std::move(apply); }

    QCheckBox* OnBox() const { return m_on; }
    wcSliderButton* Opacity() const { return m_opacity; }
    wcSliderButton* Angle() const { return m_angle; }
    CColourPicker* Colour() const { return m_colour; }
    CMenuList* Units() const { return m_units; }
    // The length edits in the page's order (distance, size, spread / choke).
    wcSliderButton* Length(int index) const { return m_lengths.at(size_t(index)).edit; }
    int LengthCount() const { return int(m_lengths.size()); }

private:
    struct LengthField {
        float* value;
        int divisor; // of the slider's maximum
        wcSliderButton* edit = nullptr;
        int opening = 0;
        QLabel* limit = nullptr;
    };

    void Open();
    void SetRanges(LONG units);
    void ShowLengths();
    void EnableControls();
    void OnUnitsPicked();
    void OnChange();
    void WriteBack();
    int Read(wcSliderButton* edit, int opening) const;
    // A length as typed, held within its slider's range.
    int ReadLength(const LengthField& length) const;
    // Says beside each typed length that goes beyond its range how far it may go.
    void ShowRefusedLengths();

    Kind m_kind;
    ovuImage::CDesignEffects& m_effects;
    ovuImage::CDesignEffects::Effect& m_record;
    float* m_opacityValue;
    float* m_angleValue = nullptr;
    ovuImage::COLORREF* m_colourValue;
    LONG* m_unitsValue;
    std::vector<LengthField> m_lengths;

    QCheckBox* m_on;
    wcSliderButton* m_opacity;
    wcSliderButton* m_angle = nullptr;
    CColourPicker* m_colour;
    CMenuList* m_units;
    int m_openingOpacity = 0;
    int m_openingAngle = 0;
    LONG m_currentUnits = 2;
    float m_scale = 1;
    bool m_showing = false;
    std::function<void()> m_apply;
};

class CDesignEffectsDlg : public QDialog {
public:
    CDesignEffectsDlg(ovuImage::CDesignEffects& effects, QWidget* parent, std::function<void()> apply);

    int PageCount() const { return int(m_pages.size()); }
    CDesignEffectPpg* Page(int index) const { return m_pages.at(size_t(index)); }
    void SetActivePage(int index);
    QTreeWidget* Tree() const { return m_tree; }

private:
    QTreeWidget* m_tree;
    QStackedWidget* m_stack;
    std::vector<CDesignEffectPpg*> m_pages;
};

// Runs the dialog on the effects; true when it ended with OK.
bool ShowEffectsDialog(ovuImage::CDesignEffects& effects, QWidget* parent, std::function<void()> apply);
