#pragma once

// The "Grid" dialog: how many cells an item grid has across and down. OK is enabled only
// while both are at least 1.

#include "imaging/objects/kinds.h"
#include "modes/designer/designobjectdlg.h"

class QLineEdit;
class QPushButton;

class CDesignEditGridDlg : public CDesignObjectOfDlg<ovuImage::IGridObject> {
    Q_OBJECT

public:
    explicit CDesignEditGridDlg(QWidget* parent = nullptr);
    ~CDesignEditGridDlg() override;

    void accept() override;

    QLineEdit* acrossEdit;
    QLineEdit* downEdit;
    QPushButton* okButton;

protected:
    bool ReadObject() override;

private:
    // Takes both edits when they hold integers; false (values unchanged) when one does not.
    bool Exchange();
    void UpdateOk();

    int m_across = 1;
    int m_down = 1;
};

// Runs the dialog on a grid object; true when it ended with OK.
bool EditGrid(QWidget* parent, const ovuImage::ImageObjectPtr& object);
