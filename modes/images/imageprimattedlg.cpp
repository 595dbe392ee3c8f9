/*
 * Runs the chroma key panel: buttons pass command ids to a callback, while sliders, spin boxes and
 * colour bars send provisional or final values as events on the application's event source.
 * Selection events decide whether the panel works on one image, several or none, and the tune
 * profile, the spill mark and the enabled controls follow from that. The tool's current operation
 * picks the page shown and how a colour sample is used. Applying to other images and resetting
 * write keys to the document directly, with m_updating raised so that the panel ignores the
 * changes it causes, and then commit one undo step.
 */
#include "modes/images/imageprimattedlg.h"

#include "controls/hsv.h"
#include "controls/ownerctl.h"
#include "document/core/document.h"
#include "document/images/imageprocessing.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "imaging/keying.h"
#include "imaging/keyer.h"
#include "imaging/ovuimage.h"
#include "modes/common/colorref.h"
#include "modes/common/panecommands.h"
#include "modes/images/applytorows.h"
#include "modes/images/chromakeytool.h"
#include "modes/images/imagepanelevents.h"
#include "modes/images/primatteevents.h"
#include "platform/prompt.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

using ovuImage::ProfileOperationsOf;

// The panel's "Apply to" menu: the current image's chroma key.
constexpr ApplyToCommands kApplyTo{PrimatteCommand::ApplyNext, PrimatteCommand::ApplyRest, PrimatteCommand::ApplyAll,
                                   PrimatteCommand::ApplyNew};

const QString kConfirmReset = QStringLiteral("Are you sure you want to reset the chroma key for the selected images?");

// The id is both the command sent on a click and the key under which the button is kept in
// m_buttons.
struct ButtonInfo {
    int id;
    const char* caption;
    const char* tooltip;
};

// The view buttons, then the operation buttons, as the panel lays them out.
const ButtonInfo kViewButtons[] = {
    {ChromaKeyCommand::ViewUnkeyed, "Unkeyed", "View Unkeyed Image"},
    {ChromaKeyCommand::ViewMatte, "Matte", "View Matte"},
    {ChromaKeyCommand::ViewKeyed, "Keyed", "View Keyed Image"},
    {ChromaKeyCommand::ViewOnBackground, "On BG", "View Keyed Image on Background"},
};
// The order here is the order in the grid, four to a row. The seventeen entries take positions 0
// to 16, so the spill replacement button that follows lands at 17, which is row 4, column 1.
const ButtonInfo kOperationButtons[] = {
    {ChromaKeyCommand::AutoCompute, "Auto", "Auto Compute"},
    {ChromaKeyCommand::SelectBackground, "BG color", "Select Background Color"},
    {ChromaKeyCommand::CleanBackground, "Clean BG", "Clean Background"},
    {ChromaKeyCommand::CleanForeground, "Clean FG", "Clean Foreground"},
    {ChromaKeyCommand::SpillSponge, "Spill sp.", "Spill Sponge"},
    {ChromaKeyCommand::MatteSponge, "Matte sp.", "Matte Sponge"},
    {ChromaKeyCommand::MakeTransparent, "FG transp.", "Make FG Transparent"},
    {ChromaKeyCommand::RestoreDetail, "Detail", "Restore Detail"},
    {ChromaKeyCommand::FineTune, "Fine tune", "Fine Tune"},
    {ChromaKeyCommand::MoreSpill, "Spill +", "More Spill"},
    {ChromaKeyCommand::LessSpill, "Spill -", "Less Spill"},
    {ChromaKeyCommand::MoreMatte, "Matte +", "More Matte"},
    {ChromaKeyCommand::LessMatte, "Matte -", "Less Matte"},
    {ChromaKeyCommand::MoreDetail, "Detail +", "More Detail"},
    {ChromaKeyCommand::LessDetail, "Detail -", "Less Detail"},
    {ChromaKeyCommand::ProtectArea, "Protect", "Protect area"},
    {ChromaKeyCommand::GarbageArea, "Garbage", "Garbage area"},
};

// Gives each caller a calculator of its own, so a profile put into one cannot leak into another
// computation. Null when creation fails, which callers have to check.
ovuImage::ProfileCalculatorPtr NewCalculator()
{
    ovuImage::ProfileCalculatorPtr calculator;
    if (FAILED(ovuImage::CreateProfileCalculator(&calculator)))
        return nullptr;
    return calculator;
}

} // namespace

