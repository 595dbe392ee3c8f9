/*
 * Lets the user edit how two kinds of image import process their pictures, through one base dialog
 * and two subclasses. The base keeps references into a live settings record: BuildControls copies
 * the record into the controls and accept writes the controls back, so Cancel writes nothing back.
 * The subclass constructors call BuildControls and then UpdateStates, since virtual calls from the
 * base constructor would not reach their overrides. Widgets are looked up by number, which Named
 * stores as the object name, so a number must stand for one widget per dialog.
 */
#include "modes/images/importsetupdlgs.h"

#include "controls/menulist.h"
#include "controls/numberbox.h"
#include "controls/okcancel.h"
#include "document/images/sharpenvalues.h"
#include "document/ui/lutsdlg.h"
#include "foundation/myexception.h"
#include "import/imagesimportoptions.h"
#include "imaging/lut.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kNoLut = "[name]";
constexpr int kLargestStrength = 65535;
// The rotation radios in their group's order, each with its quarter turns.
const std::pair<int, const char*> kRotations[] = {{CImportProcessingDlg::IdRotate0, "&0°"},
                                                  {CImportProcessingDlg::IdRotate90, "&90°"},
                                                  {CImportProcessingDlg::IdRotate180, "&180°"},
                                                  {CImportProcessingDlg::IdRotate270, "2&70°"}};

// Tags a widget with its id for Control to find and hands back the same pointer with its own type,
// so that a widget can be created, tagged and laid out in one expression.
template <class T>
T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

ImportProcessingFields HotFields()
{
    CHotSourceSettings& s = GetHotSourceSettings();
    return {s.Rotate, s.FlipVertical, s.FlipHorizontal, s.LUT, s.Luts, s.Sharpen};
}

ImportProcessingFields DiskFields()
{
    ImagesFromDiskSettings& s = GetImagesFromDiskSettings();
    return {s.Rotate, s.FlipVertical, s.FlipHorizontal, s.LUT, s.Luts, s.Sharpen};
}

} // namespace

CImportProcessingDlg::CImportProcessingDlg(const ImportProcessingFields& fields, const QString& title, QWidget* parent)
    : QDialog(parent), m_fields(fields)
{
    setWindowTitle(title);
}

