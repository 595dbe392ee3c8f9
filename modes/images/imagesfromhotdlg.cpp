/*
 * Connects the hot source's intake to a small tool window and to the import state shared with
 * other import windows. The intake reports thumbnails, waiting counts and refusals through
 * signals, which the window turns into the preview and its notes. The source boxes go the other
 * way: OnSourceChanged stores them in the settings and switches the intake. Pausing takes a
 * detour: OnPause flips ImportGo and fires an event through the document, and the window updates
 * its own box when that event comes back to OnEvent. The window must therefore stay subscribed to
 * the document for as long as it lives.
 */
#include "modes/images/imagesfromhotdlg.h"

#include "controls/frameedge.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/store/documentevents.h"
#include "foundation/geometry.h"
#include "foundation/myexception.h"
#include "import/hotsourceintake.h"
#include "import/imagesimportoptions.h"
#include "modes/images/importsetupdlgs.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kFace(192, 192, 192);
const QColor kShadow(64, 64, 64);

} // namespace

// The "Last Image": the thumbnail fitted into a grey face inside a raised frame, in a sunken
// frame of its own.
class CImagesFromHotDlg::CImageCtl : public QWidget {
public:
    explicit CImageCtl(QWidget* parent) : QWidget(parent) {}
    void SetThumbnail(const QImage& thumbnail)
    {
        // A null image is allowed and brings back the empty grey face at the next paint.
        m_thumbnail = thumbnail;
        update();
    }
    const QImage& Thumbnail() const { return m_thumbnail; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect client = rect();
        painter.fillRect(client, kFace);
        DrawFrameEdge(painter, client, Qt::white, kShadow);
        // Without a picture there is no size to fit, so the painting ends with the face and its
        // outer frame.
        if (m_thumbnail.isNull())
            return;
        // The margin is a fifteenth of each side, rounded down: a 200 by 160 control keeps 13 and
        // 10 pixels free, leaving 174 by 140 for the picture.
        const QRect inner = client.adjusted(client.width() / 15, client.height() / 15, -(client.width() / 15),
                                            -(client.height() / 15));
        const QRect fitted = ScaleToFit(inner, m_thumbnail.width(), m_thumbnail.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fitted, m_thumbnail);
        // The frame reaches one pixel further left and up than the picture. Its two colours are
        // swapped against the outer frame, which makes one look raised and the other sunken.
        DrawFrameEdge(painter, fitted.adjusted(-1, -1, 0, 0), kShadow, Qt::white);
    }

private:
    QImage m_thumbnail;
};

