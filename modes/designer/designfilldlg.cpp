/*
 * Edits one fill object: ReadObject copies its type, opacity, angle, colours and field names into
 * members and from there into the controls, and accept takes the same road back. The fill itself
 * is not changed before accept. It is reached through two interfaces, IFillObject for its own
 * properties and IImageObject for the named values that hold the field names. The object's units
 * differ from the dialog's: opacity is a fraction shown as percent, and the angle is in turns
 * shown as degrees.
 */
#include "modes/designer/designfilldlg.h"

#include "controls/lineeditexchange.h"
#include "controls/menulist.h"
#include "controls/namedcontrol.h"
#include "foundation/comerror.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "modes/common/dialogrows.h"
#include "modes/designer/designcolorbutton.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

using namespace ovuImage;

namespace {

const QString kColor1Field = QStringLiteral("color1field");
const QString kColor2Field = QStringLiteral("color2field");

// A value that is not a string counts as no field name: the dialog shows it blank, and accept then
// removes it unless the user types a name.
QString FieldName(const ImageObjectPtr& object, const QString& name)
{
    VARIANT value;
    ThrowIfFailed(object->GetValue(name, &value));
    return value.vt == VT_BSTR ? VariantToQString(value) : QString();
}

// "No field" is kept as the absence of the named value, not as an empty string, so clearing the
// box and pressing OK takes the name off the object.
void WriteFieldName(const ImageObjectPtr& object, const QString& name, const QString& field)
{
    if (field.isEmpty())
        ThrowIfFailed(object->RemoveValue(name));
    else
        ThrowIfFailed(object->SetValue(name, VariantFromQString(field)));
}

} // namespace

// Folds the upper half of the turn below zero: 0.875 turns is 315 degrees, above 179, and gives
// -45; half a turn is 180 and gives -180.
int FillAngleToDegrees(float turns)
{
    // Rounded, not cut: a cut turns some stored angles into the degree below, so that every
    // OK without a change would move them.
    int degrees = int(std::lround(turns * 360.0f)) % 360;
    if (degrees > 179)
        degrees -= 360;
    return degrees;
}

// The whole turn is added first because % keeps the sign of a negative number: -45 becomes 315 and
// gives 0.875 turns. For -180 to 179 the result runs from 0 to just under 1.
float DegreesToFillAngle(int degrees)
{
    return float((degrees + 360) % 360) / 360.0f;
}

CDesignEditFillDlg::CDesignEditFillDlg(QWidget* parent) : CDesignObjectOfDlg(parent)
{
    setWindowTitle(tr("Fill"));
    typeList = Named(new CMenuList(this), 3788);
    opacityEdit = Named(new wcSliderButton_Percent(this), 3791);
    angleEdit = Named(new wcSliderButton_Degrees(this), 3792);
    colorFromButton = Named(new CDesignColorButton(this), 3789);
    colorFromField = Named(new QLineEdit(this), 3794);
    colorToButton = Named(new CDesignColorButton(this), 3790);
    colorToField = Named(new QLineEdit(this), 3795);

    auto* grid = new QGridLayout;
    const auto label = [&](const QString& text, QWidget* buddy, int id = 0) {
        auto* l = new QLabel(text, this);
        if (buddy)
            l->setBuddy(buddy);
        if (id)
            l->setObjectName(QString::number(id));
        return l;
    };
    grid->addWidget(label(tr("T&ype:"), typeList), 0, 0);
    grid->addWidget(typeList, 0, 1, 1, 4);
    grid->addWidget(label(tr("&Opacity:"), opacityEdit), 1, 0);
    grid->addWidget(opacityEdit, 1, 1);
    QLabel* angleLabel = label(tr("&Angle:"), angleEdit, 3793);
    grid->addWidget(angleLabel, 2, 0);
    grid->addWidget(angleEdit, 2, 1);
    grid->addWidget(label(tr("&Color (from):"), colorFromButton), 3, 0);
    grid->addWidget(colorFromButton, 3, 1);
    grid->addWidget(label(tr("or  ^"), nullptr), 3, 2);
    grid->addWidget(colorFromField, 3, 3);
    grid->addWidget(label(tr("^"), nullptr), 3, 4);
    QLabel* toLabel = label(tr("Color &to:"), colorToButton, 3796);
    grid->addWidget(toLabel, 4, 0);
    grid->addWidget(colorToButton, 4, 1);
    QLabel* orLabel = label(tr("or  ^"), nullptr, 3797);
    grid->addWidget(orLabel, 4, 2);
    grid->addWidget(colorToField, 4, 3);
    QLabel* endLabel = label(tr("^"), nullptr, 3798);
    grid->addWidget(endLabel, 4, 4);
    grid->setColumnStretch(3, 1);
    // EnableFountain greys these together, labels included; another control that only a fountain
    // fill uses has to join this list.
    m_fountainOnly = {angleEdit, angleLabel, colorToButton, toLabel, orLabel, colorToField, endLabel};

    LayOutWithOkCancel(*this, grid);
    colorFromField->setMinimumWidth(140);
    connect(typeList, &CMenuList::picked, this, [this] { EnableFountain(); });
}