// Searches the whole widget tree below the dialog, so controls inside group boxes are found too.
// It gives null for an id that has no widget, so callers must ask for ids already built.
QWidget* CImportProcessingDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CImportProcessingDlg::BuildControls(QWidget* above)
{
    auto* layout = new QVBoxLayout(this);
    if (above)
        layout->addWidget(above);

    auto* afterImport = new QGroupBox(QStringLiteral("After import"), this);
    auto* turns = new QGridLayout(afterImport);
    turns->addWidget(new QLabel(QStringLiteral("Rotate:"), afterImport), 0, 0);
    auto* rotations = new QButtonGroup(this);
    int index = 0;
    // The position in kRotations serves as button id and as number of quarter turns; the column is
    // one more because column 0 holds the label. The widget ids cannot serve for this: 1624 is
    // 270° and 1625 is 180°.
    for (const auto& [id, text] : kRotations) {
        auto* radio = Named(new QRadioButton(QString::fromUtf8(text), afterImport), id);
        rotations->addButton(radio, index);
        turns->addWidget(radio, 0, 1 + index++);
    }
    turns->addWidget(new QLabel(QStringLiteral("Mirror:"), afterImport), 1, 0);
    turns->addWidget(Named(new QCheckBox(QStringLiteral("&Vertical"), afterImport), IdFlipVertical), 1, 1, 1, 2);
    turns->addWidget(Named(new QCheckBox(QStringLiteral("&Horizontal"), afterImport), IdFlipHorizontal), 1, 3, 1, 2);
    layout->addWidget(afterImport);

    auto* lutBox = new QGroupBox(QStringLiteral("Apply &LUT"), this);
    auto* lutRow = new QHBoxLayout(lutBox);
    m_lutList = Named(new QComboBox(lutBox), IdLutList);
    m_lutList->setMinimumContentsLength(20);
    lutRow->addWidget(m_lutList, 1);
    auto* luts = Named(new QToolButton(lutBox), IdLuts);
    // The program's picture of editing; a program without its resources shows dots.
    const QString picture = QStringLiteral(":/buttons/edit");
    if (QFile::exists(picture))
        luts->setIcon(QIcon(picture));
    else
        luts->setText(QStringLiteral("..."));
    luts->setToolTip(QStringLiteral("LUTs"));
    connect(luts, &QToolButton::clicked, this, [this] { RunCommand([&] { OnLuts(); }); });
    lutRow->addWidget(luts);
    layout->addWidget(lutBox);

    auto* sharpenRow = new QHBoxLayout;
    auto* sharpen = Named(new QCheckBox(QStringLiteral("&Sharpen"), this), IdSharpen);
    // clicked comes from the user and not from setChecked, so filling the controls below does not
    // run this; the constructors call UpdateStates themselves.
    connect(sharpen, &QCheckBox::clicked, this, [this] { UpdateStates(); });
    sharpenRow->addWidget(sharpen);
    auto* kernelLabel = new QLabel(QStringLiteral("&Kernel"), this);
    m_kernel = Named(new CMenuList(this), IdKernel);
    kernelLabel->setBuddy(m_kernel);
    for (int kernel : {3, 5, 7})
        m_kernel->AddItem(CMenuList::IntValue(kernel), QString::number(kernel));
    sharpenRow->addWidget(kernelLabel);
    sharpenRow->addWidget(m_kernel);
    auto* strengthLabel = new QLabel(QStringLiteral("S&trength"), this);
    m_strength = Named(new QLineEdit(this), IdStrength);
    m_strength->setMaximumWidth(m_strength->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    strengthLabel->setBuddy(m_strength);
    sharpenRow->addWidget(strengthLabel);
    sharpenRow->addWidget(m_strength);
    sharpenRow->addStretch();
    layout->addLayout(sharpenRow);

    layout->addWidget(MakeOkCancel(this));

    // A stored rotation outside 0 to 3 has no radio, and button() would return null for it. A
    // stored 5 is therefore shown as 0°, and OK then writes 0 unless another is chosen.
    const int rotate = m_fields.rotate >= 0 && m_fields.rotate <= 3 ? m_fields.rotate : 0;
    rotations->button(rotate)->setChecked(true);
    qobject_cast<QCheckBox*>(Control(IdFlipVertical))->setChecked(m_fields.flipVertical);
    qobject_cast<QCheckBox*>(Control(IdFlipHorizontal))->setChecked(m_fields.flipHorizontal);
    sharpen->setChecked(m_fields.sharpen.On);
    m_kernel->SelectInt(m_fields.sharpen.Kernel);
    m_strength->setText(QString::number(m_fields.sharpen.Strength));
    FillLutList(m_fields.lut);
}

// Row 0 is taken by the placeholder, so entry i of the list stands on row i + 1: an id found at
// entry 1 selects row 2. An id that is empty or not in the list leaves row 0 chosen.
void CImportProcessingDlg::FillLutList(const QString& id)
{
    m_lutList->setUpdatesEnabled(false);
    m_lutList->clear();
    m_lutList->addItem(QString::fromLatin1(kNoLut));
    int selected = 0;
    for (int i = 0; i < m_fields.luts.GetCount(); ++i) {
        const CLUTEntry entry = m_fields.luts.GetAt(i);
        m_lutList->addItem(AsQString(entry.Description));
        // Testing selected for 0 makes the first of two equal ids win.
        if (selected == 0 && !id.isEmpty() && entry.ID.toQString() == id)
            selected = i + 1;
    }
    m_lutList->setCurrentIndex(selected);
    m_lutList->setUpdatesEnabled(true);
}

QString CImportProcessingDlg::SelectedLutId() const
{
    const int item = m_lutList->currentIndex();
    // Undoes the shift of FillLutList: row 2 reads entry 1. Row 0, no row (-1) and a row past the
    // end of the list give an empty id instead of reaching GetAt.
    if (item < 1 || item > m_fields.luts.GetCount())
        return QString();
    return m_fields.luts.GetAt(item - 1).ID.toQString();
}

void CImportProcessingDlg::OnLuts()
{
    CLUTsDlg dialog(m_fields.luts, false, CObjectID(SelectedLutId()), this);
    if (dialog.exec() == QDialog::Accepted)
        FillLutList(dialog.GetSelectedId().toQString());
}

// Needs the subclass's controls built as well as the base's, since it ends in the subclass's own
// update. Kernel and strength are merely greyed: accept still reads them, so their values are kept
// while sharpening is off.
void CImportProcessingDlg::UpdateStates()
{
    const bool sharpen = qobject_cast<QCheckBox*>(Control(IdSharpen))->isChecked();
    m_kernel->setEnabled(sharpen);
    m_strength->setEnabled(sharpen);
    UpdateOwnStates();
}

// Checks the strength before anything is written, so a refused value leaves the settings untouched
// and the dialog open. StoreOwnValues follows the check for the same reason.
void CImportProcessingDlg::accept()
{
    // Stored in 16 bits: a larger value is refused, not cut.
    int strength = 0;
    if (!ReadWholeNumberBox(m_strength, strength, QString(), 0, kLargestStrength))
        return;
    StoreOwnValues();
    int rotate = 0;
    for (int i = 0; i < 4; ++i) {
        if (qobject_cast<QRadioButton*>(Control(kRotations[i].first))->isChecked())
            rotate = i;
    }
    m_fields.rotate = rotate;
    m_fields.flipVertical = qobject_cast<QCheckBox*>(Control(IdFlipVertical))->isChecked();
    m_fields.flipHorizontal = qobject_cast<QCheckBox*>(Control(IdFlipHorizontal))->isChecked();
    m_fields.lut = SelectedLutId();
    m_fields.sharpen.On = qobject_cast<QCheckBox*>(Control(IdSharpen))->isChecked();
    // With no kernel chosen in the list, the stored one stays.
    if (m_kernel->HasCurValue())
        m_fields.sharpen.Kernel = WORD(m_kernel->GetCurInt());
    m_fields.sharpen.Strength = WORD(strength);
    QDialog::accept();
}

CImagesFromHotSetupDlg::CImagesFromHotSetupDlg(QWidget* parent)
    : CImportProcessingDlg(HotFields(), QStringLiteral("Images From Hot Source Setup"), parent)
{
    BuildControls(nullptr);
    UpdateStates();
}

CImagesFromDiskSetupDlg::CImagesFromDiskSetupDlg(QWidget* parent, bool sqlJob)
    : CImportProcessingDlg(DiskFields(), QStringLiteral("Images From Disk Setup"), parent), m_sqlJob(sqlJob)
{
    auto* top = new QWidget(this);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    auto* reference = Named(
        new QCheckBox(QStringLiteral("Import preview only, when printing or exporting access &original file"), top),
        IdReference);
    connect(reference, &QCheckBox::clicked, this, [this] { UpdateStates(); });
    column->addWidget(reference);
    auto* paths = new QButtonGroup(this);
    auto* keep = Named(new QRadioButton(QStringLiteral("&Remember the actual path of each image"), top), IdKeepPath);
    auto* discard = Named(new QRadioButton(QStringLiteral("&Discard the path and search for images when required"), top),
                          IdDiscardPath);
    paths->addButton(keep, 0);
    paths->addButton(discard, 1);
    auto* indent = new QVBoxLayout;
    indent->setContentsMargins(20, 0, 0, 0);
    indent->addWidget(keep);
    indent->addWidget(discard);
    indent->addWidget(Named(new QLabel(QStringLiteral("(set the search path(s) for images in ovAdmin or Options)"), top),
                            IdSearchNote));
    column->addLayout(indent);

    const ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    // For an SQL job the box shows checked and locked whatever is stored. With Reference stored as
    // false it still shows checked, and StoreOwnValues leaves the false in place.
    reference->setChecked(sqlJob || settings.Reference);
    reference->setEnabled(!sqlJob);
    (settings.KeepPath ? keep : discard)->setChecked(true);
    BuildControls(top);
    UpdateStates();
}

// KeepPath is stored even while its radios are greyed, so the choice is still there when previews
// are turned on again.
void CImagesFromDiskSetupDlg::StoreOwnValues()
{
    ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    if (!m_sqlJob)
        settings.Reference = qobject_cast<QCheckBox*>(Control(IdReference))->isChecked();
    settings.KeepPath = qobject_cast<QRadioButton*>(Control(IdKeepPath))->isChecked();
}

// The path choice is open while the preview box is checked. In an SQL job that box is locked on,
// so the choice stays available.
void CImagesFromDiskSetupDlg::UpdateOwnStates()
{
    const bool reference = qobject_cast<QCheckBox*>(Control(IdReference))->isChecked();
    for (int id : {IdKeepPath, IdDiscardPath, IdSearchNote})
        Control(id)->setEnabled(reference);
}
