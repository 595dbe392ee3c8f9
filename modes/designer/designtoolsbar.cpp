/*
 * Shows the frame of what is selected on the canvas as editable numbers and writes the typed
 * numbers back. OnEvent feeds it: a new canvas object refills the nudge steps, a changed selection
 * goes through ShowSelection, which settles m_mode and keeps the object and its parent, or the
 * root, for later. Apply checks the fields, then follows m_mode to ApplyFrame or ApplySize.
 * EnableControls has to follow a change of m_mode or m_modified. Nudge steps take a shorter path,
 * from the keystroke straight into the designer settings, under the unit held in m_nudgeUnits.
 */
#include "modes/designer/designtoolsbar.h"

#include "controls/menulist.h"
#include "controls/numberbox.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "modes/designer/designcalls.h"
#include "modes/designer/designersettings.h"
#include "modes/designer/designimageview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

using namespace ovuImage;

namespace {

constexpr double kMillimetresPerInch = 25.4;

enum ControlId { kUnits = 2801, kX = 2802, kY = 2803, kWidth = 2804, kHeight = 2805, kNudgeX = 2810, kNudgeY = 2811 };

// The number typed in a field as the user meant it, 0 when it holds none (Apply refuses it).
double ReadNumber(const QLineEdit* field)
{
    double value = 0;
    return PeekNumberBox(field, value) ? value : 0.0;
}

QString FormatDecimals(double value, int decimals)
{
    return FormatTypedReal(value, decimals);
}

QString FormatNudge(double value)
{
    return QString::asprintf("%g", value).replace(QLatin1Char('.'), UserLocale().decimalPoint());
}

// Rounds to hundredths by adding a half and truncating, which suits steps of zero or more: 10 mm
// gives 0.3937, then 39.37 + 0.5, cut to 39, so 0.39 inch.
double NudgeToInches(double millimetres)
{
    return int(float(float(millimetres) / kMillimetresPerInch) * 100 + 0.5) / 100.0;
}

// Rounds to tenths in the same manner. 0.39 inch is 9.906 mm and gives 9.9, so going to inches and
// back can turn 10 mm into 9.9.
double NudgeToMillimetres(double inches)
{
    return int(float(float(inches) * kMillimetresPerInch) * 10 + 0.5) / 10.0;
}

// The small picture before a field.
QLabel* Icon(const QString& text, const QString& tip, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setToolTip(tip);
    return label;
}

} // namespace

QString FormatUnitsValue(LONG units, double value)
{
    switch (units) {
    case UNITS_ABSTRACT:
    case UNITS_INCH: return FormatDecimals(value, 2);
    case UNITS_RELATIVE:
    case UNITS_MM: return FormatDecimals(value, 1);
    default: return FormatDecimals(value, 0);
    }
}

// The settings hold one absolute pair for both inches and millimetres, and NudgeAbsoluteUnits
// tells which it is in (true for millimetres). The pair is passed on as stored when the unit asked
// for matches and converted with rounding otherwise; the settings themselves stay as they are.
std::pair<double, double> GetNudgeDisplay(LONG units)
{
    const DesignerSettings& s = GetDesignerSettings();
    switch (units) {
    case UNITS_ABSTRACT:
        return {s.NudgeAbstractX, s.NudgeAbstractY};
    case UNITS_INCH:
        if (!s.NudgeAbsoluteUnits)
            return {s.NudgeAbsoluteX, s.NudgeAbsoluteY};
        return {NudgeToInches(s.NudgeAbsoluteX), NudgeToInches(s.NudgeAbsoluteY)};
    case UNITS_MM:
        if (s.NudgeAbsoluteUnits)
            return {s.NudgeAbsoluteX, s.NudgeAbsoluteY};
        return {NudgeToMillimetres(s.NudgeAbsoluteX), NudgeToMillimetres(s.NudgeAbsoluteY)};
    default:
        return {0, 0};
    }
}

