/*
 * Lets the user pick a layout or plain background, a plate and the arrangement of items, with a
 * preview of both designs. The controls hold the arrangement being edited: FillControls puts one
 * in and ReadControls takes it out, with ReadNumbers called first because ReadControls turns an
 * unreadable box into 0. Switching plates stores the controls under the old plate in
 * m_arrangements and loads those of the new one. Finish writes the result to m_choice and the
 * program-wide map and closes the dialog. After FillControls, ApplyBackgroundRule and then
 * ApplyPageSizeRule must run so the enabled state matches the radio buttons.
 */
#include "render/sheetdesignsdlg.h"

#include "controls/menulist.h"
#include "controls/namedcontrol.h"
#include "controls/numberbox.h"
#include "document/core/document.h"
#include "render/designdraw.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"
#include "render/sheetwizardbuttons.h"
#include "render/designslibrary.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

using namespace ovuImage;

namespace {

constexpr double kMmPerInch = 25.4;

// Here id names the control, while value is its number inside the group. The code below relies on
// these values: checkedId and button work with 0 and 1, not with the control ids.
QRadioButton* AddRadio(QWidget* parent, QButtonGroup* group, int id, const QString& text, int value)
{
    auto* button = Named(new QRadioButton(text, parent), id);
    group->addButton(button, value);
    return button;
}

// A label that gives its mnemonic to the control it names.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

int LengthDecimals(LONG units)
{
    return units == UNITS_INCH ? 2 : units == UNITS_MM ? 1 : 0;
}

// The box's number as the user typed it; 0 while it holds none (OK refuses it then).
double ParseNumber(const QLineEdit* edit)
{
    double value = 0;
    return PeekNumberBox(edit, value) ? value : 0;
}

int ParseInt(const QLineEdit* edit)
{
    int value = 0;
    return PeekWholeNumberBox(edit, value) ? value : 0;
}

} // namespace

CSheetDesignsDlg::CPreviewCtl::CPreviewCtl(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(140, 140);
}

void CSheetDesignsDlg::CPreviewCtl::SetObject(const ImageObjectPtr& object)
{
    m_object = object;
    update();
}

void CSheetDesignsDlg::CPreviewCtl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!m_object)
        return;
    QRect fitted;
    try {
        // The two pixels left on each side keep room for the grey frame, which lies just outside
        // the fitted area.
        fitted = FittedDesignRect(m_object, rect().adjusted(2, 2, -2, -2));
    } catch (const IllegalMappingParameter&) {
        return; // a turned extent cannot be mapped: nothing is drawn
    }
    if (fitted.isEmpty())
        return;
    painter.fillRect(fitted, Qt::white);
    DisplayDevice device;
    sRgbSourceSpace source;
    // The clip and the antialiasing hint apply to the design alone; restore takes them off again,
    // also after a failed draw, so the frame outside the clip still appears.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(fitted);
    try {
        // A design's texts still hold their fields here, as in the designer: a barcode of
        // "@ID" shows the bars every sheet will print, not a refusal of the at sign.
        DrawDesignFitted(&painter, device, source, m_object, fitted, DRAW_UNFILLED_FIELDS);
    } catch (const std::exception&) {
        // A paint cannot report; the white area shows that the design did not draw.
    }
    painter.restore();
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width. A fitted
    // area over pixels 10 to 109 gives a rectangle at 9 of width 101, whose edges fall on 9 and
    // 110, so the frame surrounds the design without covering it.
    painter.drawRect(fitted.adjusted(-1, -1, 0, 0));
}

