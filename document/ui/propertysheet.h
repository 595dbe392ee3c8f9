#pragma once

// What every property sheet shares: the pages' tabs above OK, Cancel and Apply (named by their
// control ids), and the helpers its pages are laid out with.

#include <QDialog>

#include <initializer_list>

class QPushButton;
class QRadioButton;
class QString;
class QTabWidget;
class QVBoxLayout;

// OK calls accept, Cancel reject; Apply starts disabled, for a sheet whose pages mark
// themselves modified to enable.
class CPropertySheet : public QDialog {
    Q_OBJECT

public:
    enum : int { IdOk = 1, IdCancel = 2, IdApply = 12321 };

    QTabWidget* Tabs() const { return m_tabs; }

protected:
    CPropertySheet(const QString& title, QWidget* parent);

    // From now on a change the user makes on a page (a text, a box, a choice, a list) enables
    // Apply; Apply runs OnApply, and greys again once it took the changes.
    void OfferApplyOnChanges();
    // Puts the pages' values into effect with the sheet open; false when a page refused them.
    virtual bool OnApply() { return true; }

    QTabWidget* m_tabs = nullptr;
    QPushButton* m_apply = nullptr;
};

// A page's group box with its title, below what the page holds; answers the box's layout.
QVBoxLayout* AddPageGroup(QVBoxLayout* page, const QString& title);
// A group of choices, one above the other.
void AddChoiceGroup(QVBoxLayout* page, const QString& title, std::initializer_list<QRadioButton*> choices);