// Takes a fraction of a full turn, so 0.125 is 45 degrees and 0.75, being 270, comes out as -90.
int FrameAngleDegrees(double angle)
{
    // Rounded to the nearest also below zero: -45 degrees stays -45.
    int degrees = int(std::floor(float(angle) * 360 + 0.5)) % 360;
    // The remainder keeps the sign of the dividend, so it lies between -359 and 359 here; -270
    // becomes 90.
    if (degrees < -180)
        degrees += 360;
    return degrees >= 180 ? degrees - 360 : degrees;
}

CDesignToolsDlg::CDesignToolsDlg(QWidget* parent) : QWidget(parent)
{
    const auto edit = [this](int width) {
        auto* field = new QLineEdit(this);
        field->setAlignment(Qt::AlignRight);
        field->setFixedWidth(width);
        return field;
    };
    m_unitsList = new CMenuList(this);
    m_unitsList->setObjectName(QStringLiteral("units"));
    m_unitsList->setMinimumWidth(70);
    m_x = edit(60);
    m_y = edit(60);
    m_width = edit(60);
    m_height = edit(60);
    m_applyButton = new QPushButton(QStringLiteral("Apply"), this);
    m_nudgeX = edit(44);
    m_nudgeY = edit(44);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    // A group of fields under its caption, each field after its icon.
    struct IconField {
        QString icon;
        QString tip;
        QLineEdit* field;
    };
    const auto addGroup = [&](const QString& caption, std::initializer_list<IconField> fields) {
        row->addSpacing(8);
        row->addWidget(new QLabel(caption, this));
        for (const IconField& item : fields) {
            item.field->setAccessibleName(item.tip);
            row->addWidget(Icon(item.icon, item.tip, this));
            row->addWidget(item.field);
        }
    };
    row->addWidget(m_unitsList);
    addGroup(QStringLiteral("Offset"), {{QStringLiteral("\u2194"), QStringLiteral("Left edge"), m_x},
                                        {QStringLiteral("\u2195"), QStringLiteral("Top edge"), m_y}});
    addGroup(QStringLiteral("Size"), {{QStringLiteral("\u21d4"), QStringLiteral("Width"), m_width},
                                      {QStringLiteral("\u21d5"), QStringLiteral("Height"), m_height}});
    row->addWidget(m_applyButton);
    addGroup(QStringLiteral("Nudge"), {{QStringLiteral("\u21e5"), QStringLiteral("Horizontal nudge step"), m_nudgeX},
                                       {QStringLiteral("\u2913"), QStringLiteral("Vertical nudge step"), m_nudgeY}});
    row->addStretch(1);

    connect(m_applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    for (QLineEdit* field : {m_x, m_y, m_width, m_height}) {
        // textEdited comes from the user's typing and not from setText, so filling the fields from
        // a selection does not mark them as modified.
        connect(field, &QLineEdit::textEdited, this, [this] {
            m_modified = true;
            EnableControls();
        });
    }
    for (QLineEdit* field : {m_x, m_y, m_width, m_height, m_nudgeX, m_nudgeY})
        connect(field, &QLineEdit::returnPressed, this, [this] { Apply(); });
    for (QLineEdit* field : {m_nudgeX, m_nudgeY})
        connect(field, &QLineEdit::textEdited, this, [this] { OnNudgeEdited(); });
    connect(m_unitsList, &CMenuList::picked, this, [this] { OnUnitsPicked(); });
    EnableControls();
}

// The design is let go in the destructor's body, where the child edits that OnEvent and
// OnUnsubscribed use still exist; QWidget's destructor deletes them afterwards.
CDesignToolsDlg::~CDesignToolsDlg()
{
    SetDesignProxy(nullptr);
}

QLineEdit* CDesignToolsDlg::Field(int id) const
{
    switch (id) {
    case kX: return m_x;
    case kY: return m_y;
    case kWidth: return m_width;
    case kHeight: return m_height;
    case kNudgeX: return m_nudgeX;
    case kNudgeY: return m_nudgeY;
    default: return nullptr;
    }
}

void CDesignToolsDlg::SetText(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
}

// The offsets are open in ShowsObject alone, since a whole design has a size but no position. The
// Apply button also needs m_modified.
void CDesignToolsDlg::EnableControls()
{
    m_unitsList->setEnabled(m_mode != ShowsNothing);
    m_x->setEnabled(m_mode == ShowsObject);
    m_y->setEnabled(m_mode == ShowsObject);
    m_width->setEnabled(m_mode != ShowsNothing);
    m_height->setEnabled(m_mode != ShowsNothing);
    m_applyButton->setEnabled(m_mode != ShowsNothing && m_modified);
    m_nudgeX->setEnabled(m_mode != ShowsNothing);
    m_nudgeY->setEnabled(m_mode != ShowsNothing);
}

// Abstract and physical units are offered apart, since OnUnitsPicked converts between inches and
// millimetres only. With both flags false the list stays empty.
void CDesignToolsDlg::FillUnitsList(bool abstract, bool physical)
{
    m_unitsList->RemoveAllItems();
    if (abstract)
        m_unitsList->AddItem(CMenuList::IntValue(UNITS_ABSTRACT), QStringLiteral("abstract"));
    if (physical) {
        m_unitsList->AddItem(CMenuList::IntValue(UNITS_INCH), QStringLiteral("inch"));
        m_unitsList->AddItem(CMenuList::IntValue(UNITS_MM), QStringLiteral("mm"));
    }
}

long CDesignToolsDlg::OnEvent(EventSource*, Event& event)
{
    if (const ImageCtlSet* set = EventCast<ImageCtlSet>(event)) {
        TOvuSize size;
        if (set->object && SUCCEEDED(set->object->GetFrame(&size))) {
            m_nudgeUnits = size.units;
            auto [x, y] = GetNudgeDisplay(size.units);
            // A step that is negative or larger than the design is shown as the full width: 30 in
            // a design 20 wide shows 20. Just the shown text is limited; the settings keep their
            // number until a step is typed.
            if (x < 0 || x > size.width)
                x = size.width;
            if (y < 0 || y > size.height)
                y = size.height;
            SetText(m_nudgeX, FormatNudge(x));
            SetText(m_nudgeY, FormatNudge(y));
        } else {
            m_nudgeX->clear();
            m_nudgeY->clear();
        }
    } else if (const ImageCtlSelectionChange* change = EventCast<ImageCtlSelectionChange>(event)) {
        ShowSelection(change->selection);
    }
    return 0;
}

void CDesignToolsDlg::OnUnsubscribed(EventSource*)
{
    ShowNothing();
    m_nudgeX->clear();
    m_nudgeY->clear();
    EnableControls();
}

// Exactly one selected item is shown. An item with a parent is an object in that parent; one
// without is the root and stands for the whole design. No item, or several, empties the bar.
void CDesignToolsDlg::ShowSelection(const ParseItemArray* selection)
{
    if (selection && selection->GetCount() == 1) {
        const ParseItemPtr item = selection->GetParseItemAt(0);
        std::shared_ptr<IUnknown> object;
        ParseItemPtr parent;
        CheckDesignCall(item->GetObject(&object));
        CheckDesignCall(item->GetParent(&parent));
        if (parent) {
            std::shared_ptr<IUnknown> parentObject;
            CheckDesignCall(parent->GetObject(&parentObject));
            ShowObject(object, parentObject);
        } else {
            ShowDesign(object);
        }
    } else {
        ShowNothing();
    }
    EnableControls();
}

void CDesignToolsDlg::ShowNothing()
{
    m_object.reset();
    m_composite.reset();
    m_mode = ShowsNothing;
    m_angleDegrees = 0;
    m_units = -1;
    m_unitsList->SelectValue(VARIANT());
    for (QLineEdit* field : {m_x, m_y, m_width, m_height})
        field->clear();
}

void CDesignToolsDlg::ShowNudge(LONG units)
{
    m_nudgeUnits = units;
    const auto [x, y] = GetNudgeDisplay(units);
    SetText(m_nudgeX, FormatNudge(x));
    SetText(m_nudgeY, FormatNudge(y));
}

// The parent is kept besides the object because an item's frame is read and written through its
// parent. The units offered follow the parent's frame, the numbers the item's own.
void CDesignToolsDlg::ShowObject(const std::shared_ptr<IUnknown>& object, const std::shared_ptr<IUnknown>& parent)
{
    m_object = object;
    m_composite = parent;
    m_mode = ShowsObject;
    auto parentObject = std::dynamic_pointer_cast<IImageObject>(parent);
    auto composite = std::dynamic_pointer_cast<IImageComposite>(parent);
    if (!parentObject || !composite)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    TOvuSize size;
    CheckDesignCall(parentObject->GetFrame(&size));
    const bool abstract = size.units == UNITS_ABSTRACT;
    FillUnitsList(abstract, !abstract);
    OvuFrame frame;
    CheckDesignCall(composite->GetItemFrame(NamedObject(object), &frame));
    m_units = frame.units;
    m_unitsList->SelectInt(m_units);
    // A frame stores its centre, the fields show the left and top edges: centre 50 with width 20
    // shows 40. The edges are those of the frame before its turn.
    SetText(m_x, FormatUnitsValue(frame.units, frame.cx - frame.width / 2));
    SetText(m_y, FormatUnitsValue(frame.units, frame.cy - frame.height / 2));
    SetText(m_width, FormatUnitsValue(frame.units, frame.width));
    SetText(m_height, FormatUnitsValue(frame.units, frame.height));
    // The turn has no field; it is kept here so that ApplyFrame can write it back with the new
    // numbers.
    m_angleDegrees = FrameAngleDegrees(frame.angle);
    ShowNudge(frame.units);
    m_modified = false;
}

void CDesignToolsDlg::ShowDesign(const std::shared_ptr<IUnknown>& root)
{
    m_object.reset();
    m_composite = root;
    m_mode = ShowsDesign;
    CDesign* design = GetDesign();
    const int abstract = design ? design->UsesAbstractUnits() : 0;
    FillUnitsList(abstract == 1, abstract == 0);
    auto object = std::dynamic_pointer_cast<IImageObject>(root);
    if (!object)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    TOvuSize size;
    CheckDesignCall(object->GetFrame(&size));
    m_units = size.units;
    m_unitsList->SelectInt(m_units);
    m_x->clear();
    m_y->clear();
    SetText(m_width, FormatUnitsValue(size.units, size.width));
    SetText(m_height, FormatUnitsValue(size.units, size.height));
    m_angleDegrees = 0;
    ShowNudge(size.units);
    m_modified = false;
    EnableControls();
}

// Nothing is written until the enabled fields hold numbers. The nudge steps are only checked here,
// as OnNudgeEdited has stored them already.
void CDesignToolsDlg::Apply()
{
    // A field that holds no number is refused in words before anything changes.
    for (QLineEdit* field : {m_x, m_y, m_width, m_height, m_nudgeX, m_nudgeY}) {
        double value = 0;
        const bool blankOffset = (field == m_x || field == m_y) && m_mode != ShowsObject;
        if (field->isEnabled() && !blankOffset && !ReadNumberBox(field, value))
            return;
    }
    RunCommand([&] {
        if (m_mode == ShowsObject)
            ApplyFrame();
        else if (m_mode == ShowsDesign)
            ApplySize();
    });
}

void CDesignToolsDlg::ApplyFrame()
{
    // Adding 360 first keeps the remainder from going negative: -45 gives 315, so 0.875 of a turn.
    const float angle = float((m_angleDegrees + 360) % 360) / 360.0f;
    const LONG units = m_unitsList->GetCurInt();
    const double x = ReadNumber(m_x);
    const double y = ReadNumber(m_y);
    const double w = ReadNumber(m_width);
    const double h = ReadNumber(m_height);
    const OvuFrame frame{units, x + w / 2, y + h / 2, w, h, angle};
    auto composite = std::dynamic_pointer_cast<IImageComposite>(m_composite);
    if (!composite)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    // The two calls below make up one change, bracketed by a begin and an end event when the
    // design is a CDesignInstance.
    auto* instance = dynamic_cast<CDesignInstance*>(GetDesign());
    if (instance)
        instance->FireEvent(DesignMultipleBegin());
    try {
        const VARIANT item = NamedObject(m_object);
        CheckDesignCall(composite->SetItemFrame(item, frame));
        CheckDesignCall(composite->SetItemAttributes(item, ObjectAttributes{1, frame}));
    } catch (...) {
        // The end event is sent on failure too; otherwise listeners would be left inside an open
        // group.
        if (instance)
            instance->FireEvent(DesignMultipleEnd());
        throw;
    }
    if (instance)
        instance->FireEvent(DesignMultipleEnd());
}

void CDesignToolsDlg::ApplySize()
{
    // A design that is not a template keeps its size; the typed numbers are then not written.
    CDesign* design = GetDesign();
    if (!design || !design->IsTemplate())
        return;
    const TOvuSize size{m_units, ReadNumber(m_width), ReadNumber(m_height), 0};
    auto root = std::dynamic_pointer_cast<IImageObject>(m_composite);
    if (!root)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    if (GetVersion() == DESIGN_PRINTABLE) {
        // When both conditions hold, the horizontal and the vertical object get the size besides
        // the root; one that is missing is passed over.
        if (design->IsOrientationSplit() && design->KeepsOrientationSize()) {
            for (const DesignObjectPtr& each : {design->GetHorizontalObject(true), design->GetVerticalObject(true)}) {
                if (auto object = std::dynamic_pointer_cast<IImageObject>(each))
                    CheckDesignCall(object->SetFrame(size));
            }
        }
        CheckDesignCall(root->SetFrame(size));
        if (design->IsNewFile())
            SetDefaultDesignSize(design->GetType(), size);
    } else {
        CheckDesignCall(root->SetFrame(size));
    }
}

// Rewrites the texts and not the design, which gets the numbers in the new unit when Apply runs.
// Only inches and millimetres are converted; picking the unit already shown changes nothing.
void CDesignToolsDlg::OnUnitsPicked()
{
    const int old = m_units;
    m_units = m_unitsList->GetCurInt();
    const auto convert = [this](double factor, int decimals, double (*nudge)(double), LONG nudgeUnits) {
        for (QLineEdit* field : {m_x, m_y, m_width, m_height}) {
            // Empty offsets, as a whole design shows them, stay empty; ReadNumber would turn them
            // into 0.
            if ((field == m_x || field == m_y) && field->text().isEmpty())
                continue;
            SetText(field, FormatDecimals(float(float(ReadNumber(field)) * factor), decimals));
        }
        for (QLineEdit* field : {m_nudgeX, m_nudgeY})
            SetText(field, FormatNudge(nudge(ReadNumber(field))));
        // Has to change together with the texts, or the next step typed would be stored under the
        // old unit.
        m_nudgeUnits = nudgeUnits;
    };
    if (old == UNITS_MM && m_units == UNITS_INCH)
        convert(1 / kMillimetresPerInch, 2, NudgeToInches, UNITS_INCH);
    else if (old == UNITS_INCH && m_units == UNITS_MM)
        convert(kMillimetresPerInch, 1, NudgeToMillimetres, UNITS_MM);
}

void CDesignToolsDlg::OnNudgeEdited()
{
    // While a step is typed half-way the settings keep the last number.
    double x = 0;
    double y = 0;
    // Both steps are needed, since they share one unit flag in the settings: storing one alone
    // could leave the pair in two units.
    if (!PeekNumberBox(m_nudgeX, x) || !PeekNumberBox(m_nudgeY, y))
        return;
    // The sign is dropped: a typed -5 is stored as 5.
    x = std::fabs(x);
    y = std::fabs(y);
    DesignerSettings& s = GetDesignerSettings();
    switch (m_nudgeUnits) {
    case UNITS_ABSTRACT:
        s.NudgeAbstractX = x;
        s.NudgeAbstractY = y;
        break;
    case UNITS_INCH:
    case UNITS_MM:
        s.NudgeAbsoluteUnits = m_nudgeUnits == UNITS_MM;
        s.NudgeAbsoluteX = x;
        s.NudgeAbsoluteY = y;
        break;
    default:
        break;
    }
}