// One owner-drawn slider bar of the spill colour page: hue, intensity or saturation.
class CImagePrimatteDlg::CHsvBar : public QWidget {
public:
    // The order matches the rows and labels of the spill page, where the constructor casts the row
    // index to a Kind.
    enum Kind { Hue, Intensity, Saturation };
    CHsvBar(Kind kind, CImagePrimatteDlg& dialog) : QWidget(&dialog), m_kind(kind), m_dialog(dialog)
    {
        setMinimumSize(140, 18);
        setToolTip(kind == Hue ? QStringLiteral("hue") : kind == Intensity ? QStringLiteral("intensity")
                                                                             : QStringLiteral("saturation"));
    }

    // The hue bar runs 20 degrees past both ends of the circle, so the reds around 0 can be
    // reached without jumping to the other end. Hues from -20 to 380 can therefore end up in
    // m_hue.
    double Minimum() const { return m_kind == Hue ? -20 : 0; }
    double Maximum() const { return m_kind == Hue ? 380 : 1; }
    double Value() const
    {
        return m_kind == Hue ? m_dialog.m_hue : m_kind == Intensity ? m_dialog.m_intensity : m_dialog.m_saturation;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        const QRect bar = rect().adjusted(5, 3, -5, -3);
        for (int x = 0; x < bar.width(); ++x) {
            // Dividing by the width less one makes the last column reach the maximum. On a hue bar
            // 130 pixels wide, column 0 gives -20 and column 129 gives 380; the lower bound of 1
            // avoids dividing by zero on a one pixel bar.
            const double v = Minimum() + (Maximum() - Minimum()) * x / std::max(1, bar.width() - 1);
            // The other two components come from the dialog, so a change on one bar alters the
            // gradient of the others as well.
            const auto [hue, s, i] = ColourAt(v);
            p.setPen(ColorFromColorRef(unsigned(HsvToColorref(hue, s, i))));
            p.drawLine(bar.left() + x, bar.top(), bar.left() + x, bar.bottom());
        }
        p.setPen(Qt::black);
        // An outline drawn with a pen reaches one pixel further right and down than its rectangle,
        // so moving only the left and top edges out frames the gradient on all four sides.
        p.drawRect(bar.adjusted(-1, -1, 0, 0));
        // Hue 180 on a 130 pixel bar lies (180 + 20) / 400 of the way along, 65 pixels from its
        // left edge; the marker is then drawn around that point.
        const int at = bar.left() + int((Value() - Minimum()) / (Maximum() - Minimum()) * bar.width());
        p.setPen(palette().light().color());
        p.drawRect(QRect(at - 3, 0, 6, height() - 1));
    }
    void mousePressEvent(QMouseEvent* event) override { Track(event->pos().x(), false); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            Track(event->pos().x(), false);
    }
    // Even the release sends a provisional value; on this page it is the Apply button that sends
    // the final one.
    void mouseReleaseEvent(QMouseEvent* event) override { Track(event->pos().x(), false); }

private:
    // The dialog's hue, saturation and intensity with this bar's part at `value`.
    std::tuple<int, double, double> ColourAt(double value) const
    {
        int hue = m_dialog.m_hue;
        double s = m_dialog.m_saturation, i = m_dialog.m_intensity;
        if (m_kind == Hue)
            hue = int(value);
        else if (m_kind == Intensity)
            i = value;
        else
            s = value;
        return {hue, s, i};
    }

    void Track(int x, bool final)
    {
        // A drag can leave the widget while the button is held, so the result is clamped. For a
        // hue bar 140 pixels wide, x = 70 gives 180, while x = 200 is held at 380.
        const double value = std::clamp(Minimum() + x * (Maximum() - Minimum()) / std::max(1, width()), Minimum(),
                                        Maximum());
        RunCommand([&] {
            const auto [hue, s, i] = ColourAt(value);
            m_dialog.SetSpillHsv(hue, s, i, final);
        });
    }

    Kind m_kind;
    CImagePrimatteDlg& m_dialog;
};

