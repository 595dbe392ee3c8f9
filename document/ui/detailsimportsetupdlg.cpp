#include "document/ui/detailsimportsetupdlg.h"

#include "document/details/detailsbulksettings.h"
#include "document/details/detailsnames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

const char* const CItemsDetailsImportSetupDlg::FileTypeFixed = "fileType0";
const char* const CItemsDetailsImportSetupDlg::FileTypeDelimited = "fileType1";
const char* const CItemsDetailsImportSetupDlg::ByTab = "delimiterKind0";
const char* const CItemsDetailsImportSetupDlg::ByCharacter = "delimiterKind1";
const char* const CItemsDetailsImportSetupDlg::Delimiter = "delimiter";
const char* const CItemsDetailsImportSetupDlg::SkipFirstLine = "skipFirstLine";
const char* const CItemsDetailsImportSetupDlg::Grid = "grid";
const char* const CItemsDetailsImportSetupDlg::SearchWith = "searchWith";
const char* const CItemsDetailsImportSetupDlg::ImportOrder = "importOrder";
const char* const CItemsDetailsImportSetupDlg::MatchImages = "matchImages";

namespace {

using Member = ImportColumn DetailsImportSettings::*;

struct StandardRow {
    const char* title;
    Member column;
};

const StandardRow kStandardRows[] = {
    {"Key", &DetailsImportSettings::FieldKey},
    {"Image-id (number/tag/filename)", &DetailsImportSettings::FieldImage},
    {"Folder", &DetailsImportSettings::FieldFolder},
    {"Folder (extra)", &DetailsImportSettings::FieldFolder2},
    {"Family", &DetailsImportSettings::FieldFamily},
    {"Label", &DetailsImportSettings::FieldLabel},
    {"Image-pose", &DetailsImportSettings::FieldPose},
    {"Image-primary", &DetailsImportSettings::FieldPrimary},
    {"Image-cropping", &DetailsImportSettings::FieldCropping},
    {"Image-corrections", &DetailsImportSettings::FieldCorrections},
    {"Image-mask", &DetailsImportSettings::FieldMask},
    {"Image-background", &DetailsImportSettings::FieldBackground},
    {"Image-chromakey", &DetailsImportSettings::FieldChromakey},
    {"Image-chromakey-protect", &DetailsImportSettings::FieldChromaProtect},
    {"Order", &DetailsImportSettings::FieldOrder},
    {"Retouch-flag", &DetailsImportSettings::FieldRetouch},
    {"Group - name row & position", &DetailsImportSettings::FieldGroupRowAndPosition},
    {"Group - name row", &DetailsImportSettings::FieldGroupRow},
    {"Group - name position in row", &DetailsImportSettings::FieldGroupRowPosition},
    {"Group folder name", &DetailsImportSettings::FieldGroupNamed},
    {"Group row name", &DetailsImportSettings::FieldGroupRowName},
};
constexpr int kStandardCount = int(sizeof(kStandardRows) / sizeof(kStandardRows[0]));

using Flag = bool DetailsImportSettings::*;
struct ImageSetting {
    const char* text;
    Flag flag;
};
const ImageSetting kImageSettings[] = {
    {"&pose", &DetailsImportSettings::ImportPose},
    {"primary", &DetailsImportSettings::ImportPrimary},
    {"&cropping", &DetailsImportSettings::ImportCropping},
    {"corrections", &DetailsImportSettings::ImportCorrections},
    {"mask", &DetailsImportSettings::ImportMask},
    {"bac&kground", &DetailsImportSettings::ImportBackground},
    {"chromakey", &DetailsImportSettings::ImportChromakey},
    {"protect", &DetailsImportSettings::ImportChromaProtect},
    {"retouch", &DetailsImportSettings::ImportRetouch},
};

const QString kKeySearch = QString::fromUtf16(ReservedName::Key);

QButtonGroup* Choices(QWidget* owner, QBoxLayout* layout, const char* name, std::initializer_list<const char*> texts)
{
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
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

QCheckBox* CheckBox(QWidget* parent, const char* text, const char* name, bool checked)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

} // namespace

QStringList CItemsDetailsImportSetupDlg::StandardRows()
{
    QStringList rows;
    for (const StandardRow& row : kStandardRows)
        rows << QString::fromUtf8(row.title);
    return rows;
}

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

