#pragma once

// The slider edits of the designer's dialogs: each shows its value with the unit it edits.

#include "controls/sliderbutton.h"

#include <QChar>
#include <QString>

class PercentSliderButton : public wcSliderButton {
public:
    using wcSliderButton::wcSliderButton;

protected:
    QString FormatValue(int value) const override { return QString::number(value) + QLatin1Char('%'); }
};

class DegreesSliderButton : public wcSliderButton {
public:
    using wcSliderButton::wcSliderButton;

protected:
    QString FormatValue(int value) const override { return QString::number(value) + QChar(0x00B0); }
};
