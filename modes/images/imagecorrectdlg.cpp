/*
 * Edits crop and scale, rotation and color of the selected images, and manages the image views
 * that crop values belong to. m_values holds what the controls show, and a change passes through
 * TakeValue to ApplyEdit, which writes to the document. With one image the values are absolute;
 * with several they are changes on top of the values kept in m_originals. Document events come
 * back through OnEvent and reload the controls. Two flags break the circle: m_showing while the
 * panel fills its own controls, m_updating while it writes to images.
 */
#include "modes/images/imagecorrectdlg.h"

#include "controls/menulist.h"
#include "controls/sliderbutton.h"
#include "document/core/document.h"
#include "document/images/imageprocessing.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/common/panecommands.h"
#include "modes/images/imagepanelevents.h"
#include "modes/images/imagesview.h"
#include "platform/prompt.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

const QString kDefaultView = QStringLiteral("[default]");

// The limits are in the units the control shows: whole percent for size and offsets, degrees for
// rotation. The same row sets the control's range, words the refusal of a typed value and clamps
// steps that arrive by event.
struct ValueRange {
    const char* label;
    int minimum;
    int maximum;
    bool percent;
    int key; // the letter that moves the focus here
};

// In the order of CImageCorrectDlg::Value.
const ValueRange kValues[CImageCorrectDlg::ValueCount] = {
    {"W", 15, 500, true, Qt::Key_W},  {"X", -150, 150, true, Qt::Key_X}, {"Y", -150, 150, true, Qt::Key_Y},
    {"Q", -179, 179, false, Qt::Key_Q}, {"I", -40, 40, false, Qt::Key_I}, {"C", -20, 20, false, Qt::Key_C},
    {"U", -20, 40, false, Qt::Key_U},  {"R", -40, 40, false, Qt::Key_R}, {"G", -40, 40, false, Qt::Key_G},
    {"B", -40, 40, false, Qt::Key_B},
};

// What the refusal of a typed value calls each value.
const char* const kValueNames[CImageCorrectDlg::ValueCount] = {
    "Size", "X offset", "Y offset", "Rotation", "Intensity", "Contrast", "Saturation", "Red", "Green", "Blue"};

// A value control of the panel; a typed value outside its range is handed to the panel,
// which says so.
class PanelSlider : public wcSliderButton {
public:
    PanelSlider(bool percent, std::function<void()> refused, QWidget* parent)
        : wcSliderButton(parent), m_percent(percent), m_refused(std::move(refused))
    {
    }
    // FormatValue is protected; this lets the panel write the limits in its refusal just as the
    // control shows them.
    QString Shown(int value) const { return FormatValue(value); }

protected:
    QString FormatValue(int value) const override
    {
        return m_percent ? wcSliderButton::FormatValue(value) + QLatin1Char('%') : wcSliderButton::FormatValue(value);
    }
    void OnInvalidValue() override { m_refused(); }

private:
    bool m_percent;
    std::function<void()> m_refused;
};

// Whether the edit holds a number yet: an emptied field or a lone sign is an entry begun.
bool HoldsNumber(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Stored hundredths shown as whole percent: truncated toward zero, but a value stored as
// 0.29 must not show as 28 because of its binary form.
int Percent(double value)
{
    // 0.29 * 100 comes out just below 29 and would truncate to 28; the added 1e-7 lifts it over.
    // copysign pushes negative values the other way, so -0.29 gives -29.
    return int(std::trunc(value * 100.0 + std::copysign(1e-7, value)));
}

// The panel shows fine rotation in degrees; the store keeps -5 units per degree.
constexpr int kRotationUnit = -5;

// With kRotationUnit a stored 7 shows as -1 and a stored 4 as 0; the part below one degree is not
// shown.
int TruncDiv(int value, int divisor)
{
    return value / divisor; // C++ division truncates toward zero
}

} // namespace

