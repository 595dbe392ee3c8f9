#pragma once

// The aspect-ratio dialog: the ratios of one list in a grid (description, width, height,
// colour, on), the list's image trim and head guide, the application's head-guide display
// settings and the option of solid guide lines. It changes what it was given only on OK.
//
// OK builds the new ratios aside from the rows and takes them, with everything else, only
// when every row converts; a row that does not leaves the list, the settings and the option
// as they were and the dialog open on that row.

#include "document/ui/aspectratiosvalues.h"

#include <QDialog>

#include <functional>
#include <map>

class CGridCtrl;
class QAbstractButton;
class QLineEdit;
struct GridNotify;

class CAspectRatiosDlg : public QDialog {
    Q_OBJECT

public:
    enum {
        IDD = 165,
        IDC_GRID = 1105,
        IDC_NEW = 1106,
        IDC_REMOVE = 1107,
        IDC_UP = 1102,
        IDC_DOWN = 1103,
        IDC_TRIM = 3468,
        IDC_TRIM_X = 3469,
        IDC_TRIM_Y = 3470,
        IDC_DOTTED_LINES = 3738,
        IDC_SOLID_LINES = 3739,
        IDC_GUIDE = 3549,
        IDC_OVAL_LABEL = 3550,
        IDC_OVAL_X = 3447,
        IDC_OVAL_Y = 3448,
        IDC_POSITION_LABEL = 3551,
        IDC_TOP = 3450,
        IDC_BOTTOM = 3451,
        IDC_CENTER_LABEL = 3552,
        IDC_CENTER = 3453,
        IDC_OUTLINE_NONE = 3555,
        IDC_OUTLINE_DOTTED = 3556,
        IDC_OUTLINE_SOLID = 3557,
        IDC_LINE_COLOR = 3559,
        IDC_FADE = 3560,
        IDC_FADE_AMOUNT = 3562,
    };

    // The grid's columns: 0 the narrow heading column, then the ratio's values.
    enum { kDescriptionColumn = 1, kWidthColumn = 2, kHeightColumn = 3, kColorColumn = 4, kOnColumn = 5 };

    CAspectRatiosDlg(CAspectRatioList& list, QWidget* parent = nullptr);
    ~CAspectRatiosDlg() override;

    CGridCtrl* grid() const { return m_grid; }
    // The control by its id, or 1 OK and 2 Cancel.
    QWidget* control(int id) const;

    // The fields as the controls show them now.
    CAspectRatiosValues ReadControls() const;

    // The colour dialog of the Color column; a test answers instead of the user. It gets the
    // cell's colour and answers whether the user chose one.
    void SetColorChooser(std::function<bool(QWidget*, DWORD&)> chooser) { m_chooseColor = std::move(chooser); }

public slots:
    void accept() override;

private:
    void InitGrid();
    void AddRow(const CAspectRatio& ratio);
    void UpdateControls();
    void OnTrimClicked();
    void OnNew();
    void OnRemove();
    void OnMove(int by);
    void OnGridNotify(const GridNotify& notify);
    bool IsRowLocked(int row) const;

    CAspectRatioList& m_list;
    CGridCtrl* m_grid = nullptr;
    std::function<bool(QWidget*, DWORD&)> m_chooseColor;
    std::map<int, QWidget*> m_controls;
    QLineEdit* m_trimX = nullptr;
    QLineEdit* m_trimY = nullptr;
    DWORD m_lineColor = 0;
};

// The dialogs of this folder that the resources topic asks for.
bool RunAspectRatiosDlg(CAspectRatioList& list, QWidget* parent);