    // Where the values sit.
    m_grid = new QTableWidget(kStandardCount + subjectFields.GetCount(), 3, this);
    m_grid->setObjectName(QLatin1String(Grid));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("No")});
    QStringList titles = StandardRows();
    for (int i = 0; i < subjectFields.GetCount(); ++i)
        titles << subjectFields.GetAt(i).Name;
    m_grid->setVerticalHeaderLabels(titles);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    const int numberWidth = m_grid->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16;
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnWidth(c, numberWidth);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setMinimumHeight(320);
    for (int row = 0; row < kStandardCount; ++row)
        SetRow(row, settings.*(kStandardRows[row].column));
    for (int i = 0; i < subjectFields.GetCount(); ++i)
        SetRow(kStandardCount + i, settings.GetImportFieldColumn(subjectFields.GetAt(i).Name));
    // Wide enough for the longest row title and the three numbers.
    m_grid->verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
    m_grid->setMinimumWidth(m_grid->verticalHeader()->sizeHint().width() + 3 * numberWidth +
                            m_grid->verticalScrollBar()->sizeHint().width() + 2 * m_grid->frameWidth() + 4);
    left->addWidget(m_grid, 1);

    // Existing subjects and their details.
    auto* existingBox = new QGroupBox(QStringLiteral("Existing subjects"), this);
    auto* existingLayout = new QVBoxLayout(existingBox);
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search wit&h:"), existingBox);
    m_searchWith = new QComboBox(existingBox);
    m_searchWith->setObjectName(QLatin1String(SearchWith));
    searchLabel->setBuddy(m_searchWith);
    m_searchWith->addItem(QStringLiteral("[none]"), QString());
    m_searchWith->addItem(QStringLiteral("[key]"), kKeySearch);
    for (int i = 0; i < subjectFields.GetCount(); ++i)
        m_searchWith->addItem(subjectFields.GetAt(i).Name, subjectFields.GetAt(i).Name);
    int search = 0;
    for (int i = 1; i < m_searchWith->count(); ++i)
        if (m_searchWith->itemData(i).toString().compare(settings.ItemUniqueField, Qt::CaseInsensitive) == 0)
            search = i;
    m_searchWith->setCurrentIndex(search);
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
    auto* imageIdRow = new QHBoxLayout;
    imageIdRow->addSpacing(20);
    m_matchImage = Choices(imagesBox, imageIdRow, "matchImage",
                           {"&number", "&tag", "sequence-code", "filename (import image&s)"});
    imagesLayout->addLayout(imageIdRow);
    auto* settingsGrid = new QGridLayout;
    int n = 0;
    for (const ImageSetting& setting : kImageSettings) {
        QCheckBox* box = CheckBox(imagesBox, setting.text, "", settings.*(setting.flag));
        box->setObjectName(QStringLiteral("image%1").arg(n));
        settingsGrid->addWidget(box, n / 3, n % 3);
        m_imageSettings << box;
        ++n;
    }
    imagesLayout->addLayout(settingsGrid);
    right->addWidget(imagesBox);

    m_importOrder = CheckBox(this, "Import ord&er (a blank field will delete order)", ImportOrder,
                             settings.ImportOrder == 1);
    right->addWidget(m_importOrder);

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
    m_delimiter->setText(settings.FieldDelimiter.isNull() ? QString() : QString(settings.FieldDelimiter));
    Check(m_matchBy, settings.MatchBy);
    Check(m_matchImage, settings.MatchImage);
    Check(m_different, settings.Different);
    Check(m_formGroup, settings.FormGroup);

    for (QButtonGroup* group : {m_fileType, m_delimiterKind, m_matchBy, m_formGroup})
        connect(group, &QButtonGroup::idClicked, this, &CItemsDetailsImportSetupDlg::UpdateStates);
    connect(m_matchImages, &QCheckBox::toggled, this, &CItemsDetailsImportSetupDlg::UpdateStates);
    UpdateStates();
}