// Builds every widget before it subscribes or loads a profile, because Refresh reaches into the
// buttons, sliders, pages and swatch without null checks.
CImagePrimatteDlg::CImagePrimatteDlg(CTheDocument& document, const CommandHandlers& toolRows,
                                     std::function<void(int)> command, QWidget* parent)
    : QWidget(parent), m_document(document), m_command(std::move(command))
{
    setWindowTitle(QStringLiteral("Chroma Key"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    const auto makeButton = [this](const ButtonInfo& info, QWidget* owner) {
        auto* button = new QToolButton(owner);
        button->setText(QString::fromLatin1(info.caption));
        button->setToolTip(QString::fromLatin1(info.tooltip));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setMinimumWidth(58);
        // The slot runs long after this call has returned, so it keeps a copy of the id, not a
        // reference to the parameter.
        const int id = info.id;
        // A checkable button toggles itself on a click. The Refresh afterwards sets it back to
        // what the tool really shows, also when the command changed nothing.
        connect(button, &QToolButton::clicked, this, [this, id] {
            RunCommand([&] { m_command(id); });
            Refresh();
        });
        m_buttons[id] = button;
        return button;
    };
    auto* views = new QHBoxLayout;
    for (const ButtonInfo& info : kViewButtons)
        views->addWidget(makeButton(info, this));
    layout->addLayout(views);
    auto* operations = new QGridLayout;
    int at = 0;
    for (const ButtonInfo& info : kOperationButtons) {
        operations->addWidget(makeButton(info, this), at / 4, at % 4);
        ++at;
    }
    // The spill replacements are the tool's commands, marked with what the selected images
    // use.
    using namespace ChromaKeyCommand;
    m_spillMenu = MakePaneMenu(
        this, "Spill replacement",
        {CommandRow(PickSolid), CommandRow(SpillLastSolid), CommandSeparator(), CommandRow(SpillSolid),
         CommandRow(SpillComplement), CommandRow(SpillDefocus)},
        toolRows,
        [this](int id) {
            m_command(id);
            Refresh();
        },
        [this](int id) {
            // These are the mode numbers RefreshSpillMode stores in m_spillMode. -2 stands for a
            // command that carries no mark, such as PickSolid, and a stored mode of -1 leaves all
            // three replacements unmarked.
            const int mode = id == SpillComplement ? 0 : id == SpillSolid ? 1 : id == SpillDefocus ? 2 : -2;
            return mode == -2 ? std::nullopt : std::optional<bool>(mode == m_spillMode);
        });
    m_spillButton = new QToolButton(this);
    m_spillButton->setText(QStringLiteral("Spill repl."));
    m_spillButton->setToolTip(QStringLiteral("Spill Replace"));
    m_spillButton->setMenu(m_spillMenu);
    m_spillButton->setPopupMode(QToolButton::InstantPopup);
    m_buttons[ChromaKeyCommand::SpillReplaceButton] = m_spillButton;
    operations->addWidget(m_spillButton, at / 4, at % 4);
    ++at;
    m_keyMenu = MakePaneMenu(this, "Chroma Key", ApplyToItems(kApplyTo), m_commands, [this](int id) { OnCommand(id); });
    auto* keyButton = new QToolButton(this);
    keyButton->setText(QStringLiteral("Apply"));
    keyButton->setToolTip(QStringLiteral("Chroma Key"));
    keyButton->setMenu(m_keyMenu);
    keyButton->setPopupMode(QToolButton::InstantPopup);
    m_buttons[ChromaKeyMenu] = keyButton;
    auto* resetButton = new QToolButton(this);
    resetButton->setText(QStringLiteral("Reset"));
    resetButton->setToolTip(QStringLiteral("Reset the chroma key"));
    // Takes the same route through the command table as a menu row, so the button and the table
    // cannot drift apart.
    connect(resetButton, &QToolButton::clicked, this, [this] { RunCommand([&] { OnCommand(Reset); }); });
    m_buttons[Reset] = resetButton;
    operations->addWidget(keyButton, at / 4, at % 4);
    ++at;
    operations->addWidget(resetButton, at / 4, at % 4);
    layout->addLayout(operations);

    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(m_separator);

    // The operations' pages below the buttons, each a grid, one shown at a time.
    const auto addPage = [this, layout](QWidget*& page) {
        page = new QWidget(this);
        layout->addWidget(page);
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(0, 0, 0, 0);
        return grid;
    };

    // Automatic compute.
    auto* autoGrid = addPage(m_autoPage);
    m_bgFactor = new QSpinBox(m_autoPage);
    m_fgFactor = new QSpinBox(m_autoPage);
    for (QSpinBox* box : {m_bgFactor, m_fgFactor}) {
        box->setRange(-50, 50);
        box->setSuffix(QStringLiteral(" %"));
        // A change in either box sends both factors as provisional values; the Apply button below
        // sends the same pair as final.
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
            RunCommand([&] { SetAutoComputeFactors(m_bgFactor->value(), m_fgFactor->value(), false); });
        });
    }
    autoGrid->addWidget(new QLabel(QStringLiteral("BG factor"), m_autoPage), 0, 0);
    autoGrid->addWidget(m_bgFactor, 0, 1);
    autoGrid->addWidget(new QLabel(QStringLiteral("FG factor"), m_autoPage), 1, 0);
    autoGrid->addWidget(m_fgFactor, 1, 1);
    auto* autoApply = new QPushButton(QStringLiteral("Apply"), m_autoPage);
    connect(autoApply, &QPushButton::clicked, this, [this] {
        RunCommand([&] { SetAutoComputeFactors(m_bgFactor->value(), m_fgFactor->value(), true); });
    });
    autoGrid->addWidget(autoApply, 2, 1);

    // Fine tune.
    auto* tuneGrid = addPage(m_tunePage);
    const char* polyLabels[] = {"L-poly (spill)", "M-poly (trans)", "S-poly (detail)"};
    for (int i = 0; i < 3; ++i) {
        m_polyLabel[i] = new QLabel(QString::fromLatin1(polyLabels[i]), m_tunePage);
        m_poly[i] = new QSlider(Qt::Horizontal, m_tunePage);
        // The positions stand for amounts from -1 to 1, since Tuned divides them by 10000:
        // position 2500 is an amount of 0.25. Changing the range means changing that divisor too.
        m_poly[i]->setRange(-10000, 10000);
        // Moving only previews, and releasing folds the amounts into the working profile. All
        // three positions are passed each time because one tune step takes them together.
        connect(m_poly[i], &QSlider::sliderMoved, this, [this] {
            RunCommand([&] { DragTune(m_poly[0]->value(), m_poly[1]->value(), m_poly[2]->value()); });
        });
        connect(m_poly[i], &QSlider::sliderReleased, this, [this] {
            RunCommand([&] { ReleaseTune(m_poly[0]->value(), m_poly[1]->value(), m_poly[2]->value()); });
        });
        tuneGrid->addWidget(m_polyLabel[i], i, 0);
        tuneGrid->addWidget(m_poly[i], i, 1);
    }
    m_swatch = new QLabel(m_tunePage);
    m_swatch->setFixedSize(40, 40);
    m_swatch->setFrameShape(QFrame::Panel);
    m_swatch->setFrameShadow(QFrame::Sunken);
    tuneGrid->addWidget(m_swatch, 0, 2, 3, 1);
    m_tuneApply = new QPushButton(QStringLiteral("Apply"), m_tunePage);
    m_tuneReset = new QPushButton(QStringLiteral("Reset"), m_tunePage);
    connect(m_tuneApply, &QPushButton::clicked, this, [this] { RunCommand([&] { ApplyTune(); }); });
    connect(m_tuneReset, &QPushButton::clicked, this, [this] { RunCommand([&] { ResetTune(); }); });
    tuneGrid->addWidget(m_tuneApply, 3, 1);
    tuneGrid->addWidget(m_tuneReset, 3, 2);

    // Spill colour.
    auto* spillGrid = addPage(m_spillPage);
    const char* barLabels[] = {"hue", "intensity", "saturation"};
    for (int i = 0; i < 3; ++i) {
        m_bars[i] = new CHsvBar(CHsvBar::Kind(i), *this);
        // The page becomes the parent, so hiding it hides the bar, while the bar keeps its own
        // reference to the dialog for the colour values.
        m_bars[i]->setParent(m_spillPage);
        spillGrid->addWidget(new QLabel(QString::fromLatin1(barLabels[i]), m_spillPage), i, 0);
        spillGrid->addWidget(m_bars[i], i, 1);
    }
    auto* spillApply = new QPushButton(QStringLiteral("Apply"), m_spillPage);
    connect(spillApply, &QPushButton::clicked, this,
            [this] { RunCommand([&] { SetSpillHsv(m_hue, m_saturation, m_intensity, true); }); });
    spillGrid->addWidget(spillApply, 3, 1);
    layout->addStretch(1);

    // Previews and samples travel over the application's source, which may be absent; job,
    // selection and key changes come from the document.
    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->Subscribe(this);
    m_document.Subscribe(this);
    // This also announces an empty provisional profile to the application's listeners.
    LoadTuneProfile(QByteArray());
    Refresh();
}

