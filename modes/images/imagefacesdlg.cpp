/*
 * Each setting lives in a member, is shown by a slider button with a spin box or by a check box,
 * and is mirrored in the options. An edit goes from the control to the member, then through Store
 * to the options, and UpdateEnabling adjusts the controls afterwards. While m_showing is set, the
 * slider buttons' text changes are ignored, so filling the controls from the members does not
 * count as an edit. The constructor loads, shows and stores in that order, because showing needs
 * loaded members and storing writes back a corrected point.
 */
#include "modes/images/imagefacesdlg.h"

#include "controls/numberbox.h"
#include "controls/sliderbutton.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/images/imagepanelevents.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace {

void Name(QWidget* widget, int id)
{
    widget->setObjectName(QString::number(id));
}

} // namespace

CImageFacesDlg::CImageFacesDlg(CTheDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(QStringLiteral("Faces"), this));

    const bool spins = GetOptions().ImagesCorrectSpins;
    // Builds one number setting as a slider button named id and a spin box named id + 1. The spin
    // box feeds the slider button, whose text change alone updates the member. The handlers copy
    // the pointers, so they stay valid after this lambda returns.
    const auto slider = [&](int id, int minimum, int maximum, wcSliderButton*& edit, QSpinBox*& spin) {
        edit = new wcSliderButton(this);
        Name(edit, id);
        edit->SetRange(minimum, maximum, false);
        edit->setMinimumWidth(60);
        edit->setMaximumWidth(80);
        layout->addWidget(edit);
        spin = new QSpinBox(this);
        Name(spin, id + 1);
        spin->setRange(minimum, maximum);
        spin->setVisible(spins);
        layout->addWidget(spin);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), edit, [edit](int value) {
            // Skipping an equal position ends the round trip: the text handler sets the spin box,
            // which would otherwise write back to the slider button.
            if (edit->GetPos() != value)
                edit->SetPos(value);
        });
        connect(edit, &QLineEdit::textChanged, this, [this, edit, spin] {
            if (m_showing)
                return;
            // An unfinished text yields the value already held. With a range of 20 to 80 and 50
            // held, typing "5" keeps 50; the spin box is already at 50, so it emits nothing and
            // the typing is not overwritten.
            const int value = ValueOf(edit);
            if (edit == m_offsetXEdit)
                m_offsetX = value;
            else if (edit == m_offsetYEdit)
                m_offsetsY[std::size_t(m_point)] = value;
            else
                m_size = value;
            spin->setValue(value);
            RunCommand([this] { Store(); });
            UpdateEnabling();
        });
    };
    // The handler keeps a reference to the member passed in, so that must be a field of this
    // object, not a local. It listens to clicked, which setChecked does not emit, so Show can set
    // the box without storing.
    const auto check = [&](int id, const char* text, bool& member) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        Name(box, id);
        layout->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this, &member](bool on) {
            member = on;
            RunCommand([this] { Store(); });
            UpdateEnabling();
        });
        return box;
    };

    m_alignXBox = check(IdAlignX, "align", m_alignX);
    slider(IdOffsetX, 20, 80, m_offsetXEdit, m_offsetXSpin);
    m_alignYBox = check(IdAlignY, "align", m_alignY);
    auto* points = new QButtonGroup(this);
    const char* pointTexts[] = {"face", "head", "forehead"};
    // The button's id in the group is the index into m_offsetsY, while its object name is the
    // control number, 4336 to 4338.
    for (int point = 0; point < 3; ++point) {
        m_points[std::size_t(point)] = new QRadioButton(QString::fromLatin1(pointTexts[point]), this);
        Name(m_points[std::size_t(point)], IdAtFace + point);
        points->addButton(m_points[std::size_t(point)], point);
        layout->addWidget(m_points[std::size_t(point)]);
    }
    connect(points, &QButtonGroup::idClicked, this, [this](int point) { ChoosePoint(point); });
    slider(IdOffsetY, 10, 90, m_offsetYEdit, m_offsetYSpin);
    m_sizeBox = check(IdSize, "and size", m_sizeOn);
    slider(IdSizeValue, 10, 120, m_sizeEdit, m_sizeSpin);

    m_detect = new QPushButton(QStringLiteral("Detect"), this);
    Name(m_detect, IdDetect);
    layout->addWidget(m_detect);
    m_detectAndCrop = new QPushButton(QStringLiteral("Detect && Crop"), this);
    Name(m_detectAndCrop, IdDetectAndCrop);
    layout->addWidget(m_detectAndCrop);
    m_showLinesBox = new QCheckBox(QStringLiteral("Show lines"), this);
    Name(m_showLinesBox, IdShowLines);
    layout->addWidget(m_showLinesBox);
    m_compare = new QPushButton(QStringLiteral("Compare"), this);
    Name(m_compare, IdCompare);
    m_compare->setVisible(GetOptions().FaceDetailsOn);
    layout->addWidget(m_compare);
    layout->addStretch(1);

    connect(m_detect, &QPushButton::clicked, this, [this] {
        // setChecked emits no click, so the steps of the check box's own handler are repeated
        // here. The lines are switched on and stored before detection is asked for.
        if (!m_showLines) {
            m_showLines = true;
            m_showLinesBox->setChecked(true);
            RunCommand([this] { Store(); });
            UpdateEnabling();
            emit command(FacesBarCommand::RedrawLines);
        }
        emit command(FacesBarCommand::Detect);
    });
    connect(m_detectAndCrop, &QPushButton::clicked, this, [this] { emit command(FacesBarCommand::DetectAndCrop); });
    connect(m_showLinesBox, &QCheckBox::clicked, this, [this](bool on) {
        m_showLines = on;
        RunCommand([this] { Store(); });
        UpdateEnabling();
        emit command(FacesBarCommand::RedrawLines);
    });
    connect(m_compare, &QPushButton::clicked, this, [this] { emit command(FacesBarCommand::Compare); });

    // The state starts from the document as it is now; OnEvent keeps it current from the
    // subscription on.
    m_state.jobOpen = m_document.HasStore() && m_document.IsOpen();
    m_document.Subscribe(this);
    Load();
    Show();
    Store();
    UpdateEnabling();
}