CSheetDesignsDlg::CSheetDesignsDlg(CTheDocument* document, const SheetDesignChoice& choice, bool wizard,
                                   QWidget* parent)
    : QDialog(parent), m_document(document), m_choice(choice), m_wizard(wizard)
{
    setWindowTitle(QStringLiteral("Templates/arrangement"));
    auto* layout = new QHBoxLayout(this);

    // Left: the background and the designs.
    auto* designs = new QVBoxLayout;
    m_background = new QButtonGroup(this);
    auto* layoutRadio = AddRadio(this, m_background, IdLayoutBackground, QStringLiteral("&Layout background"), 0);
    designs->addWidget(layoutRadio);
    // A list of designs under its caption, with the preview of the chosen one beside it.
    const auto addList = [&](const QString& caption, int listId, CButtonListCtl** list, int previewId,
                             CPreviewCtl** preview) {
        auto* grid = new QGridLayout;
        *list = new CButtonListCtl(this, this, listId);
        (*list)->setObjectName(QString::number(listId));
        *preview = new CPreviewCtl(this);
        (*preview)->setObjectName(QString::number(previewId));
        grid->addWidget(new QLabel(caption, this), 0, 0);
        grid->addWidget(*list, 1, 0);
        grid->addWidget(*preview, 1, 1);
        designs->addLayout(grid);
    };
    addList(QStringLiteral("Layouts"), IdLayouts, &m_layouts, IdLayoutPreview, &m_layoutPreview);
    designs->addWidget(AddRadio(this, m_background, IdPlainBackground, QStringLiteral("&Plain background"), 1));
    addList(QStringLiteral("Plates"), IdPlates, &m_plates, IdPlatePreview, &m_platePreview);
    for (CButtonListCtl* list : {m_layouts, m_plates})
        list->setMinimumSize(180, 140);
    layout->addLayout(designs, 1);

    // Right: the arrangement.
    auto* arrangement = new QVBoxLayout;
    auto* unitsRow = new QHBoxLayout;
    unitsRow->addWidget(new QLabel(QStringLiteral("Units:"), this));
    m_units = Named(new CMenuList(this), IdUnits);
    m_units->AddItem(CMenuList::IntValue(UNITS_INCH), QStringLiteral("inch"));
    m_units->AddItem(CMenuList::IntValue(UNITS_MM), QStringLiteral("mm"));
    unitsRow->addWidget(m_units);
    unitsRow->addStretch();
    arrangement->addLayout(unitsRow);

    auto* pageBox = new QGroupBox(QStringLiteral("Page size"), this);
    auto* pageGrid = new QGridLayout(pageBox);
    m_pageSize = new QButtonGroup(this);
    auto* autoSize = AddRadio(pageBox, m_pageSize, IdAutoSize, QStringLiteral("A&uto size page"), 0);
    auto* fixedSize = AddRadio(pageBox, m_pageSize, IdFixedSize, QStringLiteral("S&et page size to"), 1);
    m_width = AddEdit(pageBox, IdWidth);
    m_height = AddEdit(pageBox, IdHeight);
    m_widthLabel = BuddyLabel(QStringLiteral("&width"), m_width, pageBox);
    m_heightLabel = BuddyLabel(QStringLiteral("&height"), m_height, pageBox);
    pageGrid->addWidget(autoSize, 0, 0, 1, 2);
    pageGrid->addWidget(fixedSize, 1, 0, 1, 2);
    pageGrid->addWidget(m_width, 2, 0);
    pageGrid->addWidget(m_widthLabel, 2, 1);
    pageGrid->addWidget(m_height, 3, 0);
    pageGrid->addWidget(m_heightLabel, 3, 1);
    arrangement->addWidget(pageBox);

    auto* spacing = new QHBoxLayout;
    // A box of two labelled edits, one above the other.
    const auto addPair = [&](const QString& title, int firstId, const QString& firstLabel, QLineEdit** first,
                             int secondId, const QString& secondLabel, QLineEdit** second) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        *first = AddEdit(box, firstId);
        *second = AddEdit(box, secondId);
        grid->addWidget(BuddyLabel(firstLabel, *first, box), 0, 0);
        grid->addWidget(*first, 0, 1);
        grid->addWidget(BuddyLabel(secondLabel, *second, box), 1, 0);
        grid->addWidget(*second, 1, 1);
        spacing->addWidget(box);
    };
    addPair(QStringLiteral("Margins"), IdLeft, QStringLiteral("Le&ft:"), &m_left, IdTop, QStringLiteral("&Top:"),
            &m_top);
    // The strip between two rows runs horizontally, so the box captioned Horizontal holds RowGap
    // and the one captioned Vertical holds ColumnGap.
    addPair(QStringLiteral("Item/item gaps"), IdRowGap, QStringLiteral("Hori&zontal:"), &m_rowGap, IdColumnGap,
            QStringLiteral("&Vertical:"), &m_columnGap);
    arrangement->addLayout(spacing);
    // FillControls fills this array by position, so its own list of six lengths must keep the same
    // order: left, top, row gap, column gap, width, height.
    m_lengths[0] = m_left;
    m_lengths[1] = m_top;
    m_lengths[2] = m_rowGap;
    m_lengths[3] = m_columnGap;
    m_lengths[4] = m_width;
    m_lengths[5] = m_height;

    auto* arrangeBox = new QGroupBox(QStringLiteral("Arrange"), this);
    auto* arrangeGrid = new QGridLayout(arrangeBox);
    m_across = AddEdit(arrangeBox, IdAcross);
    m_down = AddEdit(arrangeBox, IdDown);
    m_orientation = new QButtonGroup(this);
    auto* portrait = AddRadio(arrangeBox, m_orientation, IdPortrait, QStringLiteral("Portra&it"), 0);
    auto* landscape = AddRadio(arrangeBox, m_orientation, IdLandscape, QStringLiteral("La&ndscape"), 1);
    arrangeGrid->addWidget(m_across, 0, 0);
    arrangeGrid->addWidget(BuddyLabel(QStringLiteral("&across"), m_across, arrangeBox), 0, 1);
    arrangeGrid->addWidget(portrait, 0, 2);
    arrangeGrid->addWidget(m_down, 1, 0);
    arrangeGrid->addWidget(BuddyLabel(QStringLiteral("&down"), m_down, arrangeBox), 1, 1);
    arrangeGrid->addWidget(landscape, 1, 2);
    arrangement->addWidget(arrangeBox);

    auto* flowBox = new QGroupBox(QStringLiteral("Flow"), this);
    auto* flowLayout = new QHBoxLayout(flowBox);
    m_flow = new QButtonGroup(this);
    flowLayout->addWidget(AddRadio(flowBox, m_flow, IdFlowAcross, QStringLiteral("ac&ross the page"), 0));
    flowLayout->addWidget(AddRadio(flowBox, m_flow, IdFlowDown, QStringLiteral("d&own the page"), 1));
    m_stacked = Named(new QCheckBox(QStringLiteral("stacked"), flowBox), IdStacked);
    flowLayout->addWidget(m_stacked);
    arrangement->addWidget(flowBox);

    auto* duplicatesBox = new QGroupBox(QStringLiteral("Duplicates"), this);
    auto* duplicatesGrid = new QGridLayout(duplicatesBox);
    m_copies = AddEdit(duplicatesBox, IdCopies);
    m_duplicates = new QButtonGroup(this);
    duplicatesGrid->addWidget(m_copies, 0, 0);
    duplicatesGrid->addWidget(BuddyLabel(QStringLiteral("&copies per subject"), m_copies, duplicatesBox), 0, 1);
    duplicatesGrid->addWidget(AddRadio(duplicatesBox, m_duplicates, IdAdjacent, QStringLiteral("ad&jacent to each other"), 0), 1, 0, 1, 2);
    duplicatesGrid->addWidget(AddRadio(duplicatesBox, m_duplicates, IdSeparatePages, QStringLiteral("on &separate pages"), 1), 2, 0, 1, 2);
    arrangement->addWidget(duplicatesBox);

    auto* duplexRow = new QHBoxLayout;
    duplexRow->addWidget(new QLabel(QStringLiteral("Duplex:"), this));
    m_cutLeftRight = Named(new QCheckBox(QStringLiteral("cut left/right"), this), IdCutLeftRight);
    m_cutTopBottom = Named(new QCheckBox(QStringLiteral("cut top/bottom"), this), IdCutTopBottom);
    duplexRow->addWidget(m_cutLeftRight);
    duplexRow->addWidget(m_cutTopBottom);
    duplexRow->addStretch();
    arrangement->addLayout(duplexRow);
    // The clicked signal comes from the user's clicks and not from setChecked, so clearing the
    // other box in OnCut or filling the controls does not call back here.
    connect(m_cutLeftRight, &QCheckBox::clicked, this, [this] { OnCut(m_cutLeftRight, m_cutTopBottom); });
    connect(m_cutTopBottom, &QCheckBox::clicked, this, [this] { OnCut(m_cutTopBottom, m_cutLeftRight); });

    const SheetWizardButtons buttons = MakeSheetWizardButtons(this, m_wizard, QStringLiteral("Next >"), IdSaveDefault, IdBack);
    m_back = buttons.back;
    m_ok = buttons.ok;
    arrangement->addStretch();
    arrangement->addLayout(buttons.row);
    layout->addLayout(arrangement);
    // Back takes the same path as OK, so the arrangement is kept; the result code tells the two
    // apart. It does not depend on the OK button being enabled.
    connect(m_back, &QPushButton::clicked, this, [this] { Finish(IdBack); });
    connect(buttons.saveDefault, &QPushButton::clicked, this, &CSheetDesignsDlg::OnSaveDefault);

    // Greyed while a layout background is chosen. Units, flow, copies, duplicates and duplex are
    // left out and stay usable with either background.
    m_plainOnly = {autoSize, fixedSize, m_width, m_height, m_widthLabel, m_heightLabel, m_left, m_top,
                   m_rowGap, m_columnGap, m_across, m_down, portrait, landscape};
    connect(m_background, &QButtonGroup::idClicked, this, [this] {
        ApplyBackgroundRule();
        // This has to come second: ApplyBackgroundRule enables the width and height boxes with the
        // rest of the plain group, even when the page sizes itself, and this call greys them
        // again.
        ApplyPageSizeRule();
    });
    connect(m_pageSize, &QButtonGroup::idClicked, this, [this] { ApplyPageSizeRule(); });
    // Connected after m_ok is set, because Validate uses that button and the setText calls in
    // FillControls already trigger it.
    for (QLineEdit* edit : {m_width, m_height, m_across, m_down})
        connect(edit, &QLineEdit::textChanged, this, [this] { Validate(); });
    connect(m_units, &CMenuList::picked, this, &CSheetDesignsDlg::OnUnitsPicked);

    // Initialisation.
    const DesignsLibrary library = Library();
    for (const DesignsLibrary::Entry& entry : library.Layouts())
        m_layouts->Add(entry.name.toQString(), entry.title, false);
    for (const DesignsLibrary::Entry& entry : library.Plates())
        m_plates->Add(entry.name.toQString(), entry.title, false);
    // While m_filling is true SelectionChanged returns at once. It has to be cleared straight
    // after Select, or the user's own picks would be ignored as well.
    m_filling = true;
    m_plates->Select(m_choice.PlateDesign.toQString(), true);
    m_filling = false;
    if (!m_choice.PlateDesign.IsEmpty())
        ShowDesign(m_platePreview, m_choice.PlateDesign.toQString(), false);
    // A working copy: what plate switching stores in it stays inside the dialog, and Finish writes
    // the chosen plate's arrangement to the shared map.
    m_arrangements = PlateArrangements();
    // The arrangement passed in with the choice is shown, even when the map holds a different one
    // for the same plate.
    FillControls(m_choice.Arrangement);
    ApplyBackgroundRule();
    ApplyPageSizeRule();
}

