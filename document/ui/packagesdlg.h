#pragma once

// The packages dialog: the packages of a price list in one grid, the group prices and the
// loose components in another. OK checks both grids and then replaces the whole content
// of the price list; Cancel leaves it untouched.
//
// The grids' rows are numbered as the dialog's rules count them: row 0 is the header, so
// the first package is row 1, and rows 1 and 2 of the components grid are the composite
// and traditional group prices, the components starting at row 3.

#include <QDialog>

#include <array>

struct CPackages;
class COleCurrency;
class QPushButton;
class QTableWidget;

class CPackagesDlg : public QDialog {
    Q_OBJECT

public:
    enum {
        IDD = 690,
        IDC_PACKAGES = 3401,
        IDC_PACKAGE_UP = 3402,
        IDC_PACKAGE_DOWN = 3403,
        IDC_PACKAGE_NEW = 3404,
        IDC_PACKAGE_REMOVE = 3405,
        IDC_COMPONENTS = 3406,
        IDC_COMPONENT_NEW = 3407,
        IDC_COMPONENT_REMOVE = 3408,
        IDC_COMPONENT_UP = 3409,
        IDC_COMPONENT_DOWN = 3410,
    };

    CPackagesDlg(CPackages& packages, QWidget* parent = nullptr);

    QTableWidget* packagesGrid() const { return m_packagesGrid; }
    QTableWidget* componentsGrid() const { return m_componentsGrid; }
    // The buttons by their ids (the four moves, the two "New" and two "Remove", 1 OK, 2 Cancel).
    QPushButton* button(int id) const;

    // A grid's focus row in the dialog's numbering; -1 when no cell has the focus.
    static int FocusRow(const QTableWidget* grid);

    // The price a price cell holds: null when it is empty.
    static COleCurrency CellPrice(const QTableWidget* grid, int row);
    static void SetCellPrice(QTableWidget* grid, int row, const COleCurrency& price);

public slots:
    void accept() override;

private:
    void OnInitDialog();
    void InitPackagesGrid();
    void InitComponentsGrid();
    void UpdateButtons();

    void MoveRow(QTableWidget* grid, int by);
    void AppendRow(QTableWidget* grid, bool withDescription);
    void RemoveRow(QTableWidget* grid);
    // Shows the message and puts the focus cell on the offending cell.
    void Refuse(int message, QTableWidget* grid, int row, int column);

    CPackages& m_packages;
    QTableWidget* m_packagesGrid = nullptr;
    QTableWidget* m_componentsGrid = nullptr;
    std::array<QPushButton*, 10> m_buttons{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
