#pragma once

// The "Labeled Holder" dialog: the label of a labeled image (the field whose image fills it
// when pages are rendered) and the colour filter it is shown through: black and white,
// sepia in a chosen hue, or E6 cross processing, each with its tone values.

#include "imaging/objects/kinds.h"

#include <QDialog>

class CSepiaHueSwatchCtl;
class CUpDownEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CDesignEditAttributeDlg : public QDialog {
public:
    explicit CDesignEditAttributeDlg(QWidget* parent = nullptr);

    // Before exec: the object to edit.
    void SetObject(const std::shared_ptr<ovuImage::ILabeledImageObject>& object);

    // Shows the object's values; false (and the dialog then ends at once with Rejected)
    // when the object keeps no colour filter. exec does it when it has not been done.
    bool Initialize();
    int exec() override;
    void accept() override;

    QLineEdit* labelEdit;
    QCheckBox* blackWhite;
    QCheckBox* sepia;
    QCheckBox* crossProcess;
    CUpDownEdit* hueEdit;
    CSepiaHueSwatchCtl* hueSwatch;
    CUpDownEdit* intensityEdit;
    CUpDownEdit* contrastEdit;
    CUpDownEdit* saturationEdit;
    QPushButton* okButton;

private:
    void OnFilterClicked(QCheckBox* box);
    void UpdateControls();
    void ShowHue(int hue);

    std::shared_ptr<ovuImage::ILabeledImageObject> m_object;
    std::shared_ptr<ovuImage::IColorFilterOwner> m_owner;
    bool m_ready = false;
    QList<QWidget*> m_hueControls;
    QList<QWidget*> m_saturationControls;
};
