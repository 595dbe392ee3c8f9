/*
 * Edits the columns and line options with which a kind's details are written to text files. The
 * constructor builds the controls, loads the stored setup into them and turns each stored column
 * into a grid row; `accept` reads the rows back and stores the result. In between, the grid alone
 * holds the columns. A row names its column by one signed number: above zero a detail field, below
 * zero a special column, zero nothing. The handlers that add, remove or move rows finish with
 * `Renumber` and `UpdateButtons`, so that the number column and the buttons match the rows again.
 */
#include "document/ui/detailsexportsetupdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "document/ui/detailskindparts.h"
#include "document/ui/gridrows.h"
#include "foundation/myexception.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <limits>
#include <map>
#include <stdexcept>

namespace {

const char* const kCaption = "Setup details for text file export";
const char* const kGridTitles = "Field#|Field|Length";
const char* const kNothing = "[nothing]"; // 1364

QVariant Short(int value)
{
    // Field cells and the choices offered for them both get their values through here, so the two
    // carry the same type.
    return QVariant::fromValue(short(value));
}

// A cell read as the 16-bit number it holds; an empty cell is 0.
int ShortValue(const CGridCtrl& grid, int row, int column)
{
    const QVariant value = grid.GetItemValue(row, column);
    // `AppendRow` leaves the Length cell blank for a width of 0, so a blank has to read back as 0
    // and not as a failed conversion.
    if (!value.isValid() || grid.GetItemText(row, column).isEmpty())
        return 0;
    bool ok = false;
    const int number = value.toInt(&ok);
    // The cell is converted to an int first, so that 40000 is refused here instead of being cut
    // down to 16 bits. Text that is no number leaves `ok` false and takes the same way out.
    if (!ok || number < std::numeric_limits<short>::min() || number > std::numeric_limits<short>::max())
        throw std::range_error(QStringLiteral("The value \"%1\" in row %2 is not a number from -32768 to 32767.")
                                   .arg(grid.GetItemText(row, column))
                                   .arg(row)
                                   .toStdString());
    return number;
}

} // namespace