// Both subscriptions must end before the object goes, or the sources would call into a destroyed
// panel. The document is held by reference and so has to outlive it.
CImagePrimatteDlg::~CImagePrimatteDlg()
{
    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->Unsubscribe(this);
    m_document.Unsubscribe(this);
}

// Uses find because the index operator would insert a null entry for an unknown id; such an id
// gives null here.
QAbstractButton* CImagePrimatteDlg::GetButton(int id) const
{
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

QWidget* CImagePrimatteDlg::GetVisiblePage() const
{
    // isHidden looks at the page's own flag, so the answer holds even while the whole panel is not
    // on screen. Refresh shows at most one of the three.
    for (QWidget* page : {m_autoPage, m_tunePage, m_spillPage})
        if (!page->isHidden())
            return page;
    return nullptr;
}

// Without an application event source the event is silently dropped.
void CImagePrimatteDlg::FireApp(Event& event)
{
    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->FireEvent(event);
}

// Turns job, selection, tool and key events into panel state. A return inside the lambda leaves
// just the lambda, so the answer is 0 in each case.
long CImagePrimatteDlg::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (EventCast<FileNewEvent>(event) || EventCast<FileOpenEvent>(event) || EventCast<FileCloseEvent>(event)) {
            // m_current and m_selected keep their old ids here; they are read only under the
            // matching mode, so the mode must be cleared whenever they stop being valid.
            m_mode = ModeNone;
            ClearTune();
            Refresh();
        } else if (EventCast<ImageSelectionChangeEvent>(event)) {
            EnterSelection();
        } else if (EventCast<PrimatteViewChange>(event)) {
            Refresh();
        } else if (EventCast<PrimatteOpChange>(event)) {
            const int operation = CChromaKeyTool::Operation();
            if (operation == 1) {
                // Operations 1, 9 and 16 are the ones with a page of their own. Entering 1 zeroes
                // both factors with signals blocked, so no values are sent merely because the page
                // opened.
                const QSignalBlocker bg(m_bgFactor), fg(m_fgFactor);
                m_bgFactor->setValue(0);
                m_fgFactor->setValue(0);
            } else if (operation == 9) {
                // Fine tuning starts without a colour, which keeps the sliders disabled until a
                // sample arrives.
                SetTuneColour(-1);
            } else if (operation == 16) {
                // The bars start from the stored option. Setting the members directly, not through
                // SetSpillHsv, means no event is fired for it.
                ColorrefToHsv(GetOptions().PrimatteSpillSuppressColor, &m_hue, &m_saturation, &m_intensity);
                for (CHsvBar* bar : m_bars)
                    bar->update();
            }
            Refresh();
        } else if (auto* sent = EventCast<PrimatteSendSample>(event)) {
            const int operation = CChromaKeyTool::Operation();
            if (operation == 9) {
                // A sample without a usable colour gives -1, which disables the sliders again; the
                // spill operation below ignores such a sample and keeps its colour.
                SetTuneColour(SampleColour(sent->sample));
            } else if (operation == 16) {
                const int colour = SampleColour(sent->sample);
                if (colour >= 0) {
                    int hue = 0;
                    double s = 0, i = 0;
                    ColorrefToHsv(colour, &hue, &s, &i);
                    SetSpillHsv(hue, s, i, false);
                }
            }
        } else if (auto* changed = EventCast<ImageChromaKeyChangeEvent>(event)) {
            // Our own loops over many images raise this event once per key written; handling each
            // would redo the spill scan every time.
            if (m_updating)
                return;
            // Only a change to the image being tuned reloads the profile, and that drops tuning
            // not yet applied. The spill mark is recomputed for any image because it can depend on
            // the whole selection.
            if (m_mode == ModeOne && changed->image == m_current) {
                LoadCurrentTune();
            }
            RefreshSpillMode();
            Refresh();
        }
    });
    return 0;
}

