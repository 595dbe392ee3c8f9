/*
 * Shows one page per effect and writes each edit straight into the CDesignEffects record, then
 * calls the apply function so that the caller can preview it. A page turns stored fractions and
 * lengths into whole numbers for its sliders when it opens, and turns them back in WriteBack.
 * While a page fills its own fields, m_showing keeps OnChange from writing. The record changes
 * before OK is pressed, so a caller that wants Cancel to undo must keep its own copy.
 */
#include "modes/designer/designeffectsdlg.h"

#include "controls/colourpicker.h"
#include "controls/menulist.h"
#include "controls/okcancel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace ovuImage;

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kTwipsPerInch = 1440;
constexpr double kTwipsPerMillimetre = 56.69291338582677;

// Equal units, and units other than inch, millimetre and twips, give the value back unchanged.
double ConvertLength(double value, LONG from, LONG to)
{
    if (from == UNITS_INCH && to == UNITS_MM)
        return value * kMillimetresPerInch;
    if (from == UNITS_INCH && to == UNITS_TWIPS)
        return value * kTwipsPerInch;
    if (from == UNITS_MM && to == UNITS_INCH)
        return value / kMillimetresPerInch;
    if (from == UNITS_MM && to == UNITS_TWIPS)
        return value * kTwipsPerMillimetre;
    if (from == UNITS_TWIPS && to == UNITS_INCH)
        return value / kTwipsPerInch;
    if (from == UNITS_TWIPS && to == UNITS_MM)
        return value / kTwipsPerMillimetre;
    return value;
}

const char* CaptionOf(CDesignEffectPpg::Kind kind)
{
    switch (kind) {
    case CDesignEffectPpg::DropShadow: return "Drop shadow";
    case CDesignEffectPpg::OuterGlow: return "Outer glow";
    case CDesignEffectPpg::InnerGlow: return "Inner glow";
    default: return "Outine"; // the caption as the program has always shown it
    }
}

} // namespace

// Turns a fraction of a full turn into -180 to 179 degrees, the range of the angle slider. 0.75 is
// 270 and becomes -90, 0.5 becomes -180, and -0.75 is -270 and becomes 90.
int EffectAngleToDegrees(float fraction)
{
    int d = int(fraction * 360.0f) % 360;
    // Below half a turn back the angle would leave the slider's range.
    if (d < -180)
        d += 360;
    return d >= 180 ? d - 360 : d;
}

// Adding 360 first keeps the remainder from being negative: -90 becomes 270 and is stored as 0.75.
float DegreesToEffectAngle(int degrees)
{
    return float((degrees + 360) % 360) / 360.0f;
}

// Lengths are measured against the object's longer side: a 4 by 2 inch object gives 101.6 for
// UNITS_MM. Relative lengths are fractions of 1.
double EffectLengthBase(const EffectsContext& context, LONG units)
{
    if (units == UNITS_RELATIVE)
        return 1.0;
    return ConvertLength(std::max(context.width, context.height), context.units, units);
}

// Works on slider numbers, not stored lengths. With 100 steps to the inch and 10 to the
// millimetre, as the units list names them, 25 is 0.25 inch, 6.35 mm and 63.5 steps, cut to 63.
// Other pairs of units leave the number as it is.
int ConvertEffectLength(int shown, LONG from, LONG to)
{
    const double stored = double(shown) / EffectUnitScale(from);
    double converted;
    if (from == UNITS_INCH && to == UNITS_MM)
        converted = stored * kMillimetresPerInch;
    else if (from == UNITS_MM && to == UNITS_INCH)
        converted = stored / kMillimetresPerInch;
    else
        return shown;
    return int(std::trunc(converted * EffectUnitScale(to)));
}

QString CDesignEffectPpg::wcSliderButton_Dimension::FormatValue(int value) const
{
    return QString::number(value);
}

