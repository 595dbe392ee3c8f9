#include "modes/designer/designbarcodedlg.h"

#include "controls/menulist.h"
#include "controls/namedcontrol.h"
#include "controls/updownedit.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "modes/common/dialogrows.h"
#include "modes/designer/designcolorbutton.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace ovuImage;

namespace {

const struct {
    int value;
    const char* text;
} kTypes[] = {
    {BARCODE_SYMBOLOGY_CODE39, "Code 39"},
    {BARCODE_SYMBOLOGY_CODE39_EXTENDED, "Extended Code 39"},
    {BARCODE_SYMBOLOGY_CODE128, "Code 128"},
    {BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5, "Interleaved 2 of 5"},
    {BARCODE_SYMBOLOGY_CODABAR, "Codabar"},
};

} // namespace

CDesignEditBarcodeDlg::CDesignEditBarcodeDlg(QWidget* parent) : CDesignObjectDlg(parent)
{
    setWindowTitle(tr("Barcode"));
    typeList = Named(new CMenuList(this), 3041);
    textEdit = Named(new QLineEdit(this), 3042);
    charsPerInchEdit = Named(new CUpDownEdit(this), 3043);
    charsPerInchEdit->SetRange(0, 32767, 1);
    colorButton = Named(new CDesignColorButton(this), 3277);

    auto* form = new QFormLayout;
    AddBuddyRow(*form, tr("&Barcode type:"), typeList);
    AddBuddyRow(*form, tr("&Text to encode:"), textEdit);
    AddBuddyRow(*form, tr("&Characters/inch:"), charsPerInchEdit);
    AddBuddyRow(*form, tr("Bar c&olor:"), colorButton);
    auto* alignRow = new QHBoxLayout;
    const char* alignTexts[] = {"&left", "c&enter", "&right"};
    for (int i = 0; i < 3; ++i) {
        alignButtons[i] = Named(new QRadioButton(tr(alignTexts[i]), this), 3415 + i);
        alignRow->addWidget(alignButtons[i]);
    }
    alignRow->addStretch();
    form->addRow(new QLabel(tr("Alignment:"), this), alignRow);

    LayOutWithOkCancel(*this, form);
    textEdit->setMinimumWidth(220);
}

CDesignEditBarcodeDlg::~CDesignEditBarcodeDlg() = default;

void CDesignEditBarcodeDlg::SetBarcode(const std::shared_ptr<IBarcodeObject>& barcode)
{
    m_barcode = barcode;
    m_layout = std::dynamic_pointer_cast<IBarcodeLayout>(barcode);
}

void CDesignEditBarcodeDlg::SetBarcode2D(const std::shared_ptr<IBarcode2DObject>& barcode)
{
    m_barcode2D = barcode;
}

bool CDesignEditBarcodeDlg::InitDialog()
{
    if (!m_barcode && !m_barcode2D)
        return false;
    typeList->RemoveAllItems();
    if (m_barcode) {
        for (const auto& type : kTypes)
            typeList->AddItem(CMenuList::IntValue(type.value), QString::fromLatin1(type.text));
        RunCommand([&] {
            LONG symbology = 0;
            SHORT chars = 0;
            DWORD color = 0;
            ThrowIfFailed(m_barcode->GetSymbology(&symbology));
            m_symbology = int(symbology);
            ThrowIfFailed(m_barcode->GetText(&m_text));
            ThrowIfFailed(m_barcode->GetCharsPerInch(&chars));
            m_charsPerInch = chars;
            ThrowIfFailed(m_barcode->GetBarColor(&color));
            m_color = color;
        });
        if (m_layout) {
            RunCommand([&] {
                LONG alignment = 0;
                ThrowIfFailed(m_layout->GetAlignment(&alignment));
                m_alignment = int(alignment);
            });
        }
    } else {
        typeList->AddItem(CMenuList::IntValue(BARCODE2D_SYMBOLOGY_QR), tr("QR code"));
        RunCommand([&] {
            LONG symbology = 0;
            DWORD color = 0;
            ThrowIfFailed(m_barcode2D->GetSymbology(&symbology));
            m_symbology = int(symbology);
            ThrowIfFailed(m_barcode2D->GetText(&m_text));
            ThrowIfFailed(m_barcode2D->GetBarColor(&color));
            m_color = color;
        });
    }
    for (QRadioButton* button : alignButtons)
        button->setEnabled(m_barcode && m_layout);
    charsPerInchEdit->setEnabled(m_barcode != nullptr);
    ShowValues();
    textEdit->setFocus();
    return true;
}

void CDesignEditBarcodeDlg::ShowValues()
{
    typeList->SelectInt(m_symbology);
    textEdit->setText(m_text);
    charsPerInchEdit->ShowValue(m_charsPerInch);
    colorButton->SetColor(m_color);
    for (int i = 0; i < 3; ++i) {
        alignButtons[i]->setAutoExclusive(false);
        alignButtons[i]->setChecked(i == m_alignment);
        alignButtons[i]->setAutoExclusive(true);
    }
}

void CDesignEditBarcodeDlg::accept()
{
    m_symbology = typeList->HasCurValue() ? typeList->GetCurInt() : m_symbology;
    m_text = textEdit->text();
    m_charsPerInch = charsPerInchEdit->GetValue();
    m_color = colorButton->GetColor();
    // The automatic colour is black.
    if (m_color == CDesignColorButton::kAutomaticColor)
        m_color = 0;
    for (int i = 0; i < 3; ++i) {
        if (alignButtons[i]->isChecked())
            m_alignment = i;
    }
    if (m_barcode) {
        RunCommand([&] {
            ThrowIfFailed(m_barcode->SetSymbology(m_symbology));
            ThrowIfFailed(m_barcode->SetText(m_text));
            ThrowIfFailed(m_barcode->SetCharsPerInch(SHORT(m_charsPerInch)));
            ThrowIfFailed(m_barcode->SetBarColor(m_color));
        });
        if (m_layout && m_alignment >= 0)
            RunCommand([&] { ThrowIfFailed(m_layout->SetAlignment(m_alignment)); });
    } else if (m_barcode2D) {
        RunCommand([&] {
            ThrowIfFailed(m_barcode2D->SetSymbology(m_symbology));
            ThrowIfFailed(m_barcode2D->SetText(m_text));
            ThrowIfFailed(m_barcode2D->SetBarColor(m_color));
        });
    }
    QDialog::accept();
}

bool EditBarcode(QWidget* parent, const ImageObjectPtr& object)
{
    return RunObjectDialog(parent, object, &CDesignEditBarcodeDlg::SetBarcode);
}

bool EditBarcode2D(QWidget* parent, const ImageObjectPtr& object)
{
    return RunObjectDialog(parent, object, &CDesignEditBarcodeDlg::SetBarcode2D);
}
