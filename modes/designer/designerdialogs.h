#pragma once

// The designer's dialogs: "New Template Design" (which kind of design to make), "Design
// Properties" (the texts and the component flag of a template) and the "Options" sheet with
// its "Grid" page (the two layout grids of the designer settings).

#include <QDialog>

class CDesignTemplate;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CDesignNewDlg : public QDialog {
public:
    explicit CDesignNewDlg(QWidget* parent = nullptr);
    // After OK: the kind chosen (2 an item of fixed size, 10 a sheet layout).
    int kind = -1;
};

class CDesignPropertiesDlg : public QDialog {
public:
    CDesignPropertiesDlg(CDesignTemplate& design, QWidget* parent = nullptr);
    void accept() override;

    QLineEdit* description;
    QLineEdit* key;
    QLineEdit* priceCode;
    QLineEdit* sizeCode;
    QLineEdit* itemTags;
    QLineEdit* defaultItem;
    QCheckBox* component;

private:
    CDesignTemplate& m_design;
};

// The "Grid" page: the "Layouts" group edits the grid of designs in inches or millimetres,
// the "Designs/Items" group that of designs in abstract units.
class CDesignOptionsGridPpg : public QWidget {
public:
    explicit CDesignOptionsGridPpg(QWidget* parent = nullptr);
    // Copies the page into the settings (in memory); false, with the settings untouched, after
    // refusing a box that holds no number in its range.
    bool Apply() const;

    struct Group {
        QCheckBox* automatic;
        QLineEdit* spacing;
        QComboBox* units;
        QLineEdit* subdivisions;
    };
    Group absolute;
    Group abstract;

private:
    void UpdateEnabled();
};

class CDesignOptionsDlg : public QDialog {
public:
    explicit CDesignOptionsDlg(QWidget* parent = nullptr);
    void accept() override;
    CDesignOptionsGridPpg* gridPage;
};

// Runs the options sheet; true on OK (the settings then hold the page's values).
bool ShowDesignerOptions(QWidget* parent);