// Each row covers a run of neighbouring values from first to last, which the constructor turns
// into one group box. Rotation names no command for new images, and PanelCommands and ApplyToNew
// rely on that.
const CImageCorrectDlg::PartCommands CImageCorrectDlg::kParts[3] = {
    {"Crop/Scale", Size, YOffset, ResetCrop, CropPart,
     {CorrectionCommand::CropNext, CorrectionCommand::CropRest, CorrectionCommand::CropAll, CorrectionCommand::CropNew}},
    {"Rotation", Rotation, Rotation, ResetRotation, RotationPart,
     {CorrectionCommand::RotateNext, CorrectionCommand::RotateRest, CorrectionCommand::RotateAll}},
    {"Color", Intensity, Blue, ResetColor, ColorPart,
     {CorrectionCommand::ColorNext, CorrectionCommand::ColorRest, CorrectionCommand::ColorAll, CorrectionCommand::ColorNew}},
};

CImageCorrectDlg::CImageCorrectDlg(CTheDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    // text carries the suggestion in and the answer out. Cancel returns false and leaves text
    // untouched.
    m_askText = [this](const QString& title, const QString& label, QString& text) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, title, label, QLineEdit::Normal, text, &ok);
        if (ok)
            text = answer;
        return ok;
    };
    setWindowTitle(QStringLiteral("Image Corrections"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(new QLabel(QStringLiteral("View"), this));
    m_viewList = new CMenuList(this);
    viewRow->addWidget(m_viewList, 1);
    m_viewButton = new QToolButton(this);
    m_viewButton->setText(QStringLiteral("▾"));
    m_viewButton->setPopupMode(QToolButton::InstantPopup);
    const auto run = [this](int id) { OnCommand(id); };
    m_viewButton->setMenu(MakePaneMenu(m_viewButton, "Image Views",
                                       {CommandRow(CorrectionCommand::ViewAdd), CommandRow(CorrectionCommand::ViewRemove),
                                        CommandRow(CorrectionCommand::ViewRename)},
                                       m_commands, run));
    viewRow->addWidget(m_viewButton);
    layout->addLayout(viewRow);
    connect(m_viewList, &CMenuList::picked, this, [this] { RunCommand([this] { OnViewChosen(); }); });

    // Builds one box: a row for each value from first to last, with Reset and Apply below. The
    // handlers connected inside copy v, control and reset, because they run long after the
    // constructor's locals are gone.
    const auto group = [&](const char* title, int first, int last, int reset, const ApplyToCommands& apply) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(4, 4, 4, 4);
        for (int v = first; v <= last; ++v) {
            const ValueRange& value = kValues[v];
            grid->addWidget(new QLabel(QString::fromLatin1(value.label), box), v - first, 0);
            wcSliderButton* control = new PanelSlider(value.percent, [this, v] { RefuseTyped(Value(v)); }, box);
            control->SetRange(value.minimum, value.maximum, false);
            control->setMinimumWidth(70);
            grid->addWidget(control, v - first, 1);
            m_controls[v] = control;
            // A typed value is taken as it stands: showing it formatted would put the caret
            // behind the unit and turn the next digit into noise.
            connect(control, &wcSliderButton::sliderValueChanged, this, [this, v, control](int number) {
                // Two changes are not edits: those the panel causes while it fills the controls,
                // and text without a digit, such as a lone minus sign at the start of "-5".
                if (!m_showing && HoldsNumber(control->text()))
                    RunCommand([&] { TakeValue(Value(v), number); });
            });
        }
        auto* buttons = new QHBoxLayout;
        auto* resetButton = new QToolButton(box);
        resetButton->setText(QStringLiteral("Reset"));
        connect(resetButton, &QToolButton::clicked, this, [this, reset] { RunCommand([&] { OnCommand(reset); }); });
        buttons->addWidget(resetButton);
        auto* applyButton = new QToolButton(box);
        applyButton->setText(QStringLiteral("Apply ▾"));
        applyButton->setPopupMode(QToolButton::InstantPopup);
        applyButton->setMenu(MakePaneMenu(applyButton, "", ApplyToItems(apply), m_commands, run));
        buttons->addWidget(applyButton);
        buttons->addStretch(1);
        grid->addLayout(buttons, last - first + 1, 0, 1, 2);
        m_partButtons << resetButton << applyButton;
        layout->addWidget(box);
    };
    for (const PartCommands& part : kParts)
        group(part.title, part.first, part.last, part.reset, part.apply);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);
    layout->addStretch(1);
    // The images view sees the panel's keys before the control with the focus does.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // Subscribing waits until the widgets are built, because OnEvent uses the view list, the
    // controls and the note.
    m_document.Subscribe(this);
    m_jobOpen = m_document.HasStore() && m_document.IsOpen();
    m_viewList->setEnabled(false);
    m_viewButton->setEnabled(m_jobOpen);
    // A job that was open before the panel existed sends no open event to it, so its views are
    // listed here.
    if (m_jobOpen)
        RunCommand([this] { FillViewList(CObjectID(), true); });
    EnterMode(Nothing);
}