CImageFacesDlg::~CImageFacesDlg()
{
    RunCommand([this] { Store(); });
}

// Gives the number in the box when it is whole and in range, otherwise the member behind that box.
// For the vertical offset that is the entry of the current point, so m_point must be valid.
int CImageFacesDlg::ValueOf(wcSliderButton* edit) const
{
    int value = 0;
    if (PeekWholeNumberBox(edit, value) && edit->CheckText() == wcSliderButton::TextInRange)
        return value;
    return edit == m_offsetXEdit ? m_offsetX : edit == m_offsetYEdit ? m_offsetsY[std::size_t(m_point)] : m_size;
}

void CImageFacesDlg::Load()
{
    Exchange(false);
    // The point indexes arrays of three, so a stored 7 becomes 2 and a stored -1 becomes 0.
    m_point = std::clamp(m_point, 0, 2);
}

// Each slider button is set before its spin box, so the spin box's handler normally finds the
// position equal and leaves it alone.
void CImageFacesDlg::Show()
{
    m_showing = true;
    m_alignXBox->setChecked(m_alignX);
    m_offsetXEdit->SetPos(m_offsetX);
    m_offsetXSpin->setValue(m_offsetX);
    m_alignYBox->setChecked(m_alignY);
    m_points[std::size_t(m_point)]->setChecked(true);
    m_offsetYEdit->SetPos(m_offsetsY[std::size_t(m_point)]);
    m_offsetYSpin->setValue(m_offsetsY[std::size_t(m_point)]);
    m_sizeBox->setChecked(m_sizeOn);
    m_sizeEdit->SetPos(m_size);
    m_sizeSpin->setValue(m_size);
    m_showLinesBox->setChecked(m_showLines);
    m_showing = false;
}

void CImageFacesDlg::Store()
{
    Exchange(true);
}

// One list of pairs serves both directions, so a new setting added here is both loaded and stored.
// The vertical offsets of all three points travel together, not just the one on show.
void CImageFacesDlg::Exchange(bool store)
{
    COptions& options = GetOptions();
    const auto value = [store](auto& option, auto& own) {
        if (store)
            option = own;
        else
            own = option;
    };
    value(options.FaceDetectAlignOnX, m_alignX);
    value(options.FaceDetectAlignDX, m_offsetX);
    value(options.FaceDetectAlignOnY, m_alignY);
    value(options.FaceDetectAlignAtY, m_point);
    value(options.FaceDetectAlignDY, m_offsetsY);
    value(options.FaceDetectSizeOn, m_sizeOn);
    value(options.FaceDetectSizeCY, m_size);
    value(options.FaceLinesOn, m_showLines);
}

// Each point keeps its own vertical offset. With 40, 30 and 35 held, choosing the head shows 30
// and leaves the other two as they were. The guard keeps the refill from storing once per control.
void CImageFacesDlg::ChoosePoint(int point)
{
    m_point = point;
    m_showing = true;
    m_offsetYEdit->SetPos(m_offsetsY[std::size_t(point)]);
    m_offsetYSpin->setValue(m_offsetsY[std::size_t(point)]);
    m_showing = false;
    RunCommand([this] { Store(); });
    UpdateEnabling();
}

void CImageFacesDlg::UpdateEnabling()
{
    m_offsetXEdit->setEnabled(m_alignX);
    m_offsetXSpin->setEnabled(m_alignX);
    m_offsetYEdit->setEnabled(m_alignY);
    m_offsetYSpin->setEnabled(m_alignY);
    for (QRadioButton* point : m_points)
        point->setEnabled(m_alignY);
    m_sizeEdit->setEnabled(m_sizeOn);
    m_sizeSpin->setEnabled(m_sizeOn);
    m_detect->setEnabled(m_state.CanWork());
    // With no alignment and no size chosen, fitting would return the crop unchanged, so at least
    // one must be on.
    m_detectAndCrop->setEnabled(m_state.CanWork() && (m_alignX || m_alignY || m_sizeOn));
}

long CImageFacesDlg::OnEvent(EventSource*, Event& event)
{
    // The buttons are refreshed just when the followed state reports something of interest; the
    // result is 0 either way.
    if (!m_state.Follow(m_document, event))
        return 0;
    UpdateEnabling();
    return 0;
}
