#pragma once

// "Pose Sets": the user keeps the list of pose sets here, creating, renaming, removing and
// ordering sets and editing and ordering the poses of each. The grids hold copies; the pose
// settings change only on OK.

#include <QDialog>

#include <functional>

class CPoses;
class QPushButton;
class QTableWidget;
struct PoseSet;

class CPoseSetsDlg : public QDialog {
public:
    CPoseSetsDlg(CPoses& poses, QWidget* parent = nullptr);

    QTableWidget& SetGrid() const { return *m_setGrid; }
    QTableWidget& PoseGrid() const { return *m_poseGrid; }
    QPushButton* Button(int id) const;

    int AddSetRow(const PoseSet& set);
    void StorePoses();
    void ShowPoses();
    void UpdateButtons();

    void OnNewSet();
    void OnRemoveSet();
    void OnMoveSet(int by);
    void OnAddPose();
    void OnRemovePose();
    void OnMovePose(int by);

    void accept() override;

private:
    // A button of the dialog, found again by its id, that runs `click`.
    QPushButton* AddButton(int id, const QString& text, const QRect& rect, std::function<void()> click);
    void SelectRow(QTableWidget& grid, int row);
    // Swaps the grid's current row with the one `by` rows away and selects it there; false,
    // with nothing done, when either is not a row. `swapping` runs just before the swap.
    bool MoveCurrentRow(QTableWidget& grid, int by, const std::function<void()>& swapping = {});

    CPoses& m_poses;
    QTableWidget* m_setGrid;
    QTableWidget* m_poseGrid;
    QList<QPair<int, QPushButton*>> m_buttons;
    int m_shownRow = -1;
    bool m_moving = false;
};
