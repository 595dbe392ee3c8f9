/*
 * Edits a linear barcode or a QR code in one dialog. InitDialog copies the object's values into
 * members and ShowValues puts them in the controls; accept takes the controls back into the
 * members and writes them to the object. Characters per inch apply to the linear kind only, and
 * alignment only if that object also offers IBarcodeLayout. Each RunCommand guards its own group
 * of calls, so a failure in one doesn't stop the dialog from opening or closing.
 */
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

// What a barcode and a QR code both keep: the symbology, the text and the bar colour.
template <class Code>
void ReadCode(Code& code, int& symbology, QString& text, COLORREF& color)
{
    // The outputs are filled in turn, so a failure at the text leaves the new symbology with the
    // old text and colour.
    LONG kind = 0;
    ThrowIfFailed(code.GetSymbology(&kind));
    symbology = int(kind);
    ThrowIfFailed(code.GetText(&text));
    ThrowIfFailed(code.GetBarColor(&color));
}

template <class Code>
void WriteCode(Code& code, int symbology, const QString& text, COLORREF color)
{
    ThrowIfFailed(code.SetSymbology(symbology));
    ThrowIfFailed(code.SetText(text));
    ThrowIfFailed(code.SetBarColor(color));
}

} // namespace

CDesignEditBarcodeDlg::CDesignEditBarcodeDlg(QWidget* parent) : CDesignObjectDlg(parent)
{
    setWindowTitle(tr("Barcode"));
    typeList = Named(new CMenuList(this), 3041);
    textEdit = Named(new QLineEdit(this), 3042);
    charsPerInchEdit = Named(new CUpDownEdit(this), 3043);
    // The upper end is the largest SHORT, so the cast in accept loses nothing.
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
        // The index is also the stored alignment: 0 left, 1 centre, 2 right.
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
    // Null when the barcode object doesn't offer an alignment; InitDialog then disables the
    // buttons and accept writes none.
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
    // Emptied first so that a second call doesn't list the types twice.
    typeList->RemoveAllItems();
    if (m_barcode) {
        for (const auto& type : kTypes)
            typeList->AddItem(CMenuList::IntValue(type.value), QString::fromLatin1(type.text));
        RunCommand([&] {
            ReadCode(*m_barcode, m_symbology, m_text, m_color);
            SHORT chars = 0;
            ThrowIfFailed(m_barcode->GetCharsPerInch(&chars));
            m_charsPerInch = chars;
        });
        // Read apart from the rest, so a failure above still lets the alignment be read.
        if (m_layout) {
            RunCommand([&] {
                LONG alignment = 0;
                ThrowIfFailed(m_layout->GetAlignment(&alignment));
                m_alignment = int(alignment);
            });
        }
    } else {
        typeList->AddItem(CMenuList::IntValue(BARCODE2D_SYMBOLOGY_QR), tr("QR code"));
        RunCommand([&] { ReadCode(*m_barcode2D, m_symbology, m_text, m_color); });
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
        // Qt refuses to uncheck the checked button of an exclusive group, so exclusiveness is off
        // while the marks are set. With m_alignment 1 the loop leaves only the middle button
        // checked, and with a value outside 0 to 2 none.
        alignButtons[i]->setAutoExclusive(false);
        alignButtons[i]->setChecked(i == m_alignment);
        alignButtons[i]->setAutoExclusive(true);
    }
}

void CDesignEditBarcodeDlg::accept()
{
    // With nothing selected in the list, the symbology held since InitDialog is kept.
    m_symbology = typeList->HasCurValue() ? typeList->GetCurInt() : m_symbology;
    m_text = textEdit->text();
    m_charsPerInch = charsPerInchEdit->GetValue();
    m_color = colorButton->GetColor();
    // The automatic colour is black.
    if (m_color == CDesignColorButton::kAutomaticColor)
        m_color = 0;
    for (int i = 0; i < 3; ++i) {
        // With no button checked, m_alignment keeps the value it had.
        if (alignButtons[i]->isChecked())
            m_alignment = i;
    }
    if (m_barcode) {
        RunCommand([&] {
            WriteCode(*m_barcode, m_symbology, m_text, m_color);
            ThrowIfFailed(m_barcode->SetCharsPerInch(SHORT(m_charsPerInch)));
        });
        // m_alignment can still be negative here if no button is checked; such a value isn't
        // written.
        if (m_layout && m_alignment >= 0)
            RunCommand([&] { ThrowIfFailed(m_layout->SetAlignment(m_alignment)); });
    } else if (m_barcode2D) {
        RunCommand([&] { WriteCode(*m_barcode2D, m_symbology, m_text, m_color); });
    }
    QDialog::accept();
}

bool EditBarcode(QWidget* parent, const ImageObjectPtr& object)
{
    return RunObjectDialog(parent, object, &CDesignEditBarcodeDlg::SetBarcode);
}

bool EditBarcode2D(QWidget* parent, const ImageObjectPtr& object)
{
    // SetBarcode2D leaves m_barcode alone and fills m_barcode2D, which leads InitDialog to the QR
    // branch.
    return RunObjectDialog(parent, object, &CDesignEditBarcodeDlg::SetBarcode2D);
}
