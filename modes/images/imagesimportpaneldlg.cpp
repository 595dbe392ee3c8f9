/*
 * Shows and changes how incoming images are placed: pausing, following, reverse order, and adding
 * to the end, inserting or replacing. Choices are copied from the boxes into the shared import
 * settings, and the position for inserting or replacing is taken from the selected image when the
 * pause box is used. UpdateControls decides what can be used from the pause box, the state of the
 * document and the selection, which it asks for with an event. The pause box itself follows the
 * import state's event, so changes made in other windows show here too.
 */
#include "modes/images/imagesimportpaneldlg.h"

#include "document/core/document.h"
#include "document/images/imageimport.h"
#include "document/images/imagetypes.h"
#include "document/store/documentevents.h"
#include "foundation/myexception.h"
#include "import/imagesimportoptions.h"
#include "modes/images/imagepanelevents.h"
#include "modes/images/imagesview.h"
#include "platform/profile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

// The stores read it from the profile whenever they add an image.
void WriteFollowImages(bool on)
{
    // The choice is kept twice and both must agree: the option in memory ticks the box of a new
    // panel, while the profile value is what the stores read.
    GetImagesImportOptions().FollowImages = on;
    WriteProfileInt(QStringLiteral("Images Import"), QStringLiteral("FollowImages"), on ? 1 : 0);
}

} // namespace

CImagesImportPanelDlg::CImagesImportPanelDlg(CTheDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QString::number(IDD));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto* pause = new QCheckBox(QStringLiteral("&Pause importing"), this);
    pause->setObjectName(QString::number(IdPause));
    auto* follow = new QCheckBox(QStringLiteral("&Follow imported images"), this);
    follow->setObjectName(QString::number(IdFollow));
    auto* columnLeft = new QVBoxLayout;
    columnLeft->addWidget(pause);
    columnLeft->addWidget(follow);
    row->addLayout(columnLeft);
    auto* incoming = new QGroupBox(QStringLiteral("Incoming images (for files with sequentially numbered images)"), this);
    incoming->setObjectName(QString::number(IdIncoming));
    auto* inside = new QHBoxLayout(incoming);
    auto* reverse = new QCheckBox(QStringLiteral("Re&verse order"), incoming);
    reverse->setObjectName(QString::number(IdReverse));
    inside->addWidget(reverse);
    auto* modes = new QButtonGroup(this);
    // The button ids count up from 0 in list order and double as placement values: 0 to the end, 1
    // insert, 2 replace. Reordering the list would break the match with ModeRadio and with the
    // stored placement.
    int mode = 0;
    for (const auto& [id, text] : {std::pair<int, const char*>{IdToEnd, "To &end"}, {IdInsert, "&Insert"}, {IdReplace, "&Replace"}}) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), incoming);
        radio->setObjectName(QString::number(id));
        modes->addButton(radio, mode++);
        inside->addWidget(radio);
    }
    row->addWidget(incoming);
    row->addStretch();

    // The pause box is not automatic: its state follows the import state's event.
    connect(pause, &QCheckBox::clicked, this, [this, pause](bool) {
        // Undoes Qt's own toggle by showing the state that still holds, which OnPause then reads
        // as the state before the click.
        pause->setChecked(!ImportGo());
        RunCommand([&] { OnPause(); });
    });
    connect(follow, &QCheckBox::clicked, this, [this] { RunCommand([&] { OnFollow(); }); });
    for (int id : {IdReverse, IdToEnd, IdInsert, IdReplace})
        connect(Control(id), &QAbstractButton::clicked, this, [this] { RunCommand([&] { OnIntakeChanged(); }); });

    const ImageImportSettings& intake = GetImageImportSettings();
    pause->setChecked(!ImportGo());
    follow->setChecked(GetImagesImportOptions().FollowImages);
    reverse->setChecked(GetImagesImportOptions().Reverse);
    // A stored value other than 1 or 2 falls back to 0, so the button lookup below cannot return
    // null; a stored 5 selects "To end".
    const int placement = intake.placement == 1 || intake.placement == 2 ? intake.placement : 0;
    modes->button(placement)->setChecked(true);
    UpdateControls();
    m_document.Subscribe(this);
}