CImageCorrectDlg::~CImageCorrectDlg() = default;

bool CImageCorrectDlg::IsWritable() const
{
    return m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly();
}

// Values and modes

void CImageCorrectDlg::ShowValues()
{
    // While this is set, changes reported by the controls are ignored and refusals stay silent.
    // Without it, showing an image's values would write them straight back to the document, one
    // control at a time.
    m_showing = true;
    for (int v = 0; v < ValueCount; ++v) {
        m_controls[v]->SetPos(m_values[v]);
        m_controls[v]->ShowValue(m_values[v]);
    }
    m_showing = false;
}

void CImageCorrectDlg::EnableControls(bool enabled)
{
    m_enabled = enabled;
    for (wcSliderButton* control : m_controls)
        control->setEnabled(enabled);
    for (QWidget* button : m_partButtons)
        button->setEnabled(enabled);
}

// The vertical offset has opposite signs in panel and store: a stored CropY of 0.1 shows as -10,
// and PanelCrop turns it back. A scale of 1.25 shows as 125. The crop belongs to the view in
// m_viewId, so that must be set first.
void CImageCorrectDlg::LoadCrop(const CObjectID& image)
{
    const CCropScale crop = m_document.GetImageViewCropScale(image, m_viewId);
    m_values[Size] = Percent(crop.Scale);
    m_values[XOffset] = Percent(crop.CropX);
    m_values[YOffset] = -Percent(crop.CropY);
}

// A stored -50 shows as 10 degrees.
void CImageCorrectDlg::LoadRotation(const CObjectID& image)
{
    m_values[Rotation] = TruncDiv(m_document.GetImageRotation(image), kRotationUnit);
}

void CImageCorrectDlg::LoadColor(const CObjectID& image)
{
    const CColorCorrect color = m_document.GetImageColorCorrection(image);
    m_values[Red] = color.Red;
    m_values[Green] = color.Green;
    m_values[Blue] = color.Blue;
    m_values[Intensity] = color.Intensity;
    m_values[Contrast] = color.Contrast;
    m_values[Saturation] = color.Saturation;
}

// Sets what the controls stand for: nothing, one image's own values, or a common change to several
// images. A blank or empty image in mode One falls back to Nothing, which disables the controls.
// Entering a mode writes nothing to the images, as the values are shown through ShowValues.
void CImageCorrectDlg::EnterMode(int mode, const CObjectID& image, const QList<CObjectID>& images)
{
    if (mode == One && (image.IsEmpty() || m_document.IsBlankImage(image)))
        mode = Nothing;
    m_mode = mode;
    // Size comes first and is neutral at 100 percent; the others are neutral at 0. For several
    // images this means no change yet.
    const int neutral[ValueCount] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(neutral), std::end(neutral), m_values);
    if (mode == One) {
        m_current = image;
        LoadCrop(image);
        LoadRotation(image);
        LoadColor(image);
    } else if (mode == Several) {
        // ReloadMode passes m_selected itself as images; the assignment then leaves the list as it
        // is.
        m_selected = images;
        for (const CObjectID& each : images) {
            // The starting values are read anew on each entry, so edits already made become the
            // base for the next ones. Entries of images no longer selected may stay in the map;
            // edits and resets look up only images in m_selected.
            ORIGINAL& original = m_originals[each];
            original.crop = m_document.GetImageViewCropScale(each, m_viewId);
            original.color = m_document.GetImageColorCorrection(each);
            original.rotation = m_document.GetImageRotation(each);
        }
    }
    ShowValues();
    m_note->hide();
    EnableControls(mode != Nothing);
}