ImportColumn CItemsDetailsImportSetupDlg::RowColumn(int row) const
{
    const auto number = [this, row](int column) {
        const QTableWidgetItem* item = m_grid->item(row, column);
        return item ? item->text().trimmed().toInt() : 0;
    };
    return ImportColumn{number(0), number(1), number(2)};
}

void CItemsDetailsImportSetupDlg::SetRow(int row, const ImportColumn& column)
{
    const int values[3] = {column.From, column.To, column.No};
    for (int c = 0; c < 3; ++c) {
        auto* item = new QTableWidgetItem(values[c] ? QString::number(values[c]) : QString());
        item->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(row, c, item);
    }
}

// Only the controls that mean something in the current choices are enabled.
void CItemsDetailsImportSetupDlg::UpdateStates()
{
    const bool delimited = m_fileType->checkedId() == 1;
    for (QAbstractButton* button : m_delimiterKind->buttons())
        button->setEnabled(delimited);
    m_delimiter->setEnabled(delimited && m_delimiterKind->checkedId() == 1);
    const bool matching = m_matchImages->isChecked();
    for (QAbstractButton* button : m_matchBy->buttons())
        button->setEnabled(matching);
    for (QAbstractButton* button : m_matchImage->buttons())
        button->setEnabled(matching && m_matchBy->checkedId() == 1);
    for (QCheckBox* box : m_imageSettings)
        box->setEnabled(matching);
    const bool groups = m_formGroup->checkedId() > 0;
    m_groupNamed->setEnabled(groups);
    m_groupRowNames->setEnabled(groups);
}

void CItemsDetailsImportSetupDlg::accept()
{
    DetailsImportSettings& s = m_settings;
    s.FileType = qMax(0, m_fileType->checkedId());
    s.FieldDelimitedTab = m_delimiterKind->checkedId() == 0;
    if (!m_delimiter->text().isEmpty())
        s.FieldDelimiter = m_delimiter->text().at(0);
    s.SkipFirstLine = m_skipFirstLine->isChecked();
    for (int row = 0; row < kStandardCount; ++row)
        s.*(kStandardRows[row].column) = RowColumn(row);
    for (int i = 0; i < m_fields.GetCount(); ++i)
        s.SetImportFieldColumn(m_fields.GetAt(i).Name, RowColumn(kStandardCount + i));
    s.ItemMatchImage = m_matchImages->isChecked();
    s.MatchBy = qMax(0, m_matchBy->checkedId());
    s.MatchImage = qMax(0, m_matchImage->checkedId());
    s.Different = qMax(0, m_different->checkedId());
    for (int i = 0; i < m_imageSettings.size(); ++i)
        s.*(kImageSettings[i].flag) = m_imageSettings[i]->isChecked();
    s.ImportOrder = m_importOrder->isChecked() ? 1 : 0;
    s.FormGroup = qMax(0, m_formGroup->checkedId());
    s.FormGroupNamed = m_groupNamed->isChecked();
    s.FormGroupRowNames = m_groupRowNames->isChecked();

    // The search column is the column of the value searched: the key's, a field's, or none.
    s.ItemUniqueField = m_searchWith->currentData().toString();
    if (s.ItemUniqueField.isEmpty())
        s.FieldItem = ImportColumn();
    else if (s.ItemUniqueField == kKeySearch)
        s.FieldItem = s.FieldKey;
    else
        s.FieldItem = s.GetImportFieldColumn(s.ItemUniqueField);
    QDialog::accept();
}