CDetailsExportSetupDlg::CDetailsExportSetupDlg(CTheDocument& document, int kind, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
    // Taken once: the Field cells encode positions in this list, so it must stay as it is until
    // `accept` has turned them back into names.
    m_fields = DetailFieldsOfKind(document, kind);
    setWindowTitle(QString::fromLatin1(kCaption));
    const DialogUnits units(font());
    setFixedSize(units.x(391), units.y(182));

    const auto button = [this](int id, const QString& text, const QRect& rect) {
        auto* pushButton = Named(new QPushButton(text, this), id);
        pushButton->setGeometry(rect);
        return pushButton;
    };
    const auto radio = [](QWidget* parent, int id, const QString& text, const QRect& rect) {
        auto* radioButton = Named(new QRadioButton(text, parent), id);
        radioButton->setGeometry(rect);
        return radioButton;
    };
    const auto check = [](QWidget* parent, int id, const QString& text, const QRect& rect) {
        auto* checkBox = Named(new QCheckBox(text, parent), id);
        checkBox->setGeometry(rect);
        return checkBox;
    };

    // In tab order.
    auto* fieldMap = new QGroupBox(QStringLiteral("Field map"), this);
    fieldMap->setGeometry(units.rect(7, 7, 163, 168));
    // The grid and its buttons are children of the dialog, not of the "Field map" frame, so their
    // rectangles count from the dialog's corner.
    m_grid = Named(new CGridCtrl(this, IdGrid), IdGrid);
    m_grid->setGeometry(units.rect(13, 19, 132, 132));
    m_new = button(IdNew, QStringLiteral("&New"), units.rect(13, 155, 50, 14));
    m_remove = button(IdRemove, QStringLiteral("&Remove"), units.rect(67, 155, 50, 14));
    m_up = button(IdUp, QString(), units.rect(150, 19, 14, 14));
    m_up->setIcon(QIcon(QStringLiteral(":/symbol/arrow_up")));
    m_down = button(IdDown, QString(), units.rect(150, 36, 14, 14));
    m_down->setIcon(QIcon(QStringLiteral(":/symbol/arrow_down")));

    auto* type = new QGroupBox(QStringLiteral("Type"), this);
    type->setGeometry(units.rect(176, 7, 208, 40));
    // From here on the controls are children of their frame and are placed relative to it: x 6
    // inside a frame at 176 is 182 in the dialog.
    m_fixed = radio(type, IdFixed, QStringLiteral("&Fixed"), units.rect(6, 11, 60, 10));
    m_delimited = radio(type, IdDelimited, QStringLiteral("&Delimited"), units.rect(6, 24, 60, 10));
    // All four radio buttons share one parent, and Qt would let only one of them be checked at a
    // time. The two button groups split them into independent pairs: file type and delimiter.
    auto* fileTypes = new QButtonGroup(this);
    fileTypes->addButton(m_fixed, 0);
    fileTypes->addButton(m_delimited, 1);
    m_byTab = radio(type, IdByTab, QStringLiteral("by T&AB"), units.rect(74, 11, 60, 10));
    m_byOther = radio(type, IdByOther, QStringLiteral("b&y:"), units.rect(74, 24, 28, 10));
    auto* delimiters = new QButtonGroup(this);
    delimiters->addButton(m_byTab, 0);
    delimiters->addButton(m_byOther, 1);
    m_delimiter = Named(new QLineEdit(type), IdDelimiter);
    m_delimiter->setAlignment(Qt::AlignCenter);
    m_delimiter->setGeometry(units.rect(104, 23, 20, 12));

    auto* encoding = new QGroupBox(QStringLiteral("Encoding"), this);
    encoding->setGeometry(units.rect(176, 50, 208, 24));
    m_utf8 = check(encoding, IdUtf8, QStringLiteral("Unicode (UTF-8) text files"), units.rect(6, 10, 170, 10));

    auto* several = new QGroupBox(QStringLiteral("If matched to more than one image"), this);
    several->setGeometry(units.rect(176, 77, 208, 52));
    m_mainImageOnly = radio(several, IdMainImageOnly, QStringLiteral("Export a line for the main &image only"),
                            units.rect(6, 11, 198, 10));
    m_eachImage = radio(several, IdEachImage, QStringLiteral("Export a line for &each image (main will be last)"),
                        units.rect(6, 24, 198, 10));
    m_includeUnmatched =
        check(several, IdIncludeUnmatched, QStringLiteral("Export a line even if unmatched"), units.rect(6, 37, 198, 10));

    QPushButton* ok = button(IdOk, QStringLiteral("OK"), units.rect(276, 161, 50, 14));
    ok->setDefault(true);
    QPushButton* cancel = button(IdCancel, QStringLiteral("Cancel"), units.rect(334, 161, 50, 14));

    // `clicked` comes from the user and not from `setChecked`, so loading the setup below does not
    // run these handlers; the constructor calls `OnFileTypeChanged` itself at the end.
    connect(m_fixed, &QRadioButton::clicked, this, &CDetailsExportSetupDlg::OnFileTypeChanged);
    connect(m_delimited, &QRadioButton::clicked, this, &CDetailsExportSetupDlg::OnFileTypeChanged);
    connect(m_byTab, &QRadioButton::clicked, this, &CDetailsExportSetupDlg::OnDelimiterChoiceChanged);
    connect(m_byOther, &QRadioButton::clicked, this, &CDetailsExportSetupDlg::OnDelimiterChoiceChanged);
    // Qt does not support exceptions leaving a slot, so the handlers that change rows run inside
    // the command macros.
    connect(m_new, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnNew(); } CATCH_COMMAND });
    connect(m_remove, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnRemove(); } CATCH_COMMAND });
    connect(m_up, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnMove(-1); } CATCH_COMMAND });
    connect(m_down, &QPushButton::clicked, this, [this] { TRY_COMMAND { OnMove(1); } CATCH_COMMAND });
    connect(m_grid, &CGridCtrl::Notify, this, &CDetailsExportSetupDlg::OnGridNotify);
    connect(ok, &QPushButton::clicked, this, &CDetailsExportSetupDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The controls from the kind's setup.
    const DetailsExportSetup setup = GetDetailsExportSetup(kind);
    (setup.FileType == 0 ? m_fixed : m_delimited)->setChecked(true);
    (setup.FieldDelimitedTab ? m_byTab : m_byOther)->setChecked(true);
    // A null character stands for "no delimiter" and shows as an empty box; `accept` turns an
    // empty box back into a null character.
    m_delimiter->setText(setup.FieldDelimiter.isNull() ? QString() : QString(setup.FieldDelimiter));
    m_utf8->setChecked(GetUtf8TextFiles());
    (setup.How == 1 ? m_eachImage : m_mainImageOnly)->setChecked(true);
    m_includeUnmatched->setChecked(setup.IncludeUnmatched);
    SetUpGrid();

    // Names and keys without regard to case; of two fields of a name the later one answers.
    std::map<QString, int> fieldValues;
    // The position is stored plus one, which keeps 0 free for "[nothing]".
    for (int i = 0; i < m_fields.GetCount(); ++i)
        fieldValues[m_fields.GetAt(i).Name.toCaseFolded()] = i + 1;
    // Special columns count downwards from -1, so they can never meet a field's number.
    std::map<QString, int> specialValues;
    const QList<DetailsExportSpecialColumn>& specials = DetailsExportSpecialColumns();
    for (int i = 0; i < specials.size(); ++i)
        specialValues[specials.at(i).key.toCaseFolded()] = -(i + 1);

    m_grid->SetRedraw(false);
    // A stored column is looked up by field name first and by special key only if no field has
    // that name. One that matches neither comes in as 0, "[nothing]", but keeps its length.
    for (const DetailsExportColumn& column : setup.Columns) {
        int value = 0;
        if (const auto field = fieldValues.find(column.Name.toCaseFolded()); field != fieldValues.end())
            value = field->second;
        else if (const auto special = specialValues.find(column.ID.toCaseFolded()); special != specialValues.end())
            value = special->second;
        AppendRow(value, column.Length);
    }
    m_grid->SetRedraw(true, true);

    // With the rows in place, the states that depend on the loaded values are worked out: enabled
    // controls and the Length width first, then row numbers and move buttons.
    OnFileTypeChanged();
    Renumber();
    UpdateButtons();
}