// Needed after a change of view: the crop values shown, and the starting crops of several images,
// belong to the view that was chosen before.
void CImageCorrectDlg::ReloadMode()
{
    EnterMode(m_mode, m_current, m_selected);
}

// The inverse of LoadCrop: a Y offset of 10 becomes a CropY of -0.1, and a size of 125 a scale of
// 1.25. Callers write nothing when Set returns false.
bool CImageCorrectDlg::PanelCrop(CCropScale& crop) const
{
    return crop.Set(m_values[XOffset] / 100.0, -m_values[YOffset] / 100.0, m_values[Size] / 100.0);
}

bool CImageCorrectDlg::PanelColor(CColorCorrect& color) const
{
    return color.Set(m_values[Red], m_values[Green], m_values[Blue], m_values[Intensity], m_values[Contrast],
                     m_values[Saturation]);
}

// Only the value asked for is filled. Rotation needs neither, as its callers read it from
// m_values, so it reports true.
bool CImageCorrectDlg::PanelValues(Part part, CCropScale& crop, CColorCorrect& color) const
{
    return part == CropPart ? PanelCrop(crop) : part == ColorPart ? PanelColor(color) : true;
}

// The control is changed with m_showing set, so its signal does not take the value as well; the
// call of TakeValue below is then the one that writes.
void CImageCorrectDlg::SetValue(Value value, int number)
{
    m_showing = true;
    m_controls[value]->ShowValue(number);
    m_showing = false;
    TakeValue(value, number);
}

void CImageCorrectDlg::RefuseTyped(Value value)
{
    // Values shown by the panel itself, and an entry just begun, are nothing typed to refuse.
    const auto* control = static_cast<const PanelSlider*>(m_controls[value]);
    // The note is created after the controls, so a refusal during their set-up finds none yet.
    if (m_showing || !m_note || !HoldsNumber(control->text()))
        return;
    const ValueRange& range = kValues[value];
    // The four arguments go into one call of arg, so a typed "%1" is shown as it is and not taken
    // for a placeholder.
    m_note->setText(QStringLiteral("%1 takes %2 to %3: \"%4\" was not applied.")
                        .arg(QString::fromLatin1(kValueNames[value]), control->Shown(range.minimum),
                             control->Shown(range.maximum), control->text().trimmed()));
    m_note->show();
}

// The way in for typed values, slider moves and steps. The number must be in m_values before
// ApplyEdit runs, because that builds its writes from there. An accepted value also removes the
// note about an earlier refusal.
void CImageCorrectDlg::TakeValue(Value value, int number)
{
    m_values[value] = number;
    m_note->hide();
    switch (value) {
    case Size:
    case XOffset:
    case YOffset: ApplyEdit(CropPart); break;
    case Rotation: ApplyEdit(RotationPart); break;
    default: ApplyEdit(ColorPart); break;
    }
}

// SetImageRotation is given a difference, not the rotation itself: for a target of 50 with 20
// stored it gets 30.
void CImageCorrectDlg::WriteRotation(const CObjectID& image, int target)
{
    m_document.SetImageRotation(image, target - m_document.GetImageRotation(image));
}

