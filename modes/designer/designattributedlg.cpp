/*
 * Loads a labeled image's label and colour filter into the dialog's controls and writes them back
 * on OK. SetObject stores the object, exec calls Initialize to fill the controls, and accept
 * builds a new filter from the checked box and the edits. The edits hold whole steps while the
 * filters hold float factors, with CColorCorrect converting both ways. m_ready tells whether the
 * controls already show the object, and the hue edit and swatch ignore each other until it is set.
 */
#include "modes/designer/designattributedlg.h"

#include "controls/okcancel.h"
#include "controls/sepiahueswatch.h"
#include "controls/updownedit.h"
#include "foundation/colorcorrect.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace ovuImage;

namespace {

// Throws when the object lacks the interface, so it serves where the interface must be there.
// Initialize calls QueryInterface itself where a missing one is an ordinary answer.
template <class To, class From>
std::shared_ptr<To> Query(const std::shared_ptr<From>& object)
{
    std::shared_ptr<To> result;
    ThrowIfFailed(QueryInterface(object, &result));
    return result;
}

// The gamma and contrast of a black-and-white or sepia filter, read and written through its
// tone interface.
template <class Tone>
CColorCorrect ReadTone(const ColorFilterPtr& filter)
{
    const auto values = Query<Tone>(filter);
    float gamma = 1, contrast = 0;
    ThrowIfFailed(values->GetGamma(&gamma));
    ThrowIfFailed(values->GetContrast(&contrast));
    CColorCorrect tone;
    tone.SetFromFactors(gamma, contrast, 0);
    return tone;
}

// The Intensity factor is the filter's gamma: ReadTone passes gamma in first place to
// SetFromFactors, and it goes back here through SetGamma.
template <class Tone>
void WriteTone(const ColorFilterPtr& filter, const CColorCorrect::Factors& factors)
{
    const auto values = Query<Tone>(filter);
    ThrowIfFailed(values->SetGamma(factors.Intensity));
    ThrowIfFailed(values->SetContrast(factors.Contrast));
}

// Brings an angle into 0 to 359. The % of a negative number is negative or zero in C++, hence the
// added turn: -30 stays -30, becomes 330 and stays 330, while 725 gives 5, then 365, then 5 again.
int Hue(int degrees)
{
    return ((degrees % 360) + 360) % 360;
}

// The edit with its up-down arrows beside it.
QWidget* WithArrows(CUpDownEdit* edit, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edit);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    for (const auto& [arrow, step] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(box);
        button->setArrowType(arrow);
        button->setFixedSize(16, 11);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        QObject::connect(button, &QToolButton::clicked, edit, [edit, step = step] { edit->Step(step); });
        arrows->addWidget(button);
    }
    row->addLayout(arrows);
    edit->setFixedWidth(48);
    return box;
}

} // namespace