// Gives the grid its columns, cell types and choices. It runs before the first `AppendRow`, which
// writes to these columns, and needs `m_fields` already filled.
void CDetailsExportSetupDlg::SetUpGrid()
{
    m_grid->SetColumnCount(3);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    // The single row is the title row, so data rows start at 1; the loops and checks on rows
    // elsewhere count on that.
    m_grid->SetRowCount(1);

    SetGridTitles(*m_grid, QString::fromLatin1(kGridTitles).split(QLatin1Char('|')), ColumnField);

    GridItem number;
    number.mask = GVIF_TYPE | GVIF_FORMAT;
    number.type = GVT_INTEGER;
    number.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    m_grid->SetColumnDefaultCell(ColumnNumber, number);
    m_grid->SetColumnDefaultCell(ColumnLength, number);
    GridItem choice;
    choice.mask = GVIF_TYPE;
    choice.type = GVT_CHOICE;
    m_grid->SetColumnDefaultCell(ColumnField, choice);

    // Uses the same numbering as the lookup in the constructor and the decoding in `accept`: 0,
    // then i + 1 for fields, then -(i + 1) for special columns. The three must change together.
    GridChoices choices;
    choices.push_back({Short(0), QString::fromLatin1(kNothing)});
    for (int i = 0; i < m_fields.GetCount(); ++i)
        choices.push_back({Short(i + 1), m_fields.GetAt(i).Name});
    const QList<DetailsExportSpecialColumn>& specials = DetailsExportSpecialColumns();
    for (int i = 0; i < specials.size(); ++i)
        choices.push_back({Short(-(i + 1)), specials.at(i).shown});
    m_grid->SetColumnChoices(ColumnField, choices);

    m_grid->AutoSizeColumn(ColumnNumber);
    m_grid->SetFillColumn(ColumnField);
}

// Adds a row for an encoded column value and returns its index. The number cell is left for
// `Renumber`, which the callers run once their rows are in.
int CDetailsExportSetupDlg::AppendRow(int value, int length)
{
    const int row = m_grid->InsertRow(QString());
    m_grid->SetItemValue(row, ColumnField, Short(value));
    if (length != 0)
        m_grid->SetItemValue(row, ColumnLength, length);
    return row;
}

bool CDetailsExportSetupDlg::IsDelimited() const
{
    return !m_fixed->isChecked();
}

// Brings the controls in line with the file type. The delimiter choice matters only for delimited
// files, the Length column only for fixed-width ones.
void CDetailsExportSetupDlg::OnFileTypeChanged()
{
    const bool delimited = IsDelimited();
    m_byTab->setEnabled(delimited);
    m_byOther->setEnabled(delimited);
    OnDelimiterChoiceChanged();
    m_grid->SetRedraw(false);
    // Width 0 only hides the column: the lengths stay in their cells, come back when the user
    // returns to "Fixed" and are saved for either type.
    m_grid->SetColumnWidth(ColumnLength, delimited ? 0 : GetDialogBaseUnits().ToPixelsX(25));
    m_grid->SetRedraw(true, true);
}