// The writes of an edit: absolute for one image, relative to each image's starting values
// for several.
void CImageCorrectDlg::ApplyEdit(Part part)
{
    if (m_mode == Nothing)
        return;
    // OnEvent ignores change events while this is set. Otherwise the panel's own write would
    // reload the controls and reformat a number that is still being typed. The rollback restores
    // the flag on each way out, an exception included.
    const QScopedValueRollback<bool> updating(m_updating, true);
    if (m_mode == One) {
        if (part == CropPart) {
            // Starts from the stored crop, so that whatever PanelCrop does not set is kept.
            CCropScale crop = m_document.GetImageViewCropScale(m_current, m_viewId);
            if (PanelCrop(crop))
                m_document.SetImageViewCropScale(m_current, m_viewId, crop);
        } else if (part == RotationPart) {
            WriteRotation(m_current, kRotationUnit * m_values[Rotation]);
        } else {
            CColorCorrect color;
            if (PanelColor(color))
                m_document.SetImageColorCorrection(m_current, color);
        }
        return;
    }
    // The panel's part is worked out once before the loop; if it is refused, none of the images is
    // changed.
    CCropScale panelCrop;
    CColorCorrect panelColor;
    if (!PanelValues(part, panelCrop, panelColor))
        return;
    for (const CObjectID& image : m_selected) {
        if (m_document.IsBlankImage(image))
            continue;
        // Adding to the starting values, not to the stored ones, keeps a slider move from piling
        // up: passing 5 on the way to 10 ends at the original plus 10, not plus 15.
        const ORIGINAL& original = m_originals[image];
        if (part == CropPart) {
            CCropScale result = original.crop;
            // Offsets add and scales multiply: an original scale of 1.2 with the panel at 150
            // percent asks for 1.8. Only these three fields are taken over; the rest of result
            // stays as in the original.
            const CCropScale clamped(original.crop.CropX + panelCrop.CropX, original.crop.CropY + panelCrop.CropY,
                                     original.crop.Scale * panelCrop.Scale);
            result.CropX = clamped.CropX;
            result.CropY = clamped.CropY;
            result.Scale = clamped.Scale;
            m_document.SetImageViewCropScale(image, m_viewId, result);
        } else if (part == RotationPart) {
            // An original 20 with the panel at 3 degrees gives 20 - 15 = 5.
            WriteRotation(image, original.rotation + kRotationUnit * m_values[Rotation]);
        } else {
            const CColorCorrect& o = original.color;
            CColorCorrect sum;
            // Each image gets a color value either way: when Set refuses the sums, the constructor
            // is given the same ones.
            if (!sum.Set(o.Red + panelColor.Red, o.Green + panelColor.Green, o.Blue + panelColor.Blue,
                         o.Intensity + panelColor.Intensity, o.Contrast + panelColor.Contrast,
                         o.Saturation + panelColor.Saturation))
                sum = CColorCorrect(o.Red + panelColor.Red, o.Green + panelColor.Green, o.Blue + panelColor.Blue,
                                    o.Intensity + panelColor.Intensity, o.Contrast + panelColor.Contrast,
                                    o.Saturation + panelColor.Saturation);
            m_document.SetImageColorCorrection(image, sum);
        }
    }
}

void CImageCorrectDlg::Reset(Part part)
{
    if (part == CropPart) {
        m_values[Size] = 100;
        m_values[XOffset] = m_values[YOffset] = 0;
    } else if (part == RotationPart) {
        m_values[Rotation] = 0;
    } else {
        for (Value v : {Intensity, Contrast, Saturation, Red, Green, Blue})
            m_values[v] = 0;
    }
    ShowValues();
    if (m_mode == Several) {
        const QString question = part == CropPart
                                     ? QStringLiteral("Are you sure you want to reset the crop/scale for the selected images?")
                                 : part == RotationPart
                                     ? QStringLiteral("Are you sure you want to reset the rotation for the selected images?")
                                     : QStringLiteral("Are you sure you want to reset the color corrections for the selected images?");
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        const QScopedValueRollback<bool> updating(m_updating, true);
        for (const CObjectID& image : m_selected) {
            if (m_document.IsBlankImage(image))
                continue;
            // The starting values are reset along with the image. If they were kept, the next edit
            // would add to them and bring the old correction back.
            ORIGINAL& original = m_originals[image];
            if (part == CropPart) {
                CCropScale crop = m_document.GetImageViewCropScale(image, m_viewId);
                crop.Set(0, 0, 1.0);
                m_document.SetImageViewCropScale(image, m_viewId, crop);
                original.crop = crop;
            } else if (part == RotationPart) {
                WriteRotation(image, 0);
                original.rotation = 0;
            } else {
                m_document.SetImageColorCorrection(image, CColorCorrect());
                original.color = CColorCorrect();
            }
        }
        return;
    }
    // One image needs no question: the neutral values now in m_values are written like any other
    // edit.
    if (m_mode == One)
        ApplyEdit(part);
}