QLineEdit* CSheetDesignsDlg::AddEdit(QWidget* parent, int id)
{
    auto* edit = Named(new QLineEdit(parent), id);
    edit->setMaximumWidth(80);
    return edit;
}

// Shows an arrangement without changing m_choice. Setting radio buttons from code does not run the
// idClicked handlers, so the caller applies the two rules afterwards.
void CSheetDesignsDlg::FillControls(const SheetArrangement& a)
{
    m_filling = true;
    m_layouts->Select(a.LayoutDesign.toQString(), true);
    m_filling = false;
    ShowDesign(m_layoutPreview, a.LayoutDesign.toQString(), true);
    m_background->button(a.Has(SheetArrangement::LayoutBackground) ? 0 : 1)->setChecked(true);
    m_units->SelectInt(a.Units);
    // Remembers which unit the length boxes are written in; OnUnitsPicked converts from it.
    m_shownUnits = a.Units;
    m_across->setText(QString::number(a.Across));
    m_down->setText(QString::number(a.Down));
    m_orientation->button(a.Landscape ? 1 : 0)->setChecked(true);
    m_pageSize->button(a.FixedPageSize ? 1 : 0)->setChecked(true);
    const double lengths[6] = {a.LeftMargin, a.TopMargin, a.RowGap, a.ColumnGap, a.PageWidth, a.PageHeight};
    for (int i = 0; i < 6; ++i)
        ShowNumberBox(m_lengths[i], lengths[i], LengthDecimals(a.Units));
    // Any value other than FlowDown shows as across, so an odd stored number becomes FlowAcross
    // once the controls are read back. Duplicates below works the same way.
    m_flow->button(a.Flow == SheetArrangement::FlowDown ? 1 : 0)->setChecked(true);
    m_copies->setText(QString::number(a.CopiesPerSubject));
    m_duplicates->button(a.Duplicates == SheetArrangement::DuplicatesSeparatePages ? 1 : 0)->setChecked(true);
    m_cutLeftRight->setChecked(a.Has(SheetArrangement::DuplexCutLeftRight));
    m_cutTopBottom->setChecked(a.Has(SheetArrangement::DuplexCutTopBottom));
    m_stacked->setChecked(a.Has(SheetArrangement::Stacked));
}