// The kind is also the index into effects.effects, so the two orders must agree. The page keeps a
// reference and pointers into the record, which therefore has to outlive it.
CDesignEffectPpg::CDesignEffectPpg(Kind kind, CDesignEffects& effects, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_effects(effects), m_record(*effects.effects.at(size_t(kind)))
{
    // Every effect has an opacity, a colour, units and its own lengths.
    const auto edit = [this](auto& r, std::vector<LengthField> lengths) {
        m_opacityValue = &r.opacity;
        m_colourValue = &r.color;
        m_unitsValue = &r.units;
        m_lengths = std::move(lengths);
    };
    switch (kind) {
    case DropShadow: {
        auto& r = effects.dropShadow;
        // The number beside each length divides its largest value: the distance may reach the
        // object's longer side, size and spread a tenth of it.
        edit(r, {{&r.distance, 1}, {&r.size, 10}, {&r.spread, 10}});
        m_angleValue = &r.angle;
        break;
    }
    case OuterGlow: edit(effects.outerGlow, {{&effects.outerGlow.size, 10}, {&effects.outerGlow.spread, 10}}); break;
    case InnerGlow: edit(effects.innerGlow, {{&effects.innerGlow.size, 10}, {&effects.innerGlow.choke, 20}}); break;
    default: edit(effects.outline, {{&effects.outline.size, 10}}); break;
    }

    auto* grid = new QGridLayout(this);
    int row = 0;
    const auto addRow = [&](const QString& label, QWidget* field) {
        auto* text = new QLabel(label, this);
        text->setBuddy(field);
        grid->addWidget(text, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    m_on = new QCheckBox(QStringLiteral("&On"), this);
    grid->addWidget(m_on, row++, 0, 1, 2);
    m_opacity = new wcSliderButton_Percent(this);
    addRow(QStringLiteral("O&pacity"), m_opacity);
    if (kind == DropShadow) {
        m_angle = new wcSliderButton_Degrees(this);
        addRow(QStringLiteral("&Angle"), m_angle);
    }
    m_colour = new CColourPicker(this);
    addRow(QStringLiteral("&Color"), m_colour);
    m_units = new CMenuList(this);
    addRow(QStringLiteral("Units"), m_units);
    // The labels must stand in the order of the lengths chosen above, because the loop pairs them
    // by index.
    const QStringList labels = kind == DropShadow  ? QStringList{"&Distance", "&Size", "Sp&read"}
                               : kind == OuterGlow ? QStringList{"&Size", "Sp&read"}
                               : kind == InnerGlow ? QStringList{"&Size", "&Choke"}
                                                   : QStringList{"&Size"};
    for (size_t i = 0; i < m_lengths.size(); ++i) {
        m_lengths[i].edit = new wcSliderButton_Dimension(this);
        // Beside the length, while the typed value goes beyond what it may be.
        m_lengths[i].limit = new QLabel(this);
        m_lengths[i].limit->hide();
        grid->addWidget(m_lengths[i].limit, row, 2);
        addRow(labels.at(int(i)), m_lengths[i].edit);
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
    // The fields keep their width when words show beside them: the sheet grows instead.
    int fieldWidth = 0;
    // Measured once every row is in place, so that the widest field sets the column.
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (QLayoutItem* field = grid->itemAtPosition(r, 1))
            fieldWidth = std::max(fieldWidth, field->sizeHint().width());
    }
    grid->setColumnMinimumWidth(1, fieldWidth);

    // The fields are filled before their signals are connected, so building a page does not run
    // OnChange.
    Open();

    connect(m_on, &QCheckBox::clicked, this, [this] {
        EnableControls();
        OnChange();
    });
    connect(m_colour, &CColourPicker::colourChanged, this, [this] { OnChange(); });
    connect(m_units, &CMenuList::picked, this, [this] { OnUnitsPicked(); });
    std::vector<wcSliderButton*> edits = {m_opacity};
    // Only the drop shadow page has an angle field.
    if (m_angle)
        edits.push_back(m_angle);
    for (const LengthField& length : m_lengths)
        edits.push_back(length.edit);
    for (wcSliderButton* edit : edits)
        connect(edit, &QLineEdit::textChanged, this, [this] { OnChange(); });
}

QString CDesignEffectPpg::Caption() const
{
    return QString::fromLatin1(CaptionOf(m_kind));
}

// Fills the fields from the record and notes their opening values for Read. Abstract units are
// turned into relative ones in the record itself, so opening a page can already change it.
// Relative units get a single entry, since they have no conversion to inch or millimetre here.
void CDesignEffectPpg::Open()
{
    m_showing = true;
    if (*m_unitsValue == UNITS_ABSTRACT)
        *m_unitsValue = UNITS_RELATIVE;
    const LONG units = *m_unitsValue;
    m_units->RemoveAllItems();
    if (units == UNITS_RELATIVE) {
        m_units->AddItem(CMenuList::IntValue(UNITS_RELATIVE), QStringLiteral("relative"), true);
    } else {
        m_units->AddItem(CMenuList::IntValue(UNITS_INCH), QStringLiteral("inch/100"), units == UNITS_INCH);
        m_units->AddItem(CMenuList::IntValue(UNITS_MM), QStringLiteral("mm/10"), units == UNITS_MM);
    }
    m_opacity->SetRange(0, 100, true);
    if (m_angle) {
        m_angle->SetRange(-180, 179, true);
        m_angle->SetWrap(true);
    }
    // The ranges have to be in place before the positions are set, and m_scale, which SetRanges
    // sets, is needed for the opening lengths below.
    SetRanges(units);
    m_currentUnits = units;

    m_on->setChecked(m_record.enabled);
    // Opening values are kept in the numbers shown: an opacity of 0.75 is 75.
    m_openingOpacity = int(*m_opacityValue * 100.0f);
    m_opacity->SetPos(m_openingOpacity);
    if (m_angle) {
        m_openingAngle = EffectAngleToDegrees(*m_angleValue);
        m_angle->SetPos(m_openingAngle);
    }
    m_colour->SetColour(*m_colourValue);
    for (LengthField& length : m_lengths)
        length.opening = int(*length.value * m_scale);
    m_showing = false;
    ShowLengths();
    EnableControls();
}

// Sets the scale between stored and shown lengths along with the slider ends. For an object 4
// inches long and a scale of 100 the base is 400, so a divisor of 1 allows 0 to 400 and a divisor
// of 10 allows 0 to 40.
void CDesignEffectPpg::SetRanges(LONG units)
{
    m_scale = EffectUnitScale(units);
    const double base = m_scale * EffectLengthBase(m_effects.context, units);
    // A length reaches as far as the slider does, typed or not.
    for (LengthField& length : m_lengths)
        length.edit->SetRange(0, int(base / length.divisor), true);
}

// Only tells the user about the limit; ReadLength is what holds the value to it.
void CDesignEffectPpg::ShowRefusedLengths()
{
    for (const LengthField& length : m_lengths) {
        const bool beyond = length.edit->CheckText() == wcSliderButton::TextOutOfRange;
        if (beyond)
            length.limit->setText(tr("at most %1: %1 is taken").arg(length.edit->GetSliderMaximum()));
        length.limit->setVisible(beyond);
    }
}

void CDesignEffectPpg::ShowLengths()
{
    // The former state is put back at the end, so a caller that is itself filling fields stays
    // protected.
    const bool wasShowing = m_showing;
    m_showing = true;
    for (LengthField& length : m_lengths) {
        const int shown = length.value ? int(*length.value * m_scale) : 0;
        length.edit->SetPos(shown);
        // A slider position that differs from the stored length, or an empty text, means SetPos
        // did not show it; ShowValue is then given the number.
        if (length.edit->GetPos() != shown || length.edit->text().isEmpty())
            length.edit->ShowValue(shown);
    }
    m_showing = wasShowing;
}

// The search also finds the labels and the widgets inside the fields. The units list is dealt with
// after the loop, which would otherwise enable it again.
void CDesignEffectPpg::EnableControls()
{
    const bool on = m_on->isChecked();
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child != m_on)
            child->setEnabled(on);
    }
    // A single "relative" entry offers no choice.
    if (on && m_currentUnits == UNITS_RELATIVE)
        m_units->setEnabled(false);
}

// An emptied field stands for the opening value, so clearing it before typing does not write a
// zero.
int CDesignEffectPpg::Read(wcSliderButton* edit, int opening) const
{
    if (edit->text().trimmed().isEmpty())
        return opening;
    return edit->GetValue();
}

// Holds the number to the slider's range: with a maximum of 40, a typed 55 counts as 40. The inner
// maximum keeps the upper bound from falling below 0, which std::clamp does not allow.
int CDesignEffectPpg::ReadLength(const LengthField& length) const
{
    return std::clamp(Read(length.edit, length.opening), 0, std::max(0, length.edit->GetSliderMaximum()));
}

// All lengths are read and converted while the old ranges still stand, because ReadLength limits
// them by the slider's maximum. The opening values are converted too, so that an emptied field
// falls back to a number in the new unit.
void CDesignEffectPpg::OnUnitsPicked()
{
    if (!m_units->HasCurValue())
        return;
    const LONG wanted = m_units->GetCurInt();
    if (wanted == m_currentUnits)
        return;
    std::vector<int> shown;
    for (LengthField& length : m_lengths) {
        shown.push_back(ConvertEffectLength(ReadLength(length), m_currentUnits, wanted));
        length.opening = ConvertEffectLength(length.opening, m_currentUnits, wanted);
    }
    // Held while the fields change one by one, so that no mix of old and new units is written.
    m_showing = true;
    SetRanges(wanted);
    for (size_t i = 0; i < m_lengths.size(); ++i) {
        m_lengths[i].edit->SetPos(shown[i]);
        if (m_lengths[i].edit->GetPos() != shown[i])
            m_lengths[i].edit->ShowValue(shown[i]);
    }
    m_currentUnits = wanted;
    // Must be lowered before OnChange, which returns at once while it is set.
    m_showing = false;
    OnChange();
}

void CDesignEffectPpg::OnChange()
{
    if (m_showing)
        return;
    // Writing comes before m_apply, since the preview reads the record and not the fields.
    ShowRefusedLengths();
    WriteBack();
    if (m_apply)
        m_apply();
}

// Writes every field at each change, not just the edited one, so stored values take on the steps
// shown: an opacity of 0.755 appears as 75 and goes back as 0.75.
void CDesignEffectPpg::WriteBack()
{
    m_record.enabled = m_on->isChecked();
    *m_opacityValue = float(Read(m_opacity, m_openingOpacity)) / 100.0f;
    if (m_angle)
        *m_angleValue = DegreesToEffectAngle(Read(m_angle, m_openingAngle));
    // With no current entry the record keeps the unit it has.
    if (m_units->HasCurValue())
        *m_unitsValue = m_units->GetCurInt();
    *m_colourValue = m_colour->GetColour();
    // The reverse of the step in Open: 63 at a scale of 10 is stored as 6.3.
    for (LengthField& length : m_lengths)
        *length.value = float(ReadLength(length)) / m_scale;
}

CDesignEffectsDlg::CDesignEffectsDlg(CDesignEffects& effects, QWidget* parent, std::function<void()> apply)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Effects"));
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setFixedWidth(130);
    m_stack = new QStackedWidget(this);
    // Page, stack entry and tree item are added together, so one index serves all three.
    for (auto kind : {CDesignEffectPpg::DropShadow, CDesignEffectPpg::OuterGlow, CDesignEffectPpg::InnerGlow,
                      CDesignEffectPpg::Outline}) {
        auto* page = new CDesignEffectPpg(kind, effects, m_stack);
        // Given after the page has filled itself, so opening the dialog calls no preview.
        page->SetApply(apply);
        m_stack->addWidget(page);
        m_pages.push_back(page);
        new QTreeWidgetItem(m_tree, QStringList(page->Caption()));
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the tree loses its current item; the page then stays.
        if (item)
            m_stack->setCurrentIndex(m_tree->indexOfTopLevelItem(item));
    });
    auto* caption = new QLabel(this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    connect(m_stack, &QStackedWidget::currentChanged, this,
            [this, caption](int index) { caption->setText(m_pages.at(size_t(index))->Caption()); });
    auto* buttons = MakeOkCancel(this);

    auto* right = new QVBoxLayout;
    right->addWidget(caption);
    right->addWidget(m_stack, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    SetActivePage(0);
    // The first page became current when it was added, before the caption was connected, so no
    // signal sets this first text.
    caption->setText(m_pages.front()->Caption());
}

void CDesignEffectsDlg::SetActivePage(int index)
{
    m_tree->setCurrentItem(m_tree->topLevelItem(index));
    m_stack->setCurrentIndex(index);
}

// The result only says how the dialog ended; after Cancel the effects still hold the edits, and
// SetEffects in the commands puts the old ones back.
bool ShowEffectsDialog(CDesignEffects& effects, QWidget* parent, std::function<void()> apply)
{
    CDesignEffectsDlg dialog(effects, parent, std::move(apply));
    return dialog.exec() == QDialog::Accepted;
}