// Copies the panel's values to the images of a scope. The panel does not know these images; it
// fires a request, and a listener fills in answer and images before FireEvent returns. An answer
// of 0 ends the command. The values are written as absolute ones in each mode, unlike the edits of
// several images in ApplyEdit.
void CImageCorrectDlg::ApplyTo(Part part, int scope)
{
    ImageSetRequestEvent request(scope);
    m_document.FireEvent(request);
    if (request.answer == 0)
        return;
    CCropScale panelCrop;
    CColorCorrect panelColor;
    if (!PanelValues(part, panelCrop, panelColor))
        return;
    const QScopedValueRollback<bool> updating(m_updating, true);
    for (const CObjectID& image : request.images) {
        if (m_document.IsBlankImage(image))
            continue;
        if (part == CropPart) {
            CCropScale crop = m_document.GetImageViewCropScale(image, m_viewId);
            crop.Set(panelCrop.CropX, panelCrop.CropY, panelCrop.Scale);
            m_document.SetImageViewCropScale(image, m_viewId, crop);
        } else if (part == RotationPart) {
            WriteRotation(image, kRotationUnit * m_values[Rotation]);
        } else {
            m_document.SetImageColorCorrection(image, panelColor);
        }
    }
}

// Changes the defaults for new images and touches no image of the job. The else branch means
// color, since rotation has no command that leads here.
void CImageCorrectDlg::ApplyToNew(Part part)
{
    if (part == CropPart) {
        CCropScale crop;
        if (PanelCrop(crop))
            GetNewImageDefaults().CropScale = crop;
    } else {
        CColorCorrect color;
        if (PanelColor(color))
            GetNewImageDefaults().ColorCorrection = color;
    }
}

// Gathers the commands of the view menu and of the three parts in one table. The handlers keep a
// copy of the part's id.
CommandHandlers CImageCorrectDlg::PanelCommands()
{
    std::vector<CommandHandler> rows = {
        {CorrectionCommand::ViewAdd, "&Add new ...", [this] { AddView(); }},
        {CorrectionCommand::ViewRemove, "&Remove", [this] { RemoveView(); }},
        {CorrectionCommand::ViewRename, "Re&name", [this] { RenameView(); }},
    };
    for (const PartCommands& part : kParts) {
        const Part which = part.part;
        rows.push_back({part.reset, [this, which] { Reset(which); }});
        // Stays empty for a part without a command for new images.
        std::function<void()> toNew;
        if (part.apply.toNew)
            toNew = [this, which] { ApplyToNew(which); };
        for (CommandHandler& row : ApplyToRows(part.apply, [this, which](int scope) { ApplyTo(which, scope); }, toNew))
            rows.push_back(std::move(row));
    }
    return CommandHandlers(std::move(rows));
}

bool CImageCorrectDlg::OnCommand(int id)
{
    return m_commands.Run(id);
}

// Image views