// Builds the arrangement from the controls alone, so flag bits other than the four with a control
// are dropped. It reports no bad input; ReadNumbers does that beforehand.
SheetArrangement CSheetDesignsDlg::ReadControls() const
{
    SheetArrangement a;
    a.Flags = 0;
    if (m_background->checkedId() == 0)
        a.Flags |= SheetArrangement::LayoutBackground;
    if (m_cutLeftRight->isChecked())
        a.Flags |= SheetArrangement::DuplexCutLeftRight;
    if (m_cutTopBottom->isChecked())
        a.Flags |= SheetArrangement::DuplexCutTopBottom;
    if (m_stacked->isChecked())
        a.Flags |= SheetArrangement::Stacked;
    a.LayoutDesign = CObjectID(m_layouts->GetSelectedValue());
    a.Across = SHORT(ParseInt(m_across));
    a.Down = SHORT(ParseInt(m_down));
    a.Landscape = m_orientation->checkedId() == 1;
    a.Units = m_units->GetCurInt();
    a.FixedPageSize = m_pageSize->checkedId() == 1;
    // Greyed boxes are read too, so a page size typed earlier survives a switch to auto size and
    // is there when the user returns.
    a.LeftMargin = ParseNumber(m_left);
    a.TopMargin = ParseNumber(m_top);
    a.RowGap = ParseNumber(m_rowGap);
    a.ColumnGap = ParseNumber(m_columnGap);
    a.PageWidth = ParseNumber(m_width);
    a.PageHeight = ParseNumber(m_height);
    a.Flow = m_flow->checkedId() == 1 ? SheetArrangement::FlowDown : SheetArrangement::FlowAcross;
    a.CopiesPerSubject = SHORT(ParseInt(m_copies));
    a.Duplicates = m_duplicates->checkedId() == 1 ? SheetArrangement::DuplicatesSeparatePages
                                                   : SheetArrangement::DuplicatesAdjacent;
    return a;
}

