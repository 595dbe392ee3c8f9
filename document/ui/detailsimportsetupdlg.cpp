/*
 * Lets the user edit one set of import settings as choices and as a grid of column numbers. Tables
 * of member pointers tie check boxes and fixed grid rows to the settings, so the constructor and
 * accept go through the same tables in opposite directions. Grid rows are found by arithmetic: the
 * title row, the fixed rows, the detail fields, then the label. UpdateFileType hides columns,
 * while UpdateMatching enables the image controls and then calls UpdateRows, which hides rows;
 * hiding changes sizes only, so accept can still read each cell. The caller's settings are written
 * in accept alone.
 */
#include "document/ui/detailsimportsetupdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/menulist.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsnames.h"
#include "document/ui/exclusiveboxes.h"
#include "document/ui/gridrows.h"
#include "foundation/texthelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// These names must match what Choices builds, the group name followed by the button's id:
// "fileType" with id 0 gives "fileType0".
const char* const CItemsDetailsImportSetupDlg::FileTypeFixed = "fileType0";
const char* const CItemsDetailsImportSetupDlg::FileTypeDelimited = "fileType1";
const char* const CItemsDetailsImportSetupDlg::ByTab = "delimiterKind0";
const char* const CItemsDetailsImportSetupDlg::ByCharacter = "delimiterKind1";
const char* const CItemsDetailsImportSetupDlg::Delimiter = "delimiter";
const char* const CItemsDetailsImportSetupDlg::SkipFirstLine = "skipFirstLine";
const char* const CItemsDetailsImportSetupDlg::Grid = "grid";
const char* const CItemsDetailsImportSetupDlg::SearchWith = "searchWith";
const char* const CItemsDetailsImportSetupDlg::ImportOrder = "importOrder";
const char* const CItemsDetailsImportSetupDlg::ImportOrderQueue = "importOrderQueue";
const char* const CItemsDetailsImportSetupDlg::MatchImages = "matchImages";
const char* const CItemsDetailsImportSetupDlg::ImageIdLabel = "imageIdLabel";

