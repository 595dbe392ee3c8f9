#pragma once

// The "Cut Marks" dialog: the axis a layout design is cut along, the unit, and the table of
// cut positions, each hard (a separate page) or soft (passed on to the printer).

#include "designer/cutmarks.h"

#include <QDialog>

class CGridCtrl;
class QComboBox;
class QPushButton;
class QRadioButton;
struct GridNotify;

class CDesignCutMarksDlg : public QDialog {
public:
    explicit CDesignCutMarksDlg(const CCutMarks& marks, QWidget* parent = nullptr);
    // Reads the table into `marks`, sorted by offset; a cell that is not a number is
    // reported and the dialog stays open.
    void accept() override;

    // The record edited: a copy of the design's, complete after OK.
    CCutMarks marks;

    QRadioButton* horizontal;
    QRadioButton* vertical;
    CGridCtrl* table;
    QComboBox* units;
    QPushButton* newButton;
    QPushButton* removeButton;

private:
    void SetUpTable();
    void FillTable();
    // The positions as the table holds them, in the shown unit; raises DISP_E_TYPEMISMATCH
    // for an offset that is not a number.
    QList<CCutMarks::Position> ReadTable() const;
    void SetRowType(int row);
    void OnUnitChanged();
    void OnNew();
    void OnRemove();
    void OnGridNotify(const GridNotify& notify);
    void UpdateRemove();

    int m_shownUnit = CCutMarks::Inches;
};

// Runs the dialog on the marks; true on OK, the marks then edited.
bool EditCutMarks(QWidget* parent, CCutMarks& marks);