void CImagePrimatteDlg::ClearTune()
{
    // The colour goes first: LoadTuneProfile computes a swatch whenever a colour is set.
    m_tuneColour = -1;
    LoadTuneProfile(QByteArray());
}

void CImagePrimatteDlg::LoadCurrentTune()
{
    const ChromaKey key = m_document.GetImageChromaKey(m_current);
    // Only a key that is on and of kind 1 supplies a profile to tune. The sampled colour survives
    // such a load, so the swatch is recomputed for it, while any other key clears the colour too.
    if (key.IsOn && key.Kind == 1)
        LoadTuneProfile(QByteArray::fromStdString(key.Profile));
    else
        ClearTune();
}

void CImagePrimatteDlg::EnterSelection()
{
    ImageSelectionRequestEvent request;
    m_document.FireEvent(request);
    // Answer 1 is a single image and 2 several. A single blank image fails this test and, not
    // being answer 2, ends as ModeNone.
    if (request.answer == 1 && !m_document.IsBlankImage(request.image)) {
        m_mode = ModeOne;
        m_current = request.image;
        LoadCurrentTune();
    } else {
        m_mode = request.answer == 2 ? ModeSeveral : ModeNone;
        if (m_mode == ModeSeveral)
            m_selected = request.images;
        ClearTune();
    }
    RefreshSpillMode();
    Refresh();
}

// Finds the spill mode shared by the selected images, or -1 when they differ or it cannot be read.
// Modes 1, blank, 1 give 1; modes 1, 2 give -1. If no calculator can be made, the previous mark
// stays.
void CImagePrimatteDlg::RefreshSpillMode()
{
    const ovuImage::ProfileCalculatorPtr calculator = NewCalculator();
    if (!calculator)
        return;
    const auto modeOf = [&](const CObjectID& image) {
        if (m_document.IsBlankImage(image))
            return -2; // yields nothing
        const ChromaKey key = m_document.GetImageChromaKey(image);
        LONG mode = -1;
        // The profile has to be in the calculator before its mode is asked for; the short-circuit
        // keeps that order and turns a failure of either step into -1.
        if (key.Kind != 1 || FAILED(calculator->PutProfile(QByteArray::fromStdString(key.Profile))) ||
            FAILED(ProfileOperationsOf(calculator)->GetSpillMode(&mode)))
            return -1;
        return int(mode);
    };
    int result = -1;
    if (m_mode == ModeOne) {
        // Folds the -2 of a blank image into -1, since -2 is meant only for skipping images in the
        // loop below.
        result = std::max(-1, modeOf(m_current));
    } else if (m_mode == ModeSeveral) {
        bool first = true;
        for (const CObjectID& image : m_selected) {
            const int mode = modeOf(image);
            if (mode == -2)
                continue;
            if (first) {
                result = mode;
                first = false;
            } else if (mode != result) {
                result = -1;
                break;
            }
        }
    }
    m_spillMode = result;
}