namespace {

using Member = ImportColumn DetailsImportSettings::*;
using Flag = bool DetailsImportSettings::*;

// The image settings, in the order of their check boxes and of their grid rows.
struct ImageSetting {
    // The ampersand marks the keyboard shortcut of the check box.
    const char* text;
    Flag flag;
};
// An entry's index is also the index of its box in m_imageSettings, the number in the name
// "image<n>" and the imageSetting of its row in kStandardRows. A new entry in the middle shifts
// all three.
const ImageSetting kImageSettings[] = {
    {"&pose", &DetailsImportSettings::ImportPose},
    {"primary", &DetailsImportSettings::ImportPrimary},
    {"bac&kground", &DetailsImportSettings::ImportBackground},
    {"&cropping", &DetailsImportSettings::ImportCropping},
    {"corrections", &DetailsImportSettings::ImportCorrections},
    {"mask", &DetailsImportSettings::ImportMask},
    {"chromakey", &DetailsImportSettings::ImportChromakey},
    {"protect", &DetailsImportSettings::ImportChromaProtect},
    {"retouch", &DetailsImportSettings::ImportRetouch},
};
constexpr int kImageSettingCount = int(sizeof(kImageSettings) / sizeof(kImageSettings[0]));

// When a fixed row is shown.
enum class Shown { Always, GroupOneField, GroupTwoFields, GroupNamed, GroupRowName, Key, ImageId, ImageSetting, Order };

// Describes one fixed row of the field map: its title, the setting its three numbers are loaded
// from and stored to, and the condition under which UpdateRows shows it.
struct StandardRow {
    const char* title;
    Member column;
    Shown shown;
    // It is -1 in the other rows, where it is not used as an index.
    int imageSetting; // for Shown::ImageSetting: the index in kImageSettings
};

// Entry i is grid row i + 1, both when the grid is filled and when it is read back, so entries can
// be added or moved here without changing the loops.
const StandardRow kStandardRows[] = {
    {"Folder", &DetailsImportSettings::FieldFolder, Shown::Always, -1},
    {"Folder (extra)", &DetailsImportSettings::FieldFolder2, Shown::Always, -1},
    {"Family", &DetailsImportSettings::FieldFamily, Shown::Always, -1},
    {"Group - name row & position", &DetailsImportSettings::FieldGroupRowAndPosition, Shown::GroupOneField, -1},
    {"Group - name row", &DetailsImportSettings::FieldGroupRow, Shown::GroupTwoFields, -1},
    {"Group - name position in row", &DetailsImportSettings::FieldGroupRowPosition, Shown::GroupTwoFields, -1},
    {"Group folder name", &DetailsImportSettings::FieldGroupNamed, Shown::GroupNamed, -1},
    {"Group row name", &DetailsImportSettings::FieldGroupRowName, Shown::GroupRowName, -1},
    {"Key", &DetailsImportSettings::FieldKey, Shown::Key, -1},
    {"Image-id (number/tag/filename)", &DetailsImportSettings::FieldImage, Shown::ImageId, -1},
    {"Image-pose", &DetailsImportSettings::FieldPose, Shown::ImageSetting, 0},
    {"Image-primary", &DetailsImportSettings::FieldPrimary, Shown::ImageSetting, 1},
    {"Image-background", &DetailsImportSettings::FieldBackground, Shown::ImageSetting, 2},
    {"Image-cropping", &DetailsImportSettings::FieldCropping, Shown::ImageSetting, 3},
    {"Image-corrections", &DetailsImportSettings::FieldCorrections, Shown::ImageSetting, 4},
    {"Image-mask", &DetailsImportSettings::FieldMask, Shown::ImageSetting, 5},
    {"Image-chromakey", &DetailsImportSettings::FieldChromakey, Shown::ImageSetting, 6},
    {"Image-chromakey-protect", &DetailsImportSettings::FieldChromaProtect, Shown::ImageSetting, 7},
    {"Retouch-flag", &DetailsImportSettings::FieldRetouch, Shown::ImageSetting, 8},
    {"Order", &DetailsImportSettings::FieldOrder, Shown::Order, -1},
};
// 20 entries, so the detail fields start at grid row 21.
constexpr int kStandardCount = int(sizeof(kStandardRows) / sizeof(kStandardRows[0]));
// Grid row of the first detail field: after the title row and the fixed rows.
constexpr int kFirstFieldRow = kStandardCount + 1;

// Splits at the bars into four titles, in the order of GridColumn.
const char* const kGridTitles = "Position|From|To|Field#";
const char* const kLabelRow = "Label";
constexpr uint32_t kFixedRowBackground = 0xE0E0E0; // red, green and blue 224
// Widths of the number columns, in dialog units.
constexpr int kNumberColumnUnits = 20;

// Values of the search list: none, the key, then the detail fields from 2 on.
constexpr int kSearchNone = 0;
constexpr int kSearchKey = 1;
// Field i has the value i + 2, so the third field, i = 2, is 4 in the list; accept subtracts the
// same number.
constexpr int kSearchFirstField = 2;

// Makes one radio button for each text, with ids counted from 0 in the order given. The ids are
// the values stored in the settings, so moving a text changes what a stored number means.
QButtonGroup* Choices(QWidget* owner, QBoxLayout* layout, const char* name, std::initializer_list<const char*> texts)
{
    // Radio buttons with the same parent exclude each other unless they are in a button group.
    // Several sets share one box here, such as the file type and the delimiter kind, and the group
    // keeps them independent.
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const char* text : texts) {
        auto* button = new QRadioButton(QString::fromUtf8(text), owner);
        button->setObjectName(QString::fromLatin1(name) + QString::number(id));
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    return group;
}

void Check(QButtonGroup* group, int id)
{
    // A stored number without a button gives null and leaves the group with nothing checked. Its
    // checkedId is then -1, which accept turns into 0 for the settings it passes through qMax.
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

void EnableAll(QButtonGroup* group, bool enabled)
{
    for (QAbstractButton* button : group->buttons())
        button->setEnabled(enabled);
}

QCheckBox* CheckBox(QWidget* parent, const char* text, const char* name, bool checked)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

} // namespace

// Takes the titles straight from the table, so title i belongs to grid row i + 1.
QStringList CItemsDetailsImportSetupDlg::StandardRows()
{
    QStringList rows;
    for (const StandardRow& row : kStandardRows)
        rows << QString::fromUtf8(row.title);
    return rows;
}

// The settings are held by reference and must outlive the dialog, whereas the field list is copied
// into m_fields. The controls are filled first, then the signals are connected, and the update
// methods run last because they use controls from several boxes.
CItemsDetailsImportSetupDlg::CItemsDetailsImportSetupDlg(DetailsImportSettings& settings,
                                                         const CDetailsFields& subjectFields, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_fields(subjectFields)
{
    setWindowTitle(QStringLiteral("Setup subject details text file import"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    // The file's layout.
    auto* fileBox = new QGroupBox(QStringLiteral("File"), this);
    auto* fileLayout = new QVBoxLayout(fileBox);
    auto* typeRow = new QHBoxLayout;
    m_fileType = Choices(fileBox, typeRow, "fileType", {"Fi&xed", "&Delimited"});
    typeRow->addStretch();
    fileLayout->addLayout(typeRow);
    auto* delimiterRow = new QHBoxLayout;
    delimiterRow->addSpacing(20);
    m_delimiterKind = Choices(fileBox, delimiterRow, "delimiterKind", {"by T&AB", "b&y:"});
    m_delimiter = new QLineEdit(fileBox);
    m_delimiter->setObjectName(QLatin1String(Delimiter));
    m_delimiter->setMaxLength(1);
    m_delimiter->setMaximumWidth(40);
    delimiterRow->addWidget(m_delimiter);
    delimiterRow->addStretch();
    fileLayout->addLayout(delimiterRow);
    m_skipFirstLine = CheckBox(fileBox, "I&gnore first line", SkipFirstLine, settings.SkipFirstLine);
    fileLayout->addWidget(m_skipFirstLine);
    left->addWidget(fileBox);

    // The field map.
    auto* mapLabel = new QLabel(QStringLiteral("Field &map"), this);
    left->addWidget(mapLabel);
    m_grid = new CGridCtrl(this, 3126);
    m_grid->setObjectName(QLatin1String(Grid));
    mapLabel->setBuddy(m_grid);
    // Sorting by a heading would mix the fixed rows with the fields.
    m_grid->m_headerSort = false;
    // Only the title row exists at first. The AddRow calls below must keep their order, fixed
    // rows, detail fields, label, because accept and LabelRow work out row numbers from it.
    m_grid->SetColumnCount(4);
    m_grid->SetFixedRowCount(1);
    m_grid->SetRowCount(1);
    SetGridTitles(*m_grid, QString::fromLatin1(kGridTitles).split(QLatin1Char('|')), ColumnPosition);
    for (const StandardRow& row : kStandardRows)
        AddRow(QString::fromUtf8(row.title), settings.*(row.column), true);
    for (int i = 0; i < subjectFields.GetCount(); ++i)
        AddRow(subjectFields.GetAt(i).Name, settings.GetImportFieldColumn(subjectFields.GetAt(i).Name), false);
    AddRow(QString::fromLatin1(kLabelRow), settings.FieldLabel, true);
    m_grid->SetFillColumn(ColumnPosition);
    m_grid->setMinimumSize(DialogUnitsToPixelsX(150), DialogUnitsToPixelsY(160));
    left->addWidget(m_grid, 1);

    // Existing subjects and their details.
    auto* existingBox = new QGroupBox(QStringLiteral("Existing subjects"), this);
    auto* existingLayout = new QVBoxLayout(existingBox);
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search wit&h:"), existingBox);
    m_searchWith = new CMenuList(existingBox);
    m_searchWith->setObjectName(QLatin1String(SearchWith));
    searchLabel->setBuddy(m_searchWith);
    m_searchWith->AddItem(CMenuList::IntValue(kSearchNone), QStringLiteral("[none] - don't search"));
    m_searchWith->AddItem(CMenuList::IntValue(kSearchKey), QStringLiteral("[key]"));
    // The list follows the order of the detail field rows in the grid, which lets accept go from a
    // list value to a grid row by adding an offset.
    for (int i = 0; i < subjectFields.GetCount(); ++i)
        m_searchWith->AddItem(CMenuList::IntValue(kSearchFirstField + i), subjectFields.GetAt(i).Name);
    int search = kSearchNone;
    // Tested before the field names, so the reserved name selects the key entry even if a detail
    // field has the same name.
    if (settings.ItemUniqueField == QString::fromUtf16(ReservedName::Key)) {
        search = kSearchKey;
    } else if (!settings.ItemUniqueField.isEmpty()) {
        for (int i = 0; i < subjectFields.GetCount(); ++i) {
            if (subjectFields.GetAt(i).Name.compare(settings.ItemUniqueField, Qt::CaseInsensitive) == 0) {
                // The first field with the name is taken. If none has it, the list falls back to
                // no search, and OK then clears the stored name.
                search = kSearchFirstField + i;
                break;
            }
        }
    }
    m_searchWith->SelectInt(search);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_searchWith, 1);
    existingLayout->addLayout(searchRow);
    m_different = Choices(existingBox, existingLayout, "different",
                          {"&Leave existing details", "&Replace all existing details",
                           "Only replace existing fields if &blank", "&Update existing fields"});
    right->addWidget(existingBox);

    // Images.
    auto* imagesBox = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(imagesBox);
    m_matchImages = CheckBox(imagesBox, "Match &with images as well", MatchImages, settings.ItemMatchImage);
    imagesLayout->addWidget(m_matchImages);
    m_matchBy = Choices(imagesBox, imagesLayout, "matchBy",
                        {"Match according to the &order in the file", "Match according to the (image-&id) field"});
    m_imageIdLabel = new QLabel(QStringLiteral("image-id is the image:"), imagesBox);
    m_imageIdLabel->setObjectName(QLatin1String(ImageIdLabel));
    imagesLayout->addWidget(m_imageIdLabel);
    auto* imageIdRow = new QHBoxLayout;
    imageIdRow->addSpacing(20);
    m_matchImage = Choices(imagesBox, imageIdRow, "matchImage",
                           {"&number", "&tag", "sequence-code", "filename (import image&s)"});
    imagesLayout->addLayout(imageIdRow);
    auto* settingsGrid = new QGridLayout;
    settingsGrid->addWidget(new QLabel(QStringLiteral("Set:"), imagesBox), 0, 0);
    // Three boxes to a row, below the "Set:" label on row 0: box 4 goes to row 2, column 1.
    for (int n = 0; n < kImageSettingCount; ++n) {
        QCheckBox* box = CheckBox(imagesBox, kImageSettings[n].text, "", settings.*(kImageSettings[n].flag));
        box->setObjectName(QStringLiteral("image%1").arg(n));
        settingsGrid->addWidget(box, 1 + n / 3, n % 3);
        m_imageSettings << box;
    }
    imagesLayout->addLayout(settingsGrid);
    right->addWidget(imagesBox);

    // Only the value 1 shows as checked; OK writes 1 or 0, so any other stored value becomes 0
    // when the box is left unchecked.
    m_importOrder = CheckBox(this, "Import ord&er (a blank field will delete order)", ImportOrder,
                             settings.ImportOrder == 1);
    right->addWidget(m_importOrder);
    // Not offered: the import does not read orders in the queue format.
    m_importOrderQueue = CheckBox(this, "Import order in queue format", ImportOrderQueue, false);
    m_importOrderQueue->hide();

    // Group names.
    auto* groupBox = new QGroupBox(QStringLiteral("Group names"), this);
    auto* groupLayout = new QVBoxLayout(groupBox);
    auto* groupRow = new QHBoxLayout;
    m_formGroup = Choices(groupBox, groupRow, "formGroup", {"O&ff", "from &1 field", "from &2 fields"});
    groupLayout->addLayout(groupRow);
    m_groupNamed = CheckBox(groupBox, "Folder name field (blank = home folder)", "groupNamed", settings.FormGroupNamed);
    m_groupRowNames = CheckBox(groupBox, "Row name", "groupRowNames", settings.FormGroupRowNames);
    groupLayout->addWidget(m_groupNamed);
    groupLayout->addWidget(m_groupRowNames);
    right->addWidget(groupBox);
    right->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CItemsDetailsImportSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    right->addWidget(buttons);

    Check(m_fileType, settings.FileType);
    Check(m_delimiterKind, settings.FieldDelimitedTab ? 0 : 1);
    // A null character means that no delimiter is set and shows as an empty box; accept makes the
    // same conversion in reverse.
    m_delimiter->setText(settings.FieldDelimiter.isNull() ? QString() : QString(settings.FieldDelimiter));
    Check(m_matchBy, settings.MatchBy);
    Check(m_matchImage, settings.MatchImage);
    Check(m_different, settings.Different);
    Check(m_formGroup, settings.FormGroup);

    // idClicked is not sent when code checks a button with setChecked, so the choices restored
    // above do not reach the update methods by themselves. Code that changes a choice later has to
    // call them as well.
    connect(m_fileType, &QButtonGroup::idClicked, this, &CItemsDetailsImportSetupDlg::UpdateFileType);
    connect(m_delimiterKind, &QButtonGroup::idClicked, this, &CItemsDetailsImportSetupDlg::UpdateFileType);
    connect(m_matchImages, &QCheckBox::toggled, this, &CItemsDetailsImportSetupDlg::UpdateMatching);
    connect(m_matchBy, &QButtonGroup::idClicked, this, &CItemsDetailsImportSetupDlg::UpdateMatching);
    ExcludeEachOther(m_importOrder, m_importOrderQueue);
    for (QCheckBox* box : {m_importOrder, m_importOrderQueue})
        connect(box, &QCheckBox::toggled, this, &CItemsDetailsImportSetupDlg::UpdateRows);
    connect(m_formGroup, &QButtonGroup::idClicked, this, &CItemsDetailsImportSetupDlg::UpdateRows);
    for (QCheckBox* box : m_imageSettings)
        connect(box, &QCheckBox::toggled, this, &CItemsDetailsImportSetupDlg::UpdateRows);
    connect(m_groupNamed, &QCheckBox::toggled, this, &CItemsDetailsImportSetupDlg::UpdateRows);
    connect(m_groupRowNames, &QCheckBox::toggled, this, &CItemsDetailsImportSetupDlg::UpdateRows);
    connect(m_searchWith, &CMenuList::picked, this, &CItemsDetailsImportSetupDlg::UpdateRows);

    // Brings the grid and the enabled states in line with the restored choices. UpdateRows needs
    // no call of its own, since UpdateMatching ends with it.
    UpdateFileType();
    UpdateMatching();
}

// Adds one row with its title and its three numbers; standard rows get the grey title cell. The
// grid text is the only copy of the numbers while the dialog is open, and RowColumn reads it back.
void CItemsDetailsImportSetupDlg::AddRow(const QString& title, const ImportColumn& column, bool standard)
{
    const int row = m_grid->InsertRow(title);
    m_grid->SetItemText(row, ColumnPosition, title);
    // Must not be edited, because accept uses this text as the name under which a detail field's
    // columns are stored.
    m_grid->SetItemReadOnly(row, ColumnPosition, true);
    if (standard)
        m_grid->SetItemBkColour(row, ColumnPosition, kFixedRowBackground);
    // Same order as ColumnFrom, ColumnTo and ColumnNo, so that c is the offset from ColumnFrom.
    const int values[3] = {column.From, column.To, column.No};
    for (int c = 0; c < 3; ++c) {
        // Zero is shown as a blank cell: From 5, To 12 and No 0 appear as "5", "12" and nothing.
        m_grid->SetItemText(row, ColumnFrom + c, values[c] ? QString::number(values[c]) : QString());
        GridItem format;
        format.row = row;
        format.column = ColumnFrom + c;
        // Marks only the format as filled in; the text was set separately just above.
        format.mask = GVIF_FORMAT;
        format.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        m_grid->SetItem(format);
    }
}

int CItemsDetailsImportSetupDlg::LabelRow() const
{
    // The label is added last, so its row depends on the number of detail fields: with three
    // fields on rows 21 to 23 it is row 24.
    return m_grid->GetRowCount() - 1;
}

ImportColumn CItemsDetailsImportSetupDlg::RowColumn(int row) const
{
    // The values go in as From, To and No, the order in which AddRow wrote them.
    return ImportColumn{ReadLeadingInteger(m_grid->GetItemText(row, ColumnFrom)),
                        ReadLeadingInteger(m_grid->GetItemText(row, ColumnTo)),
                        ReadLeadingInteger(m_grid->GetItemText(row, ColumnNo))};
}

// Fixed files are read by From and To, delimited ones by Field#; the other columns are
// hidden, not emptied.
void CItemsDetailsImportSetupDlg::UpdateFileType()
{
    // Id 1 is the second button, "Delimited".
    const bool delimited = m_fileType->checkedId() == 1;
    EnableAll(m_delimiterKind, delimited);
    // The character box needs both choices, a delimited file and a delimiter given by character.
    m_delimiter->setEnabled(delimited && m_delimiterKind->checkedId() == 1);
    // Never narrower than the column's title, which would be cut.
    const auto width = [this](int column) {
        // Measures the title in row 0 and takes the larger of that and the default width.
        return std::max(DialogUnitsToPixelsX(kNumberColumnUnits), m_grid->GetCellExtent(0, column).width());
    };
    // Redrawing is held back until all three widths are set, so the grid does not repaint in
    // between.
    m_grid->SetRedraw(false);
    m_grid->SetColumnWidth(ColumnFrom, delimited ? 0 : width(ColumnFrom));
    m_grid->SetColumnWidth(ColumnTo, delimited ? 0 : width(ColumnTo));
    m_grid->SetColumnWidth(ColumnNo, delimited ? width(ColumnNo) : 0);
    m_grid->SetRedraw(true, true);
}

// Only switches controls on and off. Disabled boxes keep their check marks, and accept stores them
// as they are.
void CItemsDetailsImportSetupDlg::UpdateMatching()
{
    const bool matching = m_matchImages->isChecked();
    EnableAll(m_matchBy, matching);
    for (QCheckBox* box : m_imageSettings)
        box->setEnabled(matching);
    // The kind of image id matters only when images are matched by the id field, the second button
    // of the group.
    const bool byField = matching && m_matchBy->checkedId() == 1;
    m_imageIdLabel->setEnabled(byField);
    EnableAll(m_matchImage, byField);
    // The image rows depend on the same choices, so they have to follow each change made here.
    UpdateRows();
}

// Shows or hides the fixed rows according to the current choices. It sets all of them on each
// call, so it does not matter which control has changed.
void CItemsDetailsImportSetupDlg::UpdateRows()
{
    const bool matching = m_matchImages->isChecked();
    const int formGroup = m_formGroup->checkedId();
    const auto shown = [&](const StandardRow& row) {
        switch (row.shown) {
        case Shown::Always: return true;
        case Shown::GroupOneField: return formGroup == 1;
        case Shown::GroupTwoFields: return formGroup == 2;
        case Shown::GroupNamed: return m_groupNamed->isChecked();
        case Shown::GroupRowName: return m_groupRowNames->isChecked();
        // The key row appears only while the search list is on the key. For a search by detail
        // field, accept takes the numbers from that field's own row.
        case Shown::Key: return m_searchWith->GetCurInt() == kSearchKey;
        case Shown::ImageId: return matching && m_matchBy->checkedId() == 1;
        // The index is read only for rows of this kind, so the -1 of the other rows never reaches
        // the list.
        case Shown::ImageSetting: return matching && m_imageSettings.at(row.imageSetting)->isChecked();
        case Shown::Order: return m_importOrder->isChecked();
        }
        // Each enumerator returns above; this covers a value outside them and shows the row.
        return true;
    };
    // Height 0 hides a row without touching its cells. Only the fixed rows are handled, so the
    // detail fields and the label stay visible.
    const int height = m_grid->GetDefCellHeight();
    m_grid->SetRedraw(false);
    for (int i = 0; i < kStandardCount; ++i)
        m_grid->SetRowHeight(1 + i, shown(kStandardRows[i]) ? height : 0);
    m_grid->SetRedraw(true, true);
}

void CItemsDetailsImportSetupDlg::accept()
{
    // The first writes to the caller's object; until here the dialog has only read it, so Cancel
    // leaves it as it was.
    DetailsImportSettings& s = m_settings;
    // A choice outside its range (none made) reads as the first.
    s.FileType = qMax(0, m_fileType->checkedId());
    s.FieldDelimitedTab = m_delimiterKind->checkedId() == 0;
    // at(0) needs at least one character, so an empty box is handled first and stored as a null
    // character.
    s.FieldDelimiter = m_delimiter->text().isEmpty() ? QChar() : m_delimiter->text().at(0);
    s.SkipFirstLine = m_skipFirstLine->isChecked();
    s.Different = qMax(0, m_different->checkedId());
    s.FormGroup = qMax(0, m_formGroup->checkedId());
    s.FormGroupNamed = m_groupNamed->isChecked();
    s.FormGroupRowNames = m_groupRowNames->isChecked();
    s.ItemMatchImage = m_matchImages->isChecked();
    s.MatchBy = qMax(0, m_matchBy->checkedId());
    s.MatchImage = qMax(0, m_matchImage->checkedId());
    for (int i = 0; i < kImageSettingCount; ++i)
        s.*(kImageSettings[i].flag) = m_imageSettings[i]->isChecked();
    s.ImportOrder = m_importOrder->isChecked() ? 1 : 0;

    // Hidden rows are stored too: a choice switched off keeps its columns for next time.
    for (int i = 0; i < kStandardCount; ++i)
        s.*(kStandardRows[i].column) = RowColumn(1 + i);
    // Detail fields are stored by the name in their first column, not by their position, so the
    // constructor finds them again by name when the list of fields has changed.
    for (int row = kFirstFieldRow; row <= LabelRow(); ++row)
        s.SetImportFieldColumn(m_grid->GetItemText(row, ColumnPosition), RowColumn(row));
    s.FieldLabel = RowColumn(LabelRow());

    // Comes after the rows are stored, because the key branch copies FieldKey, which the loop over
    // the fixed rows has just set.
    const int search = m_searchWith->GetCurInt();
    if (search == kSearchKey) {
        s.ItemUniqueField = QString::fromUtf16(ReservedName::Key);
        s.FieldItem = s.FieldKey;
    } else if (search >= kSearchFirstField && search - kSearchFirstField < m_fields.GetCount()) {
        s.ItemUniqueField = m_searchWith->GetCurText();
        // List value 4 is field 2 and gives row 21 + 4 - 2 = 23, the third detail field's row.
        s.FieldItem = RowColumn(kFirstFieldRow + search - kSearchFirstField);
    } else {
        // Without a search both the name and the columns are reset, so that nothing of an earlier
        // choice is left behind.
        s.ItemUniqueField.clear();
        s.FieldItem = ImportColumn();
    }
    QDialog::accept();
}