void CImageCorrectDlg::FillViewList(const CObjectID& select, bool keepName)
{
    // Kept so that the end of the method can tell whether the refill changed the choice.
    const VARIANT before = m_viewList->GetCurValue();
    const CObjectIDsByText views = m_document.GetImageViewSets();
    m_viewList->RemoveAllItems();
    for (const auto& [name, id] : views) {
        m_viewList->AddItem(VariantFromQString(id.toQString()), QString::fromStdU16String(name),
                            !select.IsEmpty() && id == select);
    }
    m_viewList->SortItems();
    // Inserted after sorting, so that the default view stays on top whatever the names are. It is
    // chosen at once only when no view was asked for and the old name is not to be kept.
    m_viewList->InsertItem(0, VariantFromQString(QString()), kDefaultView, select.IsEmpty() && !keepName);
    // Nothing is chosen yet, so a view with the remembered name is looked for, ignoring case.
    // Closing a job clears m_viewId but not m_viewName: after "Portrait" in one job, "portrait" is
    // picked in the next. Without a match the default view is selected.
    if (!m_viewList->HasCurValue()) {
        QString found;
        for (const auto& [name, id] : views) {
            if (!m_viewName.isEmpty() && QString::fromStdU16String(name).compare(m_viewName, Qt::CaseInsensitive) == 0)
                found = id.toQString();
        }
        m_viewList->SelectValue(VariantFromQString(found));
    }
    m_viewList->setEnabled(!views.empty());
    // An unchanged choice is not announced again and does not reload the controls.
    if (!SameMenuListValue(before, m_viewList->GetCurValue()))
        OnViewChosen();
}

// The order matters: m_viewId is set first because ReloadMode reads crops through it, and the
// event goes out last, when the panel already shows the new view. A list without a choice counts
// as the default view.
void CImageCorrectDlg::OnViewChosen()
{
    const VARIANT value = m_viewList->GetCurValue();
    const QString id = value.vt == VT_BSTR ? VariantToQString(value) : QString();
    m_viewId = CObjectID(id);
    m_viewName = id.isEmpty() ? QString() : m_viewList->GetCurText();
    ReloadMode();
    ImageViewSelectEvent chosen(m_viewId);
    m_document.FireEvent(chosen);
}

void CImageCorrectDlg::AddView()
{
    if (!m_jobOpen)
        return;
    QString name;
    if (!m_askText(QStringLiteral("Image View"), QStringLiteral("Add new"), name) || name.isEmpty())
        return;
    const CObjectID id = m_document.AddImageViewSet(name.toStdU16String());
    // Selecting the new id makes the list report a changed choice, which switches panel and
    // listeners to the new view.
    FillViewList(id, false);
}