// Brings the controls in line with the tool's view and operation and the panel's own state.
// Setting a button's checked state does not emit clicked, so no command runs from here.
void CImagePrimatteDlg::Refresh()
{
    const int view = CChromaKeyTool::ViewMode(), operation = CChromaKeyTool::Operation();
    for (const ButtonInfo& info : kViewButtons)
        m_buttons[info.id]->setChecked(view == info.id - ChromaKeyCommand::ViewUnkeyed);
    for (const ButtonInfo& info : kOperationButtons)
        m_buttons[info.id]->setChecked(operation == CChromaKeyTool::OperationOfCommand(info.id));
    // The spill button is not checkable, so it shows its operation by looking pressed.
    m_spillButton->setDown(operation == 16);
    m_separator->setVisible(operation == 1 || operation == 9 || operation == 16);
    m_autoPage->setVisible(operation == 1);
    m_tunePage->setVisible(operation == 9);
    m_spillPage->setVisible(operation == 16);
    const bool enabled = IsTuneEnabled();
    for (int i = 0; i < 3; ++i) {
        m_poly[i]->setEnabled(enabled);
        m_polyLabel[i]->setEnabled(enabled);
    }
    // Apply and Reset also need a slider released since the last load; a drag in progress does not
    // count.
    m_tuneApply->setEnabled(enabled && m_tuneModified);
    m_tuneReset->setEnabled(enabled && m_tuneModified);
    UpdateSwatch();
}

// Fine tune

bool CImagePrimatteDlg::IsTuneEnabled() const
{
    return m_mode == ModeOne && m_tuneColour != -1;
}

// Makes the given profile both the starting point and the working copy, and previews it. The Tune
// call with zero amounts serves only to fetch the swatch colour and alpha; its calculator is
// dropped without reading a profile back.
void CImagePrimatteDlg::LoadTuneProfile(const QByteArray& profile)
{
    m_loadedProfile = m_workingProfile = profile;
    m_tuneModified = false;
    m_swatchValid = false;
    if (m_tuneColour != -1) {
        if (const ovuImage::ProfileCalculatorPtr calculator = NewCalculator()) {
            if (SUCCEEDED(calculator->PutProfile(m_workingProfile)))
                m_swatchValid = SUCCEEDED(ProfileOperationsOf(calculator)->Tune(ovuImage::COLORREF(m_tuneColour), 0, 0, 0,
                                                           &m_swatchColour, &m_swatchAlpha));
        }
    }
    Refresh();
    TmpPrimatte preview(m_workingProfile, false);
    FireApp(preview);
}

void CImagePrimatteDlg::SetTuneColour(int colour)
{
    m_tuneColour = colour;
    // Starts again from the loaded profile, so amounts already released for the previous colour
    // but not applied are lost.
    LoadTuneProfile(m_loadedProfile);
}

// Tunes the working profile by the trackbar positions; answers the tuned profile.
static QByteArray Tuned(const QByteArray& profile, int colour, int spill, int matte, int detail, bool* valid,
                        unsigned* swatch, float* alpha)
{
    *valid = false;
    const ovuImage::ProfileCalculatorPtr calculator = NewCalculator();
    // With no calculator, no colour or an unusable profile the input comes back unchanged and the
    // swatch outputs are untouched; callers rely on the valid flag before reading them.
    if (!calculator || colour == -1 || FAILED(calculator->PutProfile(profile)))
        return profile;
    *valid = SUCCEEDED(ProfileOperationsOf(calculator)->Tune(ovuImage::COLORREF(colour), spill / 10000.0f, matte / 10000.0f,
                                        detail / 10000.0f, swatch, alpha));
    QByteArray tuned;
    calculator->GetProfile(&tuned);
    return *valid ? tuned : profile;
}

// Tunes from the working profile without storing the result, so the steps of one drag do not add
// up: passing 1000 and then 2000 previews 0.2, not 0.3.
void CImagePrimatteDlg::DragTune(int spill, int matte, int detail)
{
    const QByteArray temporary =
        Tuned(m_workingProfile, m_tuneColour, spill, matte, detail, &m_swatchValid, &m_swatchColour, &m_swatchAlpha);
    UpdateSwatch();
    TmpPrimatte preview(temporary, false);
    FireApp(preview);
}