DesignsLibrary CSheetDesignsDlg::Library() const
{
    return DesignsLibrary(m_document ? m_document->GetDesigns() : nullptr);
}

void CSheetDesignsDlg::ShowDesign(CPreviewCtl* preview, const QString& name, bool layout)
{
    // Cleared first, so a design that is absent or fails to load does not leave the previous
    // picture beside the new selection.
    preview->SetObject(nullptr);
    if (name.isEmpty())
        return;
    try {
        const CObjectID id(name);
        const DesignsLibrary library = Library();
        // The landscape version is asked for, for layouts as well as plates, so the preview does
        // not follow the orientation buttons. The false accepts the object the library keeps
        // instead of a fresh one.
        if (layout ? library.HasLayout(id) : library.HasPlate(id))
            preview->SetObject(library.GetVersionImage(id, true, false));
    } catch (const std::exception&) {
        // A design that does not load leaves its preview empty; the lists still offer it.
    }
}

void CSheetDesignsDlg::ApplyBackgroundRule()
{
    const bool layout = m_background->checkedId() == 0;
    m_layouts->setEnabled(layout);
    m_layoutPreview->setEnabled(layout);
    for (QWidget* widget : m_plainOnly)
        widget->setEnabled(!layout);
}

void CSheetDesignsDlg::ApplyPageSizeRule()
{
    const bool fixed = m_background->checkedId() == 1 && m_pageSize->checkedId() == 1;
    for (QWidget* widget : {static_cast<QWidget*>(m_width), static_cast<QWidget*>(m_height),
                            static_cast<QWidget*>(m_widthLabel), static_cast<QWidget*>(m_heightLabel)})
        widget->setEnabled(fixed);
    Validate();
}

// Decides whether OK is enabled, from the controls as they stand. A positive width and height
// matter for a plain page of fixed size: with a width of 8 and an empty height, ParseNumber gives
// 0 and OK goes grey, while under auto size the same empty box is ignored.
void CSheetDesignsDlg::Validate()
{
    bool ok = !m_plates->GetSelectedValue().isEmpty();
    if (m_background->checkedId() == 0)
        ok = ok && !m_layouts->GetSelectedValue().isEmpty();
    else if (m_pageSize->checkedId() == 1)
        ok = ok && ParseNumber(m_width) > 0 && ParseNumber(m_height) > 0;
    ok = ok && ParseInt(m_across) > 0 && ParseInt(m_down) > 0;
    m_ok->setEnabled(ok);
}