void CDetailsExportSetupDlg::OnDelimiterChoiceChanged()
{
    // The box needs both conditions, which is why `OnFileTypeChanged` calls this method too: "by:"
    // may stay checked while the file type is fixed.
    m_delimiter->setEnabled(IsDelimited() && m_byOther->isChecked());
}

void CDetailsExportSetupDlg::OnGridNotify(const GridNotify& notify)
{
    if (notify.code == GVN_ROWSCHANGED || notify.code == GVN_SELCHANGED)
        UpdateButtons();
}

// Adds a "[nothing]" row without a length, selects its Field cell and opens it for editing, so
// that the user can choose the column at once.
void CDetailsExportSetupDlg::OnNew()
{
    const int row = AppendRow(0, 0);
    m_grid->SetFocusCell(row, ColumnField);
    m_grid->SetSelectedRange({row, ColumnField, row, ColumnField});
    m_grid->EnsureVisible(row, ColumnField);
    m_grid->setFocus();
    m_grid->EditFocusCell();
    Renumber();
    UpdateButtons();
}

void CDetailsExportSetupDlg::OnRemove()
{
    const int row = m_grid->GetFocusCell().row;
    // Row 0 holds the titles and must stay; a negative row means that no cell has the focus.
    if (row > 0)
        m_grid->DeleteRow(row);
    Renumber();
    UpdateButtons();
}

void CDetailsExportSetupDlg::OnMove(int by)
{
    // False means there is no move to follow up, so numbers and buttons are left as they are.
    if (!MoveFocusRow(*m_grid, by, ColumnField))
        return;
    Renumber();
    UpdateButtons();
}

void CDetailsExportSetupDlg::Renumber()
{
    // Row indexes serve directly as the shown numbers because the title row takes index 0.
    for (int row = 1; row < m_grid->GetRowCount(); ++row)
        m_grid->SetItemValue(row, ColumnNumber, row);
}

// Remove needs a data row, Up a data row above and Down a data row below. With three columns the
// grid has 4 rows, so on row 3 the test 3 + 1 < 4 fails and Down is disabled.
void CDetailsExportSetupDlg::UpdateButtons()
{
    const int row = m_grid->GetFocusCell().row;
    m_remove->setEnabled(row > 0);
    m_up->setEnabled(row > 1);
    m_down->setEnabled(row > 0 && row + 1 < m_grid->GetRowCount());
}

// Starts from the stored setup, so any member without a control here keeps its value. Of the
// delimiter text only the first character is kept.
void CDetailsExportSetupDlg::accept()
{
    TRY_COMMAND
    {
        m_grid->EndEditing();
        DetailsExportSetup setup = GetDetailsExportSetup(m_kind);
        setup.FileType = m_fixed->isChecked() ? 0 : 1;
        setup.FieldDelimitedTab = m_byTab->isChecked();
        const QString delimiter = m_delimiter->text();
        setup.FieldDelimiter = delimiter.isEmpty() ? QChar() : delimiter.at(0);
        setup.How = m_eachImage->isChecked() ? 1 : 0;
        setup.IncludeUnmatched = m_includeUnmatched->isChecked();

        const QList<DetailsExportSpecialColumn>& specials = DetailsExportSpecialColumns();
        QList<DetailsExportColumn> columns;
        for (int row = 1; row < m_grid->GetRowCount(); ++row) {
            // Undoes the numbering of the choices: -3 leads to `specials.at(2)` and its key, 3 to
            // `m_fields.GetAt(2)` and its name.
            const int value = ShortValue(*m_grid, row, ColumnField);
            DetailsExportColumn column;
            column.Length = ShortValue(*m_grid, row, ColumnLength);
            // A value naming nothing any more is saved as an empty column.
            if (value < 0 && -value <= specials.size())
                column.ID = specials.at(-value - 1).key;
            else if (value > 0 && value <= m_fields.GetCount())
                column.Name = m_fields.GetAt(value - 1).Name;
            // Columns are appended in row order, so the order the user sees becomes the order
            // stored.
            columns.append(column);
        }
        setup.Columns = columns;

        SetUtf8TextFiles(m_utf8->isChecked());
        SetDetailsExportSetup(m_kind, setup);
        QDialog::accept();
    }
    // A cell that `ShortValue` refuses leads here from inside the row loop. Both stores come after
    // that loop, so nothing has been saved, and since `QDialog::accept` was skipped the dialog
    // stays open.
    CATCH_COMMAND
}
