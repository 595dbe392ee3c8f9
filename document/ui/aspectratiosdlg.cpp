/*
 * Runs a modal dialog that edits a copy of a ratio list, its image trim and head guide, and the
 * application's guide display settings. The constructor builds the controls, files them by id in
 * m_controls, loads them from a CAspectRatiosValues and connects the signals last. Until OK the
 * edits live only in the widgets, the grid cells and m_lineColor; UpdateControls reads them back
 * through ReadControls and decides which controls are enabled. accept converts the grid rows first
 * and writes the list, the settings and the option only after that succeeds. The list is held by
 * reference, so it must outlive the dialog.
 */
#include "document/ui/aspectratiosdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "document/ui/gridrows.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Aspect Ratio & Head Guides");
// The first heading belongs to column 1, since column 0 is the narrow heading column without a
// text.
const QString kGridHeadings = QStringLiteral("Description|Width|Height|Color|On");
// Counts column 0 and the five value columns, so it has to grow together with the column enum and
// the headings.
constexpr int kColumns = 6;
constexpr double kHeadingRowHeight = 9;   // vertical dialog units
constexpr double kHeadingColumnWidth = 6.5; // horizontal dialog units
constexpr double kValueColumnWidth = 20;
// In dialog units both ways; OnGridNotify turns it into pixels with the base units.
constexpr double kSwatchInset = 1.1;

// A DWORD colour keeps red in the lowest byte: 0xFF8000 gives red 0, green 0x80 and blue 0xFF. The
// top byte is ignored.
QColor ColorOf(DWORD colorRef) { return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }
// The inverse of ColorOf, with the top byte 0; alpha is lost. Red 255, green 128, blue 0 gives
// 0x0080FF.
DWORD ColorRefOf(const QColor& color) { return DWORD(color.red()) | DWORD(color.green()) << 8 | DWORD(color.blue()) << 16; }

// The chooser used until SetColorChooser installs another. getColor returns an invalid colour when
// the user cancels; then the caller's colour stays as it was and the answer is false.
bool ChooseColorInDialog(QWidget* parent, DWORD& color)
{
    const QColor chosen = QColorDialog::getColor(ColorOf(color), parent);
    if (!chosen.isValid())
        return false;
    color = ColorRefOf(chosen);
    return true;
}

// The pattern also matches an empty text, so a field can be cleared, and it admits no minus sign.
// It limits what the user types, not what setText puts in. The parent owns the edit and the edit
// owns its validator.
QLineEdit* DigitsEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaximumWidth(DialogUnits(parent->font()).x(24));
    return edit;
}

// 0 shows as an empty field, and an empty field reads as 0.
void SetIntOrBlank(QLineEdit* edit, LONG value) { edit->setText(value == 0 ? QString() : QString::number(value)); }
// toLongLong returns 0 when it fails, so an empty text needs no case of its own.
LONG IntOrBlank(const QLineEdit* edit) { return LONG(edit->text().toLongLong()); }
// For the percent and fade fields; an emptied one reads as 0 here too.
UINT Unsigned(const QLineEdit* edit) { return UINT(edit->text().toULongLong()); }

QIcon SwatchIcon(DWORD color, const QSize& size)
{
    QPixmap swatch(size);
    swatch.fill(ColorOf(color));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the rectangle
    // is shrunk by one: in a 20 by 6 pixmap the border then lies on column 19 and row 5 instead of
    // outside.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

} // namespace