void CImagePrimatteDlg::ReleaseTune(int spill, int matte, int detail)
{
    m_tuneModified = true;
    m_workingProfile =
        Tuned(m_workingProfile, m_tuneColour, spill, matte, detail, &m_swatchValid, &m_swatchColour, &m_swatchAlpha);
    // The amounts are now part of the working profile. Left where they were, the sliders would
    // apply them a second time on the next drag.
    for (QSlider* slider : m_poly) {
        const QSignalBlocker block(slider);
        slider->setValue(0);
    }
    // The returned profile is ignored; the call refreshes the swatch for the new working profile
    // with the sliders at zero.
    Tuned(m_workingProfile, m_tuneColour, 0, 0, 0, &m_swatchValid, &m_swatchColour, &m_swatchAlpha);
    Refresh();
    TmpPrimatte preview(m_workingProfile, false);
    FireApp(preview);
}

void CImagePrimatteDlg::ApplyTune()
{
    // Sends the working profile as final and leaves the panel's own state alone. The modified flag
    // clears when a profile is next loaded, for example on the key change of the current image.
    TmpPrimatte applied(m_workingProfile, true);
    FireApp(applied);
}

void CImagePrimatteDlg::ResetTune()
{
    // The sampled colour is kept, so the sliders stay enabled for another try.
    LoadTuneProfile(m_loadedProfile);
}

void CImagePrimatteDlg::UpdateSwatch()
{
    QPixmap swatch(m_swatch->size());
    swatch.fill(palette().button().color());
    if (m_swatchValid) {
        QPainter p(&swatch);
        const QRect inner = swatch.rect().adjusted(1, 1, -1, -1);
        const QColor colour = ColorFromColorRef(m_swatchColour);
        const auto over = [&](int ground) {
            // Blends the tuned colour over a dark or a light square by its alpha. A channel of 200
            // at alpha 0.5 gives 132 over 64 and 227 over 255, so transparency shows as a
            // checkerboard.
            const auto mix = [&](int c) { return int(c * m_swatchAlpha + (1 - m_swatchAlpha) * ground); };
            return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
        };
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 5; ++column) {
                // Integer division makes the squares start at uneven steps: 38 inner pixels give
                // offsets 0, 7, 15, 22 and 30. The extra pixel of width closes the gaps.
                const QRect cell(inner.left() + inner.width() * column / 5, inner.top() + inner.height() * row / 5,
                                 inner.width() / 5 + 1, inner.height() / 5 + 1);
                p.fillRect(cell, (row + column) % 2 == 0 ? over(64) : over(255));
            }
        }
    }
    m_swatch->setPixmap(swatch);
}

// Automatic compute and spill colour

void CImagePrimatteDlg::SetAutoComputeFactors(int background, int foreground, bool final)
{
    {
        // The boxes' valueChanged signal calls this method, so setting them unblocked would send
        // further events from within.
        const QSignalBlocker bg(m_bgFactor), fg(m_fgFactor);
        m_bgFactor->setValue(background);
        m_fgFactor->setValue(foreground);
    }
    // Reading the boxes back applies their range: a background of 80 is held at 50 and sent as
    // 0.5. The event takes the foreground first, the reverse of this method's parameters.
    PrimatteAutoComputeValues values(m_fgFactor->value() / 100.0f, m_bgFactor->value() / 100.0f, final);
    FireApp(values);
}

int CImagePrimatteDlg::GetSpillColour() const
{
    return HsvToColorref(m_hue, m_saturation, m_intensity);
}

void CImagePrimatteDlg::SetSpillHsv(int hue, double saturation, double intensity, bool final)
{
    m_hue = hue;
    m_saturation = saturation;
    m_intensity = intensity;
    for (CHsvBar* bar : m_bars)
        bar->update();
    // Only a final colour is stored in the options, and before the event goes out, so a listener
    // that reads the option sees the new value.
    if (final)
        GetOptions().PrimatteSpillSuppressColor = GetSpillColour();
    PrimatteSpillSuppressColorValues values(GetSpillColour(), final);
    FireApp(values);
}

int CImagePrimatteDlg::HsvToColorref(int hue, double saturation, double intensity)
{
    return int(ColorRefFromColor(QColor(HsvToRgb(hue, saturation, intensity))));
}

