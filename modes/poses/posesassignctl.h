#pragma once

// The row of pose boxes above the poses strip: one box per pose the user can give, the
// poses the current object already has drawn flat, and one selected box, the pose the next
// Shift-click gives. The strip fills it and reads the selection; it tells nobody of clicks.

#include "document/store/peopletypes.h"

#include <QFont>
#include <QStringList>
#include <QVector>
#include <QWidget>

class CPosesAssignCtl : public QWidget {
public:
    explicit CPosesAssignCtl(QWidget* parent = nullptr);

    // Replaces the boxes, lays them out and clears the selection.
    void SetPoses(const QStringList& names);
    void ClearPoses();
    void SetUsedPoses(const CPoseSet& used);
    void ClearUsedPoses();

    QString GetSelectedPose() const;
    bool HasSelection() const { return m_selected >= 0; }
    int GetSelectedIndex() const { return m_selected; }
    // The next free box after the selection, wrapping; none when every box is used.
    bool SelectNextFree();
    bool SelectFirstFree();

    QStringList Poses() const;
    bool IsUsed(int index) const;
    QRect BoxRect(int index) const { return m_boxes.value(index).rect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Box {
        QString name;
        QRect rect;
    };
    void Layout();

    QFont m_font;
    QVector<Box> m_boxes;
    CPoseSet m_used;
    int m_selected = -1;
};
