#pragma once

// The frame every property sheet shares: the pages' tabs above OK, Cancel and Apply (named by
// their control ids 1, 2 and 12321). OK calls the dialog's accept, Cancel its reject; Apply
// starts disabled, for a sheet whose pages mark themselves modified to enable.

class QDialog;
class QPushButton;
class QTabWidget;

struct PropertySheetFrame {
    QTabWidget* tabs;
    QPushButton* apply;
};
PropertySheetFrame MakePropertySheet(QDialog* dialog);