CDesignEditFillDlg::~CDesignEditFillDlg() = default;

bool CDesignEditFillDlg::ReadObject()
{
    const std::shared_ptr<IFillObject>& fill = Edited();
    // The ranges are in place before SetPos below. -180 to 179 is 360 positions, a full turn with
    // no direction listed twice.
    opacityEdit->SetRange(0, 100, true);
    angleEdit->SetRange(-180, 179, true);
    angleEdit->SetWrap(true);
    RunCommand([&] {
        LONG type = 0;
        ThrowIfFailed(fill->GetType(&type));
        m_fillType = int(type);
        typeList->RemoveAllItems();
        typeList->AddItem(CMenuList::IntValue(FILL_NORMAL), tr("normal"));
        typeList->AddItem(CMenuList::IntValue(FILL_FOUNTAIN), tr("fountain"));
        float opacity = 1;
        ThrowIfFailed(fill->GetOpacity(&opacity));
        m_opacity = int(std::lround(opacity * 100.0f)); // rounded for the same reason
        float angle = 0;
        ThrowIfFailed(fill->GetAngle(&angle));
        m_angle = FillAngleToDegrees(angle);
        ThrowIfFailed(fill->GetColor1(&m_colorFrom));
        ThrowIfFailed(fill->GetColor2(&m_colorTo));
    });
    // The field names need IImageObject, so a fill without it ends the read here, before the
    // controls are filled.
    m_object = std::dynamic_pointer_cast<IImageObject>(fill);
    if (!m_object)
        return false;
    RunCommand([&] {
        m_colorFromField = FieldName(m_object, kColor1Field);
        m_colorToField = FieldName(m_object, kColor2Field);
    });
    typeList->SelectInt(m_fillType);
    opacityEdit->SetPos(m_opacity);
    angleEdit->SetPos(m_angle);
    colorFromButton->SetColor(m_colorFrom);
    colorToButton->SetColor(m_colorTo);
    colorFromField->setText(m_colorFromField);
    colorToField->setText(m_colorToField);
    // Looks at the list's choice, so it has to follow SelectInt.
    EnableFountain();
    return true;
}

void CDesignEditFillDlg::EnableFountain()
{
    const bool fountain = typeList->HasCurValue() && typeList->GetCurInt() == FILL_FOUNTAIN;
    for (QWidget* widget : m_fountainOnly)
        widget->setEnabled(fountain);
}

void CDesignEditFillDlg::accept()
{
    // Without a current choice, the type read from the fill stays in m_fillType and is written
    // back.
    if (typeList->HasCurValue())
        m_fillType = typeList->GetCurInt();
    DDX_IntOrBlank(true, opacityEdit, m_opacity, 100, false);
    DDX_IntOrBlank(true, angleEdit, m_angle, -45, false);
    // The automatic colour is black.
    const auto color = [](COLORREF c) { return c == CDesignColorButton::kAutomaticColor ? 0 : c; };
    m_colorFrom = color(colorFromButton->GetColor());
    m_colorTo = color(colorToButton->GetColor());
    m_colorFromField = colorFromField->text();
    m_colorToField = colorToField->text();
    // Angle and second colour are written for a normal fill too, although their controls are grey,
    // so changing the type does not drop them.
    if (const std::shared_ptr<IFillObject>& fill = Edited()) {
        RunCommand([&] {
            ThrowIfFailed(fill->SetType(m_fillType));
            ThrowIfFailed(fill->SetOpacity(float(m_opacity) / 100.0f));
            ThrowIfFailed(fill->SetAngle(DegreesToFillAngle(m_angle)));
            ThrowIfFailed(fill->SetColors(m_colorFrom, m_colorTo));
            WriteFieldName(m_object, kColor1Field, m_colorFromField);
            WriteFieldName(m_object, kColor2Field, m_colorToField);
        });
    }
    QDialog::accept();
}

bool EditFill(QWidget* parent, const ImageObjectPtr& object)
{
    return RunObjectDialog<CDesignEditFillDlg>(parent, object);
}
