#pragma once

// The frame every property sheet shares: the pages' tabs above OK, Cancel and Apply (named by
// their control ids 1, 2 and 12321). OK calls the dialog's accept, Cancel its reject; Apply
// starts disabled, for a sheet whose pages mark themselves modified to enable.

#include <initializer_list>

class QDialog;
class QPushButton;
class QRadioButton;
class QString;
class QTabWidget;
class QVBoxLayout;

struct PropertySheetFrame {
    QTabWidget* tabs;
    QPushButton* apply;
};
PropertySheetFrame MakePropertySheet(QDialog* dialog);

// A page's group box with its title, below what the page holds; answers the box's layout.
QVBoxLayout* AddPageGroup(QVBoxLayout* page, const QString& title);
// A group of choices, one above the other.
void AddChoiceGroup(QVBoxLayout* page, const QString& title, std::initializer_list<QRadioButton*> choices);