void CSheetDesignsDlg::OnUnitsPicked()
{
    const LONG units = m_units->GetCurInt();
    if (units != m_shownUnits && (units == UNITS_INCH || units == UNITS_MM)
        && (m_shownUnits == UNITS_INCH || m_shownUnits == UNITS_MM)) {
        for (QLineEdit* edit : m_lengths) {
            const float value = float(ParseNumber(edit));
            // One inch is 25.4 mm: 2 in the box becomes 50.8 when switching to millimetres, and
            // 50.8 becomes 2 again on the way back. The decimals follow the new unit.
            ShowNumberBox(edit, units == UNITS_INCH ? value / kMmPerInch : value * kMmPerInch, LengthDecimals(units));
        }
    }
    m_shownUnits = units;
}

// The two cuts exclude each other, but both may be off: unchecking one leaves the other alone.
void CSheetDesignsDlg::OnCut(QCheckBox* clicked, QCheckBox* other)
{
    if (clicked->isChecked())
        other->setChecked(false);
}

// Handles a pick in either list. A layout changes its preview; a plate also swaps the arrangement.
// The controls must be saved under the old plate before m_choice takes the new id and FillControls
// overwrites them, or the old plate would lose its edits.
void CSheetDesignsDlg::SelectionChanged(CButtonListCtl* list, const QString& value)
{
    // Selections the dialog makes itself are not the user's choice.
    if (m_filling)
        return;
    if (list == m_layouts) {
        ShowDesign(m_layoutPreview, value, true);
    } else if (list == m_plates) {
        // Picking the current plate again must not refill the controls, which would lose what was
        // typed since.
        if (CObjectID(value) == m_choice.PlateDesign)
            return;
        if (!m_choice.PlateDesign.IsEmpty()) {
            // A box that does not read keeps the user on its plate, so the plate keeps
            // what was typed instead of a zero.
            if (!ReadNumbers()) {
                // The list has already moved to the new plate, so the selection is put back;
                // m_filling stops that from being handled as another pick.
                m_filling = true;
                m_plates->Select(m_choice.PlateDesign.toQString(), true);
                m_filling = false;
                return;
            }
            m_arrangements[m_choice.PlateDesign] = ReadControls();
        }
        ShowDesign(m_platePreview, value, false);
        m_choice.PlateDesign = CObjectID(value);
        // Has is asked first because indexing a missing plate would add an entry. A plate without
        // one starts with the defaults: one across, one down, landscape, plain background, in the
        // units of the option.
        FillControls(m_arrangements.Has(m_choice.PlateDesign) ? m_arrangements[m_choice.PlateDesign]
                                                              : SheetArrangement());
    }
    ApplyBackgroundRule();
    ApplyPageSizeRule();
}

void CSheetDesignsDlg::DoubleClicked(CButtonListCtl*)
{
    accept();
}

// Stops at the first box that does not read. The values themselves are discarded, since
// ReadControls reads the boxes again. An empty height under auto size is greyed and so does not
// block the user.
bool CSheetDesignsDlg::ReadNumbers()
{
    // Only the boxes the user can type in; a greyed box keeps what it was given.
    for (QLineEdit* edit : m_lengths) {
        double value = 0;
        if (edit->isEnabled() && !ReadNumberBox(edit, value))
            return false;
    }
    for (QLineEdit* edit : {m_across, m_down, m_copies}) {
        int value = 0;
        if (edit->isEnabled() && !ReadWholeNumberBox(edit, value, QString(), 0))
            return false;
    }
    return true;
}

// Shared end of OK and Back. If a box does not read, done is not reached and the dialog stays open
// with nothing stored.
void CSheetDesignsDlg::Finish(int result)
{
    if (!ReadNumbers())
        return;
    m_choice.Arrangement = ReadControls();
    PlateArrangements()[m_choice.PlateDesign] = m_choice.Arrangement;
    done(result);
}

void CSheetDesignsDlg::accept()
{
    // Accepting can come from a double click in a list and not just from the button, so the state
    // of OK is checked here.
    if (!m_ok->isEnabled())
        return;
    Finish(QDialog::Accepted);
}

void CSheetDesignsDlg::OnSaveDefault()
{
    if (!ReadNumbers())
        return;
    // Works on a copy, so m_choice keeps its arrangement until Finish. The new default lives in
    // memory; SaveSheetDefaults is what writes it to the profile.
    SheetDesignChoice choice = m_choice;
    choice.Arrangement = ReadControls();
    DefaultSheetDesign() = choice;
}