// The window flags ask for a title bar without a close button, so the Hide button is the visible
// way to put the window away.
CImagesFromHotDlg::CImagesFromHotDlg(CTheDocument& document, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_document(document)
{
    setWindowTitle(QStringLiteral("Images From Hot Source"));
    setModal(false);
    // Created before the controls because the signal connections and OnSourceChanged below use it.
    // As a child of the window it lives on while the window is hidden and is deleted with it.
    m_intake = new CHotSourceIntake(document, this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* source = new QGroupBox(QStringLiteral("Source"), this);
    auto* sources = new QVBoxLayout(source);
    // The first entry spells out the pair type; the braces after it rely on that for their own
    // type.
    for (const auto& [id, text] : {std::pair<int, const char*>{IdClipboard, "&Clipboard"}, {IdDevices, "&Vantrel bitmap devices"}}) {
        auto* box = new QCheckBox(QString::fromLatin1(text), source);
        box->setObjectName(QString::number(id));
        connect(box, &QCheckBox::clicked, this, [this] { RunCommand([&] { OnSourceChanged(); }); });
        sources->addWidget(box);
    }
    top->addWidget(source, 1);
    auto* buttons = new QVBoxLayout;
    auto* setup = new QPushButton(QStringLiteral("Set&up..."), this);
    setup->setObjectName(QString::number(IdSetup));
    connect(setup, &QPushButton::clicked, this, [this] { RunCommand([&] { OnSetup(); }); });
    auto* hide = new QPushButton(QStringLiteral("Hide"), this);
    hide->setObjectName(QString::number(IdHide));
    connect(hide, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(setup);
    buttons->addWidget(hide);
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top);

    m_indexedNote = new QLabel(
        QStringLiteral("Note: The current file has indexed images. Images will not import unless the source provides an image number."),
        this);
    m_indexedNote->setObjectName(QString::number(IdIndexedNote));
    m_indexedNote->setWordWrap(true);
    layout->addWidget(m_indexedNote);

    auto* last = new QGroupBox(QStringLiteral("Last Image"), this);
    auto* lastLayout = new QVBoxLayout(last);
    m_preview = new CImageCtl(last);
    m_preview->setObjectName(QString::number(IdPreview));
    m_preview->setMinimumSize(200, 160);
    lastLayout->addWidget(m_preview);
    layout->addWidget(last, 1);

    auto* pause = new QCheckBox(QStringLiteral("&Pause importing"), this);
    pause->setObjectName(QString::number(IdPause));
    // Not automatic: the box shows the import state, which the event sets.
    connect(pause, &QCheckBox::clicked, this, [this, pause] {
        // Qt has already toggled the box when this runs, so this puts the old state back. OnPause
        // depends on that, as it reads the box as the state before the click.
        pause->setChecked(!pause->isChecked());
        RunCommand([&] { OnPause(); });
    });
    layout->addWidget(pause);
    m_waitingNote = new QLabel(this);
    m_waitingNote->setWordWrap(true);
    layout->addWidget(m_waitingNote);
    connect(m_intake, &CHotSourceIntake::PicturesInHandChanged, this, [this] { UpdateWaitingNote(); });
    m_refusedNote = new QLabel(this);
    m_refusedNote->setWordWrap(true);
    m_refusedNote->hide();
    layout->addWidget(m_refusedNote);
    // The text is rewritten at each signal, so the note shows the latest count handed over.
    connect(m_intake, &CHotSourceIntake::PictureRefused, this, [this](int refused) {
        m_refusedNote->setText(
            QStringLiteral("%1 pictures were refused while importing was paused: too many were waiting. "
                           "The capture program still has them; send them again.")
                .arg(refused));
        m_refusedNote->show();
    });

    m_damagedNote = new QLabel(this);
    m_damagedNote->setWordWrap(true);
    m_damagedNote->hide();
    layout->addWidget(m_damagedNote);
    connect(m_intake, &CHotSourceIntake::PictureDamaged, this, [this](const QString& sentence) {
        m_damagedNote->setText(sentence);
        m_damagedNote->show();
    });

    connect(m_intake, &CHotSourceIntake::LastImageChanged, this, [this](const QImage& thumbnail) {
        m_preview->SetThumbnail(thumbnail);
    });
    // Subscribed once the controls and notes exist, since OnEvent uses them without checking for
    // null.
    m_document.Subscribe(this);
    const CHotSourceSettings& settings = GetHotSourceSettings();
    // The boxes listen to clicked, which setChecked does not emit. Otherwise ticking the first box
    // would run OnSourceChanged and overwrite the devices setting with its still empty box before
    // the next line reads it.
    Control(IdClipboard)->setChecked(settings.OnClipboard);
    Control(IdDevices)->setChecked(settings.OnVantrel);
    pause->setChecked(!ImportGo());
    // Switches the intake to the stored choice, so a new window starts listening at once if a
    // source was left on. The message about a taken address can thus appear during construction.
    RunCommand([&] { OnSourceChanged(); });
    UpdateIndexedNote();
    UpdateWaitingNote();
}

CImagesFromHotDlg::~CImagesFromHotDlg()
{
    m_document.Unsubscribe(this);
}

QAbstractButton* CImagesFromHotDlg::Control(int id) const
{
    // Finds check boxes and push buttons alike, but yields null for the ids of labels and of the
    // preview, which are no buttons.
    return findChild<QAbstractButton*>(QString::number(id));
}

QImage CImagesFromHotDlg::LastThumbnail() const
{
    return m_preview->Thumbnail();
}

void CImagesFromHotDlg::OnSourceChanged()
{
    CHotSourceSettings& settings = GetHotSourceSettings();
    settings.OnClipboard = Control(IdClipboard)->isChecked();
    settings.OnVantrel = Control(IdDevices)->isChecked();
    m_intake->SetClipboardOn(settings.OnClipboard);
    // A failure is reported, while the box and the setting stay on. Both sources are passed at
    // each change, so a click on the clipboard box calls this again too.
    if (!m_intake->SetDevicesOn(settings.OnVantrel))
        AfxMessageBox(QStringLiteral("The hot source cannot listen at %1: another program listens there.")
                          .arg(m_intake->ServerName()),
                      MB_OK | MB_ICONEXCLAMATION);
}

void CImagesFromHotDlg::OnPause()
{
    // This is the paused state before the click, which equals the new value of ImportGo. While
    // importing runs the box is unchecked: paused is false, ImportGo becomes false, and the event
    // carries false.
    const bool paused = Control(IdPause)->isChecked();
    // Flipped before the event is fired, because OnEvent reads ImportGo and not the event's value.
    ImportGo() = !ImportGo();
    ImageImportGoEvent event(paused);
    m_document.FireEvent(event);
}

void CImagesFromHotDlg::OnSetup()
{
    CImagesFromHotSetupDlg dialog(this);
    dialog.exec();
}

void CImagesFromHotDlg::UpdateWaitingNote()
{
    if (ImportGo()) {
        m_waitingNote->hide();
        return;
    }
    const int waiting = m_intake->PicturesInHand();
    m_waitingNote->setText(waiting == 0 ? QStringLiteral("Importing is paused: no picture waits.")
                                        : waiting == 1 ? QStringLiteral("Importing is paused: 1 picture waits.")
                                                       : QStringLiteral("Importing is paused: %1 pictures wait.").arg(waiting));
    m_waitingNote->show();
}

void CImagesFromHotDlg::UpdateIndexedNote()
{
    // The order matters: the document is asked about indexed images only once it has a store and
    // is open.
    m_indexedNote->setVisible(m_document.HasStore() && m_document.IsOpen() &&
                              m_document.HasIndexedImages(ImageTypeIndividual));
}

long CImagesFromHotDlg::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (IsEvent<ImageImportGoEvent>(event)) {
            // Setting the box from code emits no clicked signal, so this does not lead back into
            // OnPause. It also keeps the box right when another window changed the import state.
            Control(IdPause)->setChecked(!ImportGo());
            UpdateWaitingNote();
        } else if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event) || IsEvent<FileCloseEvent>(event) ||
                   IsEvent<PropertiesChangeEvent>(event)) {
            UpdateIndexedNote();
        }
    });
    return 0;
}