void CImagePrimatteDlg::ColorrefToHsv(int colour, int* hue, double* saturation, double* intensity)
{
    // The packed colour holds red in its lowest byte. 0x0080FF is red 255, green 128, blue 0,
    // which gives intensity 1, saturation 1 and hue 30.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    *intensity = mx / 255.0;
    // Grey has no hue, and leaving here avoids dividing by a zero difference or, for black, by a
    // zero maximum.
    if (mx == mn) {
        *saturation = 0;
        *hue = 0;
        return;
    }
    *saturation = double(mx - mn) / mx;
    const double delta = mx - mn;
    double h;
    // The largest channel picks the sector of the colour circle. Red 255, green 0, blue 128 gives
    // about -0.5, so -30 degrees, which the last line wraps to 330.
    if (mx == r)
        h = (g - b) / delta;
    else if (mx == g)
        h = 2 + (b - r) / delta;
    else
        h = 4 + (r - g) / delta;
    *hue = (int(h * 60) + 360) % 360;
}

int CImagePrimatteDlg::SampleColour(const VARIANT& sample)
{
    if (sample.vt == VT_I4 || sample.vt == VT_UI4)
        return int(sample.ulVal & 0xFFFFFFu);
    const std::vector<QRgb> colours = ovuImage::SampleColours(sample);
    if (colours.empty() || (sample.vt & VT_ARRAY) == 0)
        return -1;
    // An array of samples is averaged channel by channel, rounding down: reds of 10 and 13 give
    // 11. The early return above guarantees a count of at least one.
    long long sum[3] = {0, 0, 0};
    for (QRgb c : colours) {
        sum[0] += qRed(c);
        sum[1] += qGreen(c);
        sum[2] += qBlue(c);
    }
    const long long n = (long long)colours.size();
    return int(sum[0] / n) | int(sum[1] / n) << 8 | int(sum[2] / n) << 16;
}

// Commands

void CImagePrimatteDlg::ApplyToSet(int scope)
{
    // The key is copied from one current image, so with several or none selected there is no
    // source.
    if (m_mode != ModeOne)
        return;
    ImageSetRequestEvent request(scope);
    m_document.FireEvent(request);
    if (request.answer == 0)
        return;
    // The selection step below takes the first image of the list, which must not be empty; at the
    // last image there is nothing to go on to.
    if (scope == ImageSetRequestEvent::Next && request.images.isEmpty())
        return;
    // Read once before the loop, since the current image may itself be among the targets.
    const ChromaKey key = m_document.GetImageChromaKey(m_current);
    m_updating = true;
    try {
        for (const CObjectID& image : request.images)
            if (!m_document.IsBlankImage(image))
                m_document.SetImageChromaKey(image, key);
    } catch (...) {
        // Without lowering the flag on an exception, the panel would go on ignoring key changes
        // made elsewhere. The rethrow also skips the commit.
        m_updating = false;
        throw;
    }
    m_updating = false;
    m_document.CommitUndoStep();
    if (scope == ImageSetRequestEvent::Next) {
        // Moves the selection to the image that was just given the key, so repeating the command
        // carries the key forward image by image.
        ImageSelectEvent select(0, request.images.first(), {}, 2);
        m_document.FireEvent(select);
    }
    if (scope != ImageSetRequestEvent::Rest) {
        RefreshSpillMode();
        Refresh();
    }
}

// Builds the rows behind the Apply menu and the Reset button. The new-image row writes the current
// key to the defaults and leaves the job alone. The handlers capture this, so the table must not
// outlive the panel.
CommandHandlers CImagePrimatteDlg::PanelCommands()
{
    std::vector<CommandHandler> rows = ApplyToRows(kApplyTo, [this](int scope) { ApplyToSet(scope); }, [this] {
        if (m_mode == ModeOne)
            GetNewImageDefaults().Chroma = m_document.GetImageChromaKey(m_current);
    });
    rows.push_back({Reset, [this] { ResetKeys(); }});
    return CommandHandlers(std::move(rows));
}

bool CImagePrimatteDlg::OnCommand(int id)
{
    return m_commands.Run(id);
}

void CImagePrimatteDlg::ResetKeys()
{
    if (m_mode == ModeNone)
        return;
    // Only a selection of several images asks first; a single image is reset at once.
    if (m_mode == ModeSeveral && AfxMessageBox(kConfirmReset, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        RefreshSpillMode();
        Refresh();
        return;
    }
    m_updating = true;
    try {
        // Works on its own copy of the list, so a selection event arriving during the writes
        // cannot change what is being looped over.
        const QList<CObjectID> images = m_mode == ModeOne ? QList<CObjectID>{m_current} : m_selected;
        for (const CObjectID& image : images)
            if (!m_document.IsBlankImage(image))
                m_document.SetImageChromaKey(image, ChromaKey());
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
    // One commit after the loop makes the reset of all the images a single undo step.
    m_document.CommitUndoStep();
    RefreshSpillMode();
    Refresh();
}