// Only reads the list; writing is left to accept. The order matters: all controls are made and
// kept, then loaded, then the grid is filled, then UpdateControls runs once, and the signals are
// connected at the end.
CAspectRatiosDlg::CAspectRatiosDlg(CAspectRatioList& list, QWidget* parent)
    : QDialog(parent), m_list(list), m_chooseColor(ChooseColorInDialog)
{
    setWindowTitle(kCaption);
    // Files a widget under its id for control(). ReadControls and UpdateControls use what
    // control() returns without a null test, so each id they ask for must be kept before the first
    // UpdateControls.
    const auto keep = [this](QWidget* widget, int id) {
        widget->setProperty("controlId", id);
        m_controls[id] = widget;
        return widget;
    };

    auto* trim = new QCheckBox(tr("&Trim images to an aspect ratio of"), this);
    keep(trim, IDC_TRIM);
    m_trimX = DigitsEdit(this);
    m_trimY = DigitsEdit(this);
    keep(m_trimX, IDC_TRIM_X);
    keep(m_trimY, IDC_TRIM_Y);
    auto* trimRow = new QHBoxLayout;
    trimRow->addWidget(trim);
    trimRow->addWidget(m_trimX);
    trimRow->addWidget(new QLabel(QStringLiteral(":"), this));
    trimRow->addWidget(m_trimY);
    trimRow->addStretch();

    auto* linesRow = new QHBoxLayout;
    linesRow->addWidget(new QLabel(tr("Indicate the following guides:"), this));
    auto* dotted = new QRadioButton(tr("&dotted"), this);
    auto* solid = new QRadioButton(tr("&solid"), this);
    keep(dotted, IDC_DOTTED_LINES);
    keep(solid, IDC_SOLID_LINES);
    // The group makes this pair exclusive by itself, independent of the outline buttons further
    // down.
    auto* linesGroup = new QButtonGroup(this);
    linesGroup->addButton(dotted);
    linesGroup->addButton(solid);
    linesRow->addWidget(dotted);
    linesRow->addWidget(solid);
    linesRow->addStretch();

    m_grid = new CGridCtrl(this, IDC_GRID);
    keep(m_grid, IDC_GRID);
    m_grid->setMinimumHeight(DialogUnits(font()).y(80));

    const DialogUnits du(font());
    auto* buttons = new QVBoxLayout;
    auto* newButton = new QPushButton(tr("&New"), this);
    auto* removeButton = new QPushButton(tr("&Remove"), this);
    auto* upButton = new QPushButton(this);
    auto* downButton = new QPushButton(this);
    keep(newButton, IDC_NEW);
    keep(removeButton, IDC_REMOVE);
    keep(upButton, IDC_UP);
    keep(downButton, IDC_DOWN);
    upButton->setFixedSize(du.x(14), du.y(14));
    downButton->setFixedSize(du.x(14), du.y(14));
    buttons->addWidget(newButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    buttons->addWidget(upButton, 0, Qt::AlignHCenter);
    buttons->addWidget(downButton, 0, Qt::AlignHCenter);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(m_grid, 1);
    gridRow->addLayout(buttons);

    auto* guide = new QCheckBox(tr("Enable &head guide"), this);
    keep(guide, IDC_GUIDE);
    auto* guideBox = new QGridLayout;
    auto* ovalLabel = new QLabel(tr("Indicate &oval with relative width/height of"), this);
    // The doubled ampersand shows as one; the single one marks the shortcut letter, which setBuddy
    // leads to the field.
    auto* positionLabel = new QLabel(tr("&Position of top && bottom (% of image height from the top)"), this);
    auto* centerLabel = new QLabel(tr("Position of horizontal &center (% of image width from the left)"), this);
    keep(ovalLabel, IDC_OVAL_LABEL);
    keep(positionLabel, IDC_POSITION_LABEL);
    keep(centerLabel, IDC_CENTER_LABEL);
    QLineEdit* ovalX = DigitsEdit(this);
    QLineEdit* ovalY = DigitsEdit(this);
    QLineEdit* top = DigitsEdit(this);
    QLineEdit* bottom = DigitsEdit(this);
    QLineEdit* center = DigitsEdit(this);
    keep(ovalX, IDC_OVAL_X);
    keep(ovalY, IDC_OVAL_Y);
    keep(top, IDC_TOP);
    keep(bottom, IDC_BOTTOM);
    keep(center, IDC_CENTER);
    ovalLabel->setBuddy(ovalX);
    positionLabel->setBuddy(top);
    centerLabel->setBuddy(center);
    guideBox->addWidget(guide, 0, 0, 1, 4);
    guideBox->addWidget(ovalLabel, 1, 0);
    guideBox->addWidget(ovalX, 1, 1);
    guideBox->addWidget(new QLabel(QStringLiteral(":"), this), 1, 2);
    guideBox->addWidget(ovalY, 1, 3);
    guideBox->addWidget(positionLabel, 2, 0);
    guideBox->addWidget(top, 2, 1);
    guideBox->addWidget(bottom, 2, 3);
    guideBox->addWidget(centerLabel, 3, 0);
    guideBox->addWidget(center, 3, 1);

    auto* general = new QGroupBox(tr("General head guide parameters"), this);
    auto* generalLayout = new QGridLayout(general);
    generalLayout->addWidget(new QLabel(tr("Outline"), general), 0, 0);
    auto* none = new QRadioButton(tr("non&e"), general);
    auto* outlineDotted = new QRadioButton(tr("&dotted"), general);
    auto* outlineSolid = new QRadioButton(tr("&solid"), general);
    keep(none, IDC_OUTLINE_NONE);
    keep(outlineDotted, IDC_OUTLINE_DOTTED);
    keep(outlineSolid, IDC_OUTLINE_SOLID);
    auto* outlineGroup = new QButtonGroup(this);
    // The button ids are the line types themselves, so the stored type finds its button directly
    // when the fields are loaded.
    outlineGroup->addButton(none, HeadGuideSettings::LineNone);
    outlineGroup->addButton(outlineDotted, HeadGuideSettings::LineDotted);
    outlineGroup->addButton(outlineSolid, HeadGuideSettings::LineSolid);
    generalLayout->addWidget(none, 0, 1);
    generalLayout->addWidget(outlineDotted, 0, 2);
    generalLayout->addWidget(outlineSolid, 0, 3);
    auto* colorLabel = new QLabel(tr("Co&lor"), general);
    auto* colorButton = new QPushButton(general);
    keep(colorButton, IDC_LINE_COLOR);
    colorLabel->setBuddy(colorButton);
    generalLayout->addWidget(colorLabel, 1, 0);
    generalLayout->addWidget(colorButton, 1, 1);
    auto* fade = new QCheckBox(tr("&Fade background"), general);
    keep(fade, IDC_FADE);
    QLineEdit* fadeAmount = DigitsEdit(general);
    keep(fadeAmount, IDC_FADE_AMOUNT);
    auto* fadeBy = new QLabel(tr("- b&y"), general);
    fadeBy->setBuddy(fadeAmount);
    generalLayout->addWidget(fade, 2, 0, 1, 2);
    generalLayout->addWidget(fadeBy, 2, 2);
    generalLayout->addWidget(fadeAmount, 2, 3);
    generalLayout->addWidget(new QLabel(QStringLiteral("%"), general), 2, 4);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // UpdateControls reaches OK through this id to enable or disable it.
    keep(box->button(QDialogButtonBox::Ok), 1);
    keep(box->button(QDialogButtonBox::Cancel), 2);
    // Leads to the override, which may refuse and leave the dialog open.
    connect(box, &QDialogButtonBox::accepted, this, &CAspectRatiosDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CAspectRatiosDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(trimRow);
    layout->addLayout(linesRow);
    layout->addLayout(gridRow, 1);
    layout->addLayout(guideBox);
    layout->addWidget(general);
    layout->addWidget(box);

    // The fields as the list, the settings and the options hold them.
    const CAspectRatiosValues values =
        CAspectRatiosValues::From(m_list, HeadGuideSettings::Current(), GetOptions().SolidARLines);
    trim->setChecked(values.trimOn);
    SetIntOrBlank(m_trimX, values.trimX);
    SetIntOrBlank(m_trimY, values.trimY);
    (values.solidLines ? solid : dotted)->setChecked(true);
    guide->setChecked(values.guideOn);
    SetIntOrBlank(ovalX, values.ovalX);
    SetIntOrBlank(ovalY, values.ovalY);
    // The percent fields show 0 as a number because it is a usable value, while a 0 in a trim or
    // oval field blocks OK when its part is on and shows as blank.
    top->setText(QString::number(values.top));
    bottom->setText(QString::number(values.bottom));
    center->setText(QString::number(values.center));
    // button() returns null for a type without a button. Then no outline button is checked, and
    // ReadControls reads that as LineNone.
    if (QAbstractButton* line = outlineGroup->button(values.lineType))
        line->setChecked(true);
    m_lineColor = values.lineColor;
    colorButton->setIcon(SwatchIcon(m_lineColor, QSize(du.x(20), du.y(6))));
    fade->setChecked(values.fadeOn);
    fadeAmount->setText(QString::number(values.fadeAmount));

    // Must come before UpdateControls, which asks the grid for its focus row, its row count and
    // its read-only cells.
    InitGrid();
    upButton->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    downButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    UpdateControls();
    // Set here and in OnTrimClicked, because UpdateControls does not touch the trim fields.
    m_trimX->setEnabled(values.trimOn);
    m_trimY->setEnabled(values.trimOn);

    // Connected only now, so that loading the fields above runs none of these handlers on
    // half-filled controls.
    connect(newButton, &QPushButton::clicked, this, &CAspectRatiosDlg::OnNew);
    connect(removeButton, &QPushButton::clicked, this, &CAspectRatiosDlg::OnRemove);
    connect(upButton, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(downButton, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(trim, &QCheckBox::clicked, this, &CAspectRatiosDlg::OnTrimClicked);
    // Top, bottom and center are left out: neither IsOkAllowed nor the enabled state of a control
    // depends on their text.
    for (QLineEdit* edit : {m_trimX, m_trimY, ovalX, ovalY, fadeAmount})
        connect(edit, &QLineEdit::textChanged, this, &CAspectRatiosDlg::UpdateControls);
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{guide, none, outlineDotted, outlineSolid, fade})
        connect(button, &QAbstractButton::clicked, this, &CAspectRatiosDlg::UpdateControls);
    // The chooser works on a copy, so a cancelled choice leaves m_lineColor alone. du is captured
    // by value because the handler runs after the constructor's locals are gone. Calling an empty
    // std::function would throw, hence the test.
    connect(colorButton, &QPushButton::clicked, this, [this, colorButton, du] {
        DWORD color = m_lineColor;
        if (m_chooseColor && m_chooseColor(this, color)) {
            m_lineColor = color;
            colorButton->setIcon(SwatchIcon(m_lineColor, QSize(du.x(20), du.y(6))));
        }
    });
    connect(m_grid, &CGridCtrl::Notify, this, &CAspectRatiosDlg::OnGridNotify);
}

CAspectRatiosDlg::~CAspectRatiosDlg() = default;

// Null for an id that was not kept.
QWidget* CAspectRatiosDlg::control(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// Sets the grid up before it is filled: behaviour, headings, widths and cell types, then one row
// for each ratio. Row 0 holds the headings, so the ratios start at row 1.
void CAspectRatiosDlg::InitGrid()
{
    m_grid->m_editable = true;
    m_grid->m_listMode = true;
    m_grid->m_singleRowSelection = true;
    m_grid->m_headerSort = false;
    SetUpTitledGrid(*m_grid, kColumns, kHeadingRowHeight, kHeadingColumnWidth);
    const QStringList headings = kGridHeadings.split(QLatin1Char('|'));
    // Column and heading are one apart: column 4 takes headings[3], "Color". The size test stops
    // the loop should there be fewer headings than columns.
    for (int column = kDescriptionColumn; column < kColumns && column - 1 < headings.size(); ++column)
        m_grid->SetItemText(0, column, headings[column - 1]);
    // At least as wide as the heading: the dialog's font may be wider than the units allow for.
    for (int column = kWidthColumn; column <= kOnColumn; ++column)
        m_grid->SetColumnWidth(column, std::max(DialogUnitsToPixelsX(kValueColumnWidth),
                                                m_grid->GetCellExtent(0, column).width()));
    m_grid->SetFillColumn(kDescriptionColumn);

    const auto typed = [this](int column, int type) {
        GridItem item;
        // The mask marks the type as the only member of the item that is filled in.
        item.mask = GVIF_TYPE;
        item.type = type;
        m_grid->SetColumnDefaultCell(column, item);
    };
    typed(kWidthColumn, GVT_INTEGER);
    typed(kHeightColumn, GVT_INTEGER);
    // The cell's value stays the plain colour number that accept reads; OnGridNotify paints it as
    // a swatch.
    typed(kColorColumn, GVT_OWNERDRAW);
    typed(kOnColumn, GVT_CHECKBOX);

    // Redrawing is off while the rows go in and is turned on again once, after the last one.
    m_grid->SetRedraw(false);
    for (const CAspectRatio& ratio : m_list.Ratios)
        AddRow(ratio);
    m_grid->SetRedraw(true, true);
}

// The row keeps the stored id of its entry, so that an edited list keeps its entries' ids.
void CAspectRatiosDlg::AddRow(const CAspectRatio& ratio)
{
    const int row = m_grid->InsertRow(QString());
    m_grid->SetRowData(row, ratio.Id.toQString());
    m_grid->SetItemText(row, kDescriptionColumn, QString::fromStdU16String(ratio.Description));
    // Numbers go in as qlonglong, but after an edit a cell may hold something else, so they are
    // read back as QVariants and checked by RatiosFromRows.
    m_grid->SetItemValue(row, kWidthColumn, qlonglong(ratio.X));
    m_grid->SetItemValue(row, kHeightColumn, qlonglong(ratio.Y));
    m_grid->SetItemValue(row, kColorColumn, qlonglong(ratio.Color));
    m_grid->SetItemValue(row, kOnColumn, ratio.IsOn);
    // An inherited ratio is locked in columns 0 to 4, while its On cell stays editable so that it
    // can still be switched. The read-only state of column 0 doubles as the row's inherited mark,
    // which IsRowLocked and accept read.
    if (ratio.Inherited)
        for (int column = 0; column < kOnColumn; ++column)
            m_grid->SetItemReadOnly(row, column, true);
}

// Collects everything except the ratios, which accept reads from the grid. The casts trust that
// each id was kept for a widget of the right kind: a button for checked, a line edit for edit.
CAspectRatiosValues CAspectRatiosDlg::ReadControls() const
{
    const auto checked = [this](int id) { return static_cast<QAbstractButton*>(control(id))->isChecked(); };
    const auto edit = [this](int id) { return static_cast<QLineEdit*>(control(id)); };
    CAspectRatiosValues values;
    values.trimOn = checked(IDC_TRIM);
    values.trimX = IntOrBlank(edit(IDC_TRIM_X));
    values.trimY = IntOrBlank(edit(IDC_TRIM_Y));
    values.solidLines = checked(IDC_SOLID_LINES);
    values.guideOn = checked(IDC_GUIDE);
    values.ovalX = IntOrBlank(edit(IDC_OVAL_X));
    values.ovalY = IntOrBlank(edit(IDC_OVAL_Y));
    values.top = Unsigned(edit(IDC_TOP));
    values.bottom = Unsigned(edit(IDC_BOTTOM));
    values.center = Unsigned(edit(IDC_CENTER));
    // Falls through to LineNone, also when no outline button is checked.
    values.lineType = checked(IDC_OUTLINE_SOLID)    ? HeadGuideSettings::LineSolid
                      : checked(IDC_OUTLINE_DOTTED) ? HeadGuideSettings::LineDotted
                                                    : HeadGuideSettings::LineNone;
    // The colour button shows just an icon, so the value comes from the member.
    values.lineColor = m_lineColor;
    values.fadeOn = checked(IDC_FADE);
    values.fadeAmount = Unsigned(edit(IDC_FADE_AMOUNT));
    return values;
}

// Row -1 means that no cell has the focus and counts as not locked, so callers have to test for
// row > 0 themselves.
bool CAspectRatiosDlg::IsRowLocked(int row) const { return row != -1 && m_grid->IsItemReadOnly(row, 0); }

// Works everything out afresh from the present state, so it can be called after any change and in
// any order with other handlers.
void CAspectRatiosDlg::UpdateControls()
{
    const CAspectRatiosValues values = ReadControls();
    const int row = m_grid->GetFocusCell().row;
    const bool locked = IsRowLocked(row);
    // row > 0 rules out both the missing focus (-1) and the heading row (0).
    control(IDC_REMOVE)->setEnabled(!locked && row > 0);
    // A ratio cannot be moved up past an inherited one. With rows 1 and 2 inherited and 3 and 4
    // not, Up is off on row 3 and on for row 4.
    control(IDC_UP)->setEnabled(!locked && row > 1 && !m_grid->IsItemReadOnly(row - 1, 0));
    // The last row has nothing below it: with a row count of 5, row 4 gives 5 < 5 and Down is off.
    control(IDC_DOWN)->setEnabled(!locked && row > 0 && row + 1 < m_grid->GetRowCount());
    for (const int id : {IDC_OVAL_LABEL, IDC_OVAL_X, IDC_OVAL_Y, IDC_POSITION_LABEL, IDC_TOP, IDC_BOTTOM,
                         IDC_CENTER_LABEL, IDC_CENTER})
        control(id)->setEnabled(values.guideOn);
    control(1)->setEnabled(values.IsOkAllowed());
}

// OK is judged here too: ticking the box must not let a trim of 0 through.
void CAspectRatiosDlg::OnTrimClicked()
{
    const bool on = static_cast<QAbstractButton*>(control(IDC_TRIM))->isChecked();
    m_trimX->setEnabled(on);
    m_trimY->setEnabled(on);
    UpdateControls();
}

// Adds a ratio of 1:1 in black, switched on and not inherited, and opens its description for
// typing. It reaches the list only through accept.
void CAspectRatiosDlg::OnNew()
{
    CAspectRatio ratio(false);
    ratio.X = 1;
    ratio.Y = 1;
    ratio.Color = 0;
    ratio.IsOn = true;
    AddRow(ratio);
    // Takes the row AddRow has just inserted to be the last one.
    const int row = m_grid->GetRowCount() - 1;
    m_grid->SelectRow(row, true);
    m_grid->SetFocusCell(row, kDescriptionColumn);
    m_grid->EnsureVisible(row, kDescriptionColumn);
    // The click left the keyboard focus on the New button; the grid takes it before the cell
    // editor opens.
    m_grid->setFocus();
    m_grid->EditFocusCell();
    UpdateControls();
}

void CAspectRatiosDlg::OnRemove()
{
    const int row = m_grid->GetFocusCell().row;
    // The same condition that enables the Remove button, tested again so that the heading and
    // locked rows stay whatever calls this.
    if (row > 0 && !IsRowLocked(row))
        m_grid->DeleteRow(row);
    UpdateControls();
}

// Moves the focus row up for -1 and down for 1. A result of 0, the heading row, stands for no
// move, and then selection and focus stay as they are.
void CAspectRatiosDlg::OnMove(int by)
{
    int column = 0;
    const int target = SwapFocusRow(*m_grid, by, &column);
    if (target == 0)
        return;
    m_grid->SelectRow(target, true);
    // A negative column means there was none to keep, so the focus goes to the description.
    m_grid->SetFocusCell(target, column < 0 ? kDescriptionColumn : column);
    UpdateControls();
}

void CAspectRatiosDlg::OnGridNotify(const GridNotify& notify)
{
    switch (notify.code) {
    // Remove, Up and Down depend on the focus row and its neighbours, so both kinds of change have
    // to refresh them.
    case GVN_SELCHANGED:
    case GVN_ROWSCHANGED:
        UpdateControls();
        break;
    case GVN_BEGINLABELEDIT:
        // Beginning an edit in a colour cell asks the chooser for a colour; the heading row is
        // excluded. The cell changes only if a colour was chosen.
        if (notify.column == kColorColumn && notify.row > 0 && m_chooseColor) {
            DWORD color = DWORD(m_grid->GetItemValue(notify.row, kColorColumn).toLongLong());
            if (m_chooseColor(this, color)) {
                m_grid->SetItemValue(notify.row, kColorColumn, qlonglong(color));
                m_grid->RedrawCell(notify.row, kColorColumn);
            }
        }
        break;
    case GVN_OWNERDRAW:
        if (notify.column == kColorColumn && notify.painter && notify.row > 0) {
            const DialogBaseUnits base = GetDialogBaseUnits();
            // Horizontal dialog units are quarters and vertical ones eighths of the base units.
            // With a base of 8 by 16 pixels both insets are 2.2, cut to 2.
            const int dx = int(kSwatchInset * base.x / 4);
            const int dy = int(kSwatchInset * base.y / 8);
            const QRect swatch = notify.textRect.adjusted(dx, dy, -dx, -dy);
            QPainter& painter = *notify.painter;
            // The painter belongs to the grid, so the pen set here must not carry over into what
            // it paints next.
            painter.save();
            painter.fillRect(swatch, ColorOf(DWORD(m_grid->GetItemValue(notify.row, kColorColumn).toLongLong())));
            painter.setPen(QPen(Qt::white, 1));
            // right() and bottom() of a QRect are its last pixels, so the white frame runs one
            // pixel inside them: with left 10 and width 20, right() is 29, the line is drawn at
            // 28, and column 29 keeps the fill colour.
            painter.drawLine(swatch.left(), swatch.top(), swatch.right() - 1, swatch.top());
            painter.drawLine(swatch.right() - 1, swatch.top(), swatch.right() - 1, swatch.bottom() - 1);
            painter.drawLine(swatch.right() - 1, swatch.bottom() - 1, swatch.left(), swatch.bottom() - 1);
            painter.drawLine(swatch.left(), swatch.bottom() - 1, swatch.left(), swatch.top());
            painter.restore();
        }
        break;
    default:
        break;
    }
}

// Everything is built aside first: a row that does not convert changes nothing.
void CAspectRatiosDlg::accept()
{
    // Closes an open cell editor first, so that the cells are read after the edit has ended.
    m_grid->EndEditing();
    QVector<CAspectRatioRow> rows;
    // Skips the heading row, so rows[0] is grid row 1.
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        CAspectRatioRow read;
        read.inherited = m_grid->IsItemReadOnly(row, 0);
        read.id = CObjectID(m_grid->GetRowData(row).toString());
        read.description = m_grid->GetItemText(row, kDescriptionColumn);
        // The cell values are taken as they are; converting and refusing them is left to
        // RatiosFromRows.
        read.x = m_grid->GetItemValue(row, kWidthColumn);
        read.y = m_grid->GetItemValue(row, kHeightColumn);
        read.color = m_grid->GetItemValue(row, kColorColumn);
        read.on = m_grid->GetItemValue(row, kOnColumn);
        rows.append(read);
    }
    int badRow = -1;
    const std::optional<QList<CAspectRatio>> ratios = RatiosFromRows(rows, &badRow);
    if (!ratios) {
        // The error is raised inside RunCommand, and the lines below count on it not leaving that
        // call: they lead the user to the row at fault.
        RunCommand([] { ThrowComError(DISP_E_TYPEMISMATCH); });
        // badRow counts from 0 without the heading: a badRow of 2 is grid row 3.
        m_grid->SelectRow(badRow + 1, true);
        m_grid->SetFocusCell(badRow + 1, kDescriptionColumn);
        UpdateControls();
        return;
    }
    // Starting from copies of the present list and settings keeps whatever they hold that the
    // dialog does not show.
    CAspectRatioList list = m_list;
    list.Ratios = *ratios;
    HeadGuideSettings settings = HeadGuideSettings::Current();
    bool solid = GetOptions().SolidARLines;
    ReadControls().StoreInto(list, settings, solid);
    // Nothing the caller can see has changed up to here; these three assignments publish the
    // result together.
    m_list = list;
    HeadGuideSettings::Current() = settings;
    GetOptions().SolidARLines = solid;
    QDialog::accept();
}

// Blocks until the dialog closes. True means the list has been replaced; after Cancel it is
// untouched.
bool RunAspectRatiosDlg(CAspectRatioList& list, QWidget* parent)
{
    CAspectRatiosDlg dialog(list, parent);
    return dialog.exec() == QDialog::Accepted;
}