void CImageCorrectDlg::RemoveView()
{
    // The default view has no id and cannot be removed; RenameView has the same guard.
    if (m_viewId.IsEmpty())
        return;
    if (AfxMessageBox(QStringLiteral("Do you want to remove '%1'?").arg(m_viewName), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_document.RemoveImageViewSet(m_viewId);
    m_viewName.clear();
    FillViewList(CObjectID(), false);
}

void CImageCorrectDlg::RenameView()
{
    if (m_viewId.IsEmpty())
        return;
    QString name = m_viewName;
    if (!m_askText(QStringLiteral("Image View"), QStringLiteral("Rename '%1' to").arg(m_viewName), name) || name.isEmpty())
        return;
    m_document.RenameImageViewSet(m_viewId, name.toStdU16String());
    // Set by hand, because the id stays the same and FillViewList then has no changed choice to
    // pass to OnViewChosen, which otherwise keeps the name.
    m_viewName = name;
    FillViewList(m_viewId, false);
}

// Keys and events

void CImageCorrectDlg::FocusValue(Value value)
{
    m_controls[value]->setFocus();
    // With the old number selected, the first digit typed replaces it.
    m_controls[value]->selectAll();
}

// Offers the key to the document's listeners before the panel uses it. A listener sets handled on
// the event, and true tells the caller to stop there.
bool CImageCorrectDlg::HandOverKey(QKeyEvent* event)
{
    MessageEvent message(event);
    bool handled = false;
    RunCommand([&] {
        m_document.FireEvent(message);
        handled = message.handled;
    });
    return handled;
}

bool CImageCorrectDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Once, for the control with the focus: a key it passes up comes through its parents too.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget() &&
        HandOverKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void CImageCorrectDlg::keyPressEvent(QKeyEvent* event)
{
    // A key that a control of the panel passed up was handed over by the filter already.
    QWidget* focus = QApplication::focusWidget();
    // The filter sits on the child widgets only, so a key that arrives with the focus on the panel
    // itself has not been offered yet.
    const bool handedOver = focus && focus != this && isAncestorOf(focus);
    if (!handedOver && HandOverKey(event))
        return;
    // S is a second letter for size, next to W.
    const int key = event->key() == Qt::Key_S ? Qt::Key_W : event->key();
    for (int v = 0; v < ValueCount; ++v) {
        if (kValues[v].key == key) {
            FocusValue(Value(v));
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// A return inside the lambda ends only the handling of this event; the method itself returns 0
// either way.
long CImageCorrectDlg::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (EventCast<FileNewEvent>(event) || EventCast<FileOpenEvent>(event)) {
            m_jobOpen = true;
            // Ids belong to one job, so the old one is dropped before the new job's views are
            // listed; the name is kept to find a view of the same name.
            m_viewId = CObjectID();
            FillViewList(CObjectID(), true);
            m_viewButton->setEnabled(true);
            EnterMode(Nothing);
        } else if (EventCast<FileCloseEvent>(event)) {
            m_jobOpen = false;
            m_viewId = CObjectID();
            m_viewList->RemoveAllItems();
            m_viewList->setEnabled(false);
            m_viewButton->setEnabled(false);
            EnterMode(Nothing);
        } else if (EventCast<ImageSelectionChangeEvent>(event)) {
            // The change event is only a signal; the panel asks for the selection with a second
            // event. Answer 1 brings one image, 2 a list, and anything else empties the panel.
            ImageSelectionRequestEvent request;
            m_document.FireEvent(request);
            if (request.answer == 1)
                EnterMode(One, request.image);
            else if (request.answer == 2)
                EnterMode(Several, CObjectID(), request.images);
            else
                EnterMode(Nothing);
        } else if (auto* crop = EventCast<ImageCropScaleChangeEvent>(event)) {
            // With several images the controls show a change, not stored values, so there is
            // nothing to reload. The same test guards rotation and color below.
            if (!m_updating && m_mode == One && crop->image == m_current) {
                LoadCrop(m_current);
                ShowValues();
            }
        } else if (auto* rotation = EventCast<ImageRotationChangeEvent>(event)) {
            if (!m_updating && m_mode == One && rotation->image == m_current) {
                LoadRotation(m_current);
                ShowValues();
            }
        } else if (auto* color = EventCast<ImageColorCorrectChangeEvent>(event)) {
            if (!m_updating && m_mode == One && color->image == m_current) {
                LoadColor(m_current);
                ShowValues();
            }
        } else if (auto* step = EventCast<ImageDoColorCorrectEvent>(event)) {
            // Channels count from 1 and in their own order: 1 is red and 4 intensity, while the
            // panel's values begin with intensity.
            static const Value channels[] = {Red, Green, Blue, Intensity, Contrast, Saturation};
            if (step->channel < 1 || step->channel > 6)
                return;
            const Value value = channels[step->channel - 1];
            // A step of 0 asks only for the focus and changes no value.
            if (step->step == 0) {
                FocusValue(value);
                return;
            }
            // Red at 38 with a step of 5 gives 43, clamped to 40. A further step up then changes
            // nothing and ends below without a write.
            const int changed = std::clamp(m_values[value] + step->step, kValues[value].minimum, kValues[value].maximum);
            if (changed == m_values[value] || m_mode == Nothing)
                return;
            SetValue(value, changed);
            // Paints at once instead of waiting for the event loop, so each of several quick steps
            // can be seen.
            repaint();
        } else if (auto* request = EventCast<ImageViewRequestEvent>(event)) {
            // The flag is separate from the view because an empty id is a proper answer too: the
            // default view.
            request->answered = true;
            request->view = m_viewId;
        }
    });
    return 0;
}