CDesignEditAttributeDlg::CDesignEditAttributeDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Labeled Holder"));
    auto* layout = new QVBoxLayout(this);

    auto* labelRow = new QHBoxLayout;
    auto* labelCaption = new QLabel(QStringLiteral("&Label:"), this);
    labelEdit = new QLineEdit(this);
    labelCaption->setBuddy(labelEdit);
    labelRow->addWidget(labelCaption);
    labelRow->addWidget(labelEdit, 1);
    layout->addLayout(labelRow);

    auto* filters = new QGroupBox(QStringLiteral("Filter"), this);
    auto* grid = new QGridLayout(filters);
    blackWhite = new QCheckBox(QStringLiteral("as &black && white"), filters);
    sepia = new QCheckBox(QStringLiteral("as &sepia/colorized"), filters);
    crossProcess = new QCheckBox(QStringLiteral("as E&6 cross processing"), filters);
    grid->addWidget(blackWhite, 0, 0, 1, 3);
    grid->addWidget(sepia, 1, 0, 1, 3);

    hueEdit = new CUpDownEdit(filters);
    hueEdit->SetRange(0, 359, 1);
    hueEdit->SetWrap(true);
    auto* hueLabel = new QLabel(QStringLiteral("&Hue"), filters);
    hueLabel->setBuddy(hueEdit);
    QWidget* hueBox = WithArrows(hueEdit, filters);
    hueSwatch = new CSepiaHueSwatchCtl();
    hueSwatch->setParent(filters);
    hueSwatch->setMinimumSize(200, 22);
    grid->addWidget(hueLabel, 2, 0);
    grid->addWidget(hueBox, 2, 1);
    grid->addWidget(hueSwatch, 2, 2);
    grid->addWidget(crossProcess, 3, 0, 1, 3);

    intensityEdit = new CUpDownEdit(filters);
    intensityEdit->SetRange(-40, 40, 1);
    contrastEdit = new CUpDownEdit(filters);
    contrastEdit->SetRange(-20, 20, 1);
    saturationEdit = new CUpDownEdit(filters);
    saturationEdit->SetRange(-20, 40, 1);
    auto* tones = new QGridLayout;
    const struct {
        const char* caption;
        CUpDownEdit* edit;
    } toneRows[] = {{"In&tensity", intensityEdit}, {"&Contrast", contrastEdit}, {"Sat&uration", saturationEdit}};
    int row = 0;
    for (const auto& tone : toneRows) {
        auto* caption = new QLabel(QString::fromLatin1(tone.caption), filters);
        caption->setBuddy(tone.edit);
        QWidget* box = WithArrows(tone.edit, filters);
        tones->addWidget(caption, row, 0);
        tones->addWidget(box, row, 1);
        if (tone.edit == saturationEdit)
            m_saturationControls = {caption, box, saturationEdit};
        ++row;
    }
    tones->setColumnStretch(2, 1);
    grid->addLayout(tones, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    layout->addWidget(filters);
    m_hueControls = {hueLabel, hueBox, hueEdit, hueSwatch};

    // UpdateControls uses okButton, so it must be set before the label's textChanged can call it.
    auto* buttons = MakeOkCancel(this, &okButton);
    layout->addWidget(buttons);

    // clicked isn't emitted by setChecked, so Initialize can tick a box and OnFilterClicked can
    // clear the others without coming back here.
    for (QCheckBox* box : {blackWhite, sepia, crossProcess})
        connect(box, &QCheckBox::clicked, this, [this, box] { OnFilterClicked(box); });
    connect(labelEdit, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    // While Initialize fills the edit this does nothing; Initialize sets the swatch itself.
    connect(hueEdit, &QLineEdit::textChanged, this, [this] {
        if (!m_ready)
            return;
        hueSwatch->SetHue(Hue(hueEdit->GetValue()));
        hueSwatch->Redraw();
    });
    // The other direction: a hue picked on the swatch goes into the edit, whose textChanged then
    // runs the handler above if the text differs.
    connect(hueSwatch, &CSepiaHueSwatchCtl::hueChanged, this, [this](int hue) {
        if (m_ready)
            hueEdit->ShowValue(Hue(hue));
    });
}

void CDesignEditAttributeDlg::SetObject(const std::shared_ptr<ILabeledImageObject>& object)
{
    m_object = object;
    // Makes the next Initialize read the new object instead of returning at once with the old
    // values.
    m_ready = false;
}

bool CDesignEditAttributeDlg::Initialize()
{
    // A caller may run Initialize before exec and change controls in between; the second call,
    // from exec, then keeps those changes.
    if (m_ready)
        return true;
    if (!m_object || FAILED(QueryInterface(m_object, &m_owner)))
        return false;

    VARIANT label;
    ThrowIfFailed(m_object->GetLabel(&label));
    labelEdit->setText(VariantToQString(label));

    // Shown when the object has no sepia filter, so ticking sepia later starts at hue 30.
    int hue = 30;
    CColorCorrect tone;
    ColorFilterPtr filter;
    ThrowIfFailed(m_owner->GetFilter(&filter));
    std::shared_ptr<IBlackWhiteFilter> bw;
    std::shared_ptr<ISepiaFilter> sepiaFilter;
    std::shared_ptr<ICrossProcessFilter> cross;
    // The filter's kind is found by trying its interfaces in turn, and the first that answers
    // wins. With no filter each test fails at once and the default tone and hue remain.
    if (filter && SUCCEEDED(QueryInterface(filter, &bw))) {
        tone = ReadTone<IBlackWhiteFilterTone>(filter);
        blackWhite->setChecked(true);
    } else if (filter && SUCCEEDED(QueryInterface(filter, &sepiaFilter))) {
        SHORT degrees = 30;
        ThrowIfFailed(sepiaFilter->GetHue(&degrees));
        hue = Hue(degrees);
        tone = ReadTone<ISepiaFilterTone>(filter);
        sepia->setChecked(true);
    } else if (filter && SUCCEEDED(QueryInterface(filter, &cross))) {
        float saturation = 0, contrast = 0, gamma = 1;
        ThrowIfFailed(cross->GetSaturation(&saturation));
        ThrowIfFailed(cross->GetContrast(&contrast));
        ThrowIfFailed(cross->GetGamma(&gamma));
        tone.SetFromFactors(gamma, contrast, saturation);
        crossProcess->setChecked(true);
    }
    hueEdit->ShowValue(hue);
    intensityEdit->ShowValue(tone.Intensity);
    contrastEdit->ShowValue(tone.Contrast);
    saturationEdit->ShowValue(tone.Saturation);
    hueSwatch->SetHue(hue);
    hueSwatch->Redraw();
    m_ready = true;
    // setChecked emits no clicked, and setText no textChanged when the label stays empty, so the
    // enabling must be set here once.
    UpdateControls();
    return true;
}

int CDesignEditAttributeDlg::exec()
{
    // Both a failure inside Initialize and its false return end here without showing the dialog;
    // ready stays false after a throw.
    bool ready = false;
    if (!RunCommand([this, &ready] { ready = Initialize(); }) || !ready)
        return Rejected;
    return QDialog::exec();
}

void CDesignEditAttributeDlg::OnFilterClicked(QCheckBox* box)
{
    // The boxes act as a group in which none need be checked: checking sepia clears the other two,
    // but unchecking it checks nothing, which means no filter.
    if (box->isChecked()) {
        for (QCheckBox* other : {blackWhite, sepia, crossProcess}) {
            if (other != box)
                other->setChecked(false);
        }
    }
    UpdateControls();
}

void CDesignEditAttributeDlg::UpdateControls()
{
    okButton->setEnabled(!labelEdit->text().isEmpty());
    for (QWidget* control : m_hueControls)
        control->setEnabled(sepia->isChecked());
    for (QWidget* control : m_saturationControls)
        control->setEnabled(crossProcess->isChecked());
}

void CDesignEditAttributeDlg::accept()
{
    // A failure is reported and the values written so far are kept: the object has changed.
    RunCommand([this] {
        const CColorCorrect tone(0, 0, 0, intensityEdit->GetValue(), contrastEdit->GetValue(),
                                 saturationEdit->GetValue());
        const CColorCorrect::Factors factors = tone.GetFactors();
        const QString label = labelEdit->text();
        ThrowIfFailed(m_object->SetLabel(VariantFromQString(label)));

        // Stays null when no box is checked, and that null is what SetFilter gets.
        ColorFilterPtr filter;
        if (blackWhite->isChecked()) {
            ThrowIfFailed(CreateColorFilter(FILTER_BLACK_WHITE, &filter));
            WriteTone<IBlackWhiteFilterTone>(filter, factors);
        } else if (sepia->isChecked()) {
            ThrowIfFailed(CreateColorFilter(FILTER_SEPIA, &filter));
            ThrowIfFailed(Query<ISepiaFilter>(filter)->SetHue(SHORT(Hue(hueEdit->GetValue()))));
            WriteTone<ISepiaFilterTone>(filter, factors);
        } else if (crossProcess->isChecked()) {
            ThrowIfFailed(CreateColorFilter(FILTER_CROSS_PROCESS, &filter));
            const auto values = Query<ICrossProcessFilter>(filter);
            ThrowIfFailed(values->SetSaturation(factors.Saturation));
            ThrowIfFailed(values->SetContrast(factors.Contrast));
            ThrowIfFailed(values->SetGamma(factors.Intensity));
        }
        // The filter is set only when complete, so a failure while it is being built leaves the
        // owner's filter as it was, though the label is already written.
        ThrowIfFailed(m_owner->SetFilter(filter));
    });
    QDialog::accept();
}
