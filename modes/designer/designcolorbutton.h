#pragma once

// The colour button of the designer's dialogs: shows its colour as a swatch; a click opens a
// menu of the automatic colour, sixteen plain colours and "More Colors ...", which opens the
// colour chooser. The automatic choice answers kAutomaticColor; callers decide what it means.

#include "imaging/ovuimage.h"
#include "modes/common/colorref.h"

#include <QToolButton>

class CDesignColorButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr ovuImage::COLORREF kAutomaticColor = 0xFF000000;

    explicit CDesignColorButton(QWidget* parent = nullptr);

    // A colour 0x00BBGGRR, or kAutomaticColor.
    void SetColor(ovuImage::COLORREF color);
    ovuImage::COLORREF GetColor() const { return m_color; }
    // The colour the automatic choice shows (black unless told).
    void SetAutomaticShown(ovuImage::COLORREF color);

    QSize sizeHint() const override;

signals:
    void colorChanged(ovuImage::COLORREF color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Pick(ovuImage::COLORREF color);
    void PickMore();

    ovuImage::COLORREF m_color = 0;
    ovuImage::COLORREF m_automaticShown = 0;
};
