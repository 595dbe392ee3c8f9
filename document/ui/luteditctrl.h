#pragma once

// The editor of one look-up table: its four curves (master, red, green, blue) drawn over the
// input level, one of them chosen for editing. Dragging with the left button draws the
// chosen curve through the pointer; every change goes straight into the table object being
// edited, which the editor holds but does not own alone.

#include "imaging/lut.h"

#include <QWidget>

#include <array>

class QComboBox;

class CLUTEditCtrl : public QWidget {
    Q_OBJECT

public:
    enum Curve { Master = 0, Red = 1, Green = 2, Blue = 3 };

    explicit CLUTEditCtrl(QWidget* parent = nullptr);

    // The table being edited; null when none.
    ovuImage::LookupTablePtr GetLUT() const { return m_lut; }
    // Edits the table (null: none, the editor shows nothing to edit). A table whose curves
    // cannot be read shows as the identity.
    void SetLUT(const ovuImage::LookupTablePtr& lut);

    int GetCurve() const;
    void SetCurve(int curve);
    // The output level of the curve at the input level, as the editor holds it.
    int Level(int curve, int input) const;

    // The area the curves are drawn in, in widget coordinates.
    QRect PlotRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The input and output levels under a point of the plot, clamped to 0 to 255.
    QPoint LevelsAt(const QPoint& point) const;
    void DrawTo(const QPoint& levels);
    void WriteTable();

    QComboBox* m_curve = nullptr;
    ovuImage::LookupTablePtr m_lut;
    std::array<BYTE, 1024> m_table{}; // curve x 256 + input
    QPoint m_last{-1, -1};            // the levels of the last drag point; -1 when not dragging
};