CImagesImportPanelDlg::~CImagesImportPanelDlg()
{
    m_document.Unsubscribe(this);
}

QAbstractButton* CImagesImportPanelDlg::Control(int id) const
{
    return findChild<QAbstractButton*>(QString::number(id));
}

QWidget* CImagesImportPanelDlg::IncomingBox() const
{
    // The group box is no button, so Control would not find it.
    return findChild<QWidget*>(QString::number(IdIncoming));
}

int CImagesImportPanelDlg::ModeRadio() const
{
    return Control(IdInsert)->isChecked() ? 1 : Control(IdReplace)->isChecked() ? 2 : 0;
}

void CImagesImportPanelDlg::UpdateControls()
{
    const bool paused = Control(IdPause)->isChecked();
    // Placement applies to files with sequentially numbered images, so a document with indexed
    // images counts as not usable here, as does a closed or read-only one.
    const bool usable = m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly() &&
                        !m_document.HasIndexedImages(ImageTypeIndividual);
    bool one = false;
    if (paused && usable) {
        // The answer is read straight after firing, so it must be filled in during the call.
        // OnEvent ignores this event, which is why asking from inside OnEvent does not loop.
        ImageSelectionRequestEvent request;
        m_document.FireEvent(request);
        one = request.answer == 1;
    }
    for (QWidget* widget : {IncomingBox(), static_cast<QWidget*>(Control(IdReverse)), static_cast<QWidget*>(Control(IdToEnd))})
        widget->setEnabled(paused && usable);
    // Inserting and replacing need a place to refer to, so they also require an answer of 1; the
    // other controls do not.
    Control(IdInsert)->setEnabled(paused && usable && one);
    Control(IdReplace)->setEnabled(paused && usable && one);
}

void CImagesImportPanelDlg::OnPause()
{
    // Holds the state before the click and equals the new value of ImportGo. When resuming, the
    // box is checked: paused is true, ImportGo becomes true, and the event carries true.
    const bool paused = Control(IdPause)->isChecked();
    ImportGo() = !ImportGo();
    ImagesImportOptions& options = GetImagesImportOptions();
    ImageImportSettings& intake = GetImageImportSettings();
    // The settings are brought up to date before the event is fired, so listeners that react to it
    // find the current order and placement.
    options.Reverse = Control(IdReverse)->isChecked();
    intake.reverse = options.Reverse;
    intake.placement = ModeRadio();
    if (intake.placement == 1 || intake.placement == 2) {
        ImageSelectionRequestEvent request;
        m_document.FireEvent(request);
        if (request.answer == 1)
            intake.position = m_document.GetImageNumber(request.image) - 1;
    }
    // The box still shows the old state here; OnEvent sets it and updates the controls again when
    // the event below arrives.
    UpdateControls();
    ImageImportGoEvent event(paused);
    m_document.FireEvent(event);
}

void CImagesImportPanelDlg::OnFollow()
{
    WriteFollowImages(Control(IdFollow)->isChecked());
    UpdateControls();
}

void CImagesImportPanelDlg::OnIntakeChanged()
{
    ImagesImportOptions& options = GetImagesImportOptions();
    ImageImportSettings& intake = GetImageImportSettings();
    options.Reverse = Control(IdReverse)->isChecked();
    intake.reverse = options.Reverse;
    // The position is not taken here but in OnPause, so the selection may still change after a
    // mode is chosen.
    intake.placement = ModeRadio();
    UpdateControls();
}

long CImagesImportPanelDlg::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event) || IsEvent<FileCloseEvent>(event) ||
            IsEvent<PropertiesChangeEvent>(event)) {
            UpdateControls();
        } else if (IsEvent<ImageSelectionChangeEvent>(event)) {
            // While importing runs the placement controls are disabled whatever is selected, so
            // the selection matters only when paused.
            if (!ImportGo())
                UpdateControls();
        } else if (IsEvent<ImageImportGoEvent>(event)) {
            Control(IdPause)->setChecked(!ImportGo());
            UpdateControls();
        }
    });
    return 0;
}
