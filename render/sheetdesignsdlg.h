#pragma once

// "Templates/arrangement": the plate design a sheet repeats, the page background (a sheet
// layout design or a plain page) and the arrangement of the items on a plain page, with
// previews of the chosen layout and plate. Edits a SheetDesignChoice; while it is open the
// arrangement entered for each plate is kept, so switching plates back restores it.

#include "controls/buttonlistctl.h"
#include "imaging/objects/imageobject.h"
#include "render/sheetdesigns.h"

#include <QDialog>
#include <QWidget>

class CMenuList;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CTheDocument;
class DesignsLibrary;

class CSheetDesignsDlg : public QDialog, public CButtonListCtlOwner {
    Q_OBJECT

public:
    // A design drawn fitted into the control, on white with a grey outline.
    class CPreviewCtl : public QWidget {
    public:
        explicit CPreviewCtl(QWidget* parent = nullptr);
        void SetObject(const ovuImage::ImageObjectPtr& object);
        const ovuImage::ImageObjectPtr& Object() const { return m_object; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        ovuImage::ImageObjectPtr m_object;
    };

    enum : int {
        IdBack = 100,
        IdUnits = 3314,
        IdAcross = 3315, IdDown = 3316, IdLandscape = 3317,
        IdRowGap = 3318, IdColumnGap = 3319, IdLeft = 3320, IdTop = 3321, IdWidth = 3322, IdHeight = 3323,
        IdPlainBackground = 3336, IdLayoutBackground = 3337, IdLayouts = 3338, IdLayoutPreview = 3339,
        IdPlates = 3357, IdPlatePreview = 3358, IdAutoSize = 3359, IdFixedSize = 3360,
        IdCopies = 3363, IdFlowAcross = 3364, IdFlowDown = 3365, IdAdjacent = 3366, IdSeparatePages = 3367,
        IdCutLeftRight = 3374, IdCutTopBottom = 3375, IdPortrait = 3376, IdStacked = 3901,
        IdSaveDefault = 3264,
    };

    // The designs offered are those of the document's library of designs.
    CSheetDesignsDlg(CTheDocument* document, const SheetDesignChoice& choice, bool wizard, QWidget* parent = nullptr);

    // The choice as edited; after OK or "< &Back" the result.
    const SheetDesignChoice& Choice() const { return m_choice; }

    QPushButton* okButton() const { return m_ok; }
    CButtonListCtl* layoutList() const { return m_layouts; }
    CButtonListCtl* plateList() const { return m_plates; }
    CPreviewCtl* layoutPreview() const { return m_layoutPreview; }
    CPreviewCtl* platePreview() const { return m_platePreview; }
    CMenuList* unitsList() const { return m_units; }

    // The button lists' owner side.
    void SelectionChanged(CButtonListCtl* list, const QString& value) override;
    void DoubleClicked(CButtonListCtl* list) override;

public slots:
    void accept() override;

private:
    QLineEdit* AddEdit(QWidget* parent, int id);
    void FillControls(const SheetArrangement& arrangement);
    SheetArrangement ReadControls() const;
    // Refuses in words the first box the user can type in that holds no number.
    bool ReadNumbers();
    void ShowDesign(CPreviewCtl* preview, const QString& name, bool layout);
    void ApplyBackgroundRule();
    void ApplyPageSizeRule();
    void Validate();
    void OnUnitsPicked();
    void OnCut(QCheckBox* clicked, QCheckBox* other);
    void Finish(int result);
    void OnSaveDefault();

    DesignsLibrary Library() const;

    CTheDocument* m_document;
    SheetDesignChoice m_choice;
    bool m_wizard;
    PlateArrangementMap m_arrangements;
    LONG m_shownUnits = 3;
    bool m_filling = false;

    QButtonGroup* m_background = nullptr;
    CButtonListCtl* m_layouts = nullptr;
    CButtonListCtl* m_plates = nullptr;
    CPreviewCtl* m_layoutPreview = nullptr;
    CPreviewCtl* m_platePreview = nullptr;
    CMenuList* m_units = nullptr;
    QButtonGroup* m_pageSize = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLabel* m_widthLabel = nullptr;
    QLabel* m_heightLabel = nullptr;
    QLineEdit* m_left = nullptr;
    QLineEdit* m_top = nullptr;
    QLineEdit* m_rowGap = nullptr;
    QLineEdit* m_columnGap = nullptr;
    QLineEdit* m_lengths[6] = {};
    QLineEdit* m_across = nullptr;
    QLineEdit* m_down = nullptr;
    QButtonGroup* m_orientation = nullptr;
    QButtonGroup* m_flow = nullptr;
    QCheckBox* m_stacked = nullptr;
    QLineEdit* m_copies = nullptr;
    QButtonGroup* m_duplicates = nullptr;
    QCheckBox* m_cutLeftRight = nullptr;
    QCheckBox* m_cutTopBottom = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_back = nullptr;
    QList<QWidget*> m_plainOnly;
};
