#pragma once

// The "Barcode" dialog: edits a one-dimensional barcode (type, text, characters per inch,
// bar colour, alignment) or a QR code (text and bar colour). OK writes every value into the
// object; a failing group of values is reported and the others are still written.

#include "imaging/objects/textkinds.h"
#include "modes/designer/designobjectdlg.h"

class CDesignColorButton;
class CMenuList;
class CUpDownEdit;
class QLineEdit;
class QRadioButton;

class CDesignEditBarcodeDlg : public CDesignObjectDlg {
    Q_OBJECT

public:
    explicit CDesignEditBarcodeDlg(QWidget* parent = nullptr);
    ~CDesignEditBarcodeDlg() override;

    void SetBarcode(const std::shared_ptr<ovuImage::IBarcodeObject>& barcode);
    void SetBarcode2D(const std::shared_ptr<ovuImage::IBarcode2DObject>& barcode);

    bool InitDialog() override;
    void accept() override;

    CMenuList* typeList;
    QLineEdit* textEdit;
    CUpDownEdit* charsPerInchEdit;
    CDesignColorButton* colorButton;
    QRadioButton* alignButtons[3];

private:
    void ShowValues();

    std::shared_ptr<ovuImage::IBarcodeObject> m_barcode;
    std::shared_ptr<ovuImage::IBarcodeLayout> m_layout;
    std::shared_ptr<ovuImage::IBarcode2DObject> m_barcode2D;
    QString m_text;
    int m_charsPerInch = 0;
    int m_symbology = -1;
    ovuImage::COLORREF m_color = 0;
    int m_alignment = -1;
};

// Run the dialog on a barcode or a QR code object; true when it ended with OK.
bool EditBarcode(QWidget* parent, const ovuImage::ImageObjectPtr& object);
bool EditBarcode2D(QWidget* parent, const ovuImage::ImageObjectPtr& object);
