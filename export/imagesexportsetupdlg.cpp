/*
 * Shows the image export settings in one dialog and writes them back when it is accepted. The
 * constructor builds the controls, fills them from GetImageExportSettings() and only then connects
 * the signals. The three owner kinds share one set of naming controls: TakeKindValues() and
 * ShowKindValues() move their contents to and from m_kinds, with m_currentTab telling whose values
 * are on show. The other choices stay in their controls, or in m_colour, until accept() copies
 * them into the settings.
 */
#include "export/imagesexportsetupdlg.h"

#include "controls/flattab.h"
#include "controls/numberbox.h"
#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "controls/menulist.h"
#include "document/ui/detailskindparts.h"
#include "document/ui/lutsdlg.h"
#include "controls/okcancel.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Letters typed into it become lower case.
class LowerCaseEdit : public QLineEdit {
public:
    // textEdited comes from the user's typing only, not from setText(), so the handler does not
    // call itself, and a stored text put in by code keeps its capitals until it is edited.
    explicit LowerCaseEdit(QWidget* parent) : QLineEdit(parent)
    {
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            const QString lower = text.toLower();
            if (lower != text) {
                // setText() moves the cursor to the end; without putting it back, a capital typed
                // in the middle of a word would throw the user out of place.
                const int cursor = cursorPosition();
                setText(lower);
                setCursorPosition(cursor);
            }
        });
    }
};

// The validator still lets an empty box through while typing, so accept() reads and checks the
// numbers again. The edit owns its validator.
QLineEdit* DigitsEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QIntValidator(0, 999999, edit));
    return edit;
}

// Ids count from 0 in the order of the texts, and the rest of the dialog relies on them: with
// {"&24-bit", "&8-bit"} a checked id of 1 means 8 bits. Reordering texts therefore changes what is
// stored. The group also keeps sets apart that share a parent, as depth and size do; otherwise all
// their buttons would exclude each other.
QButtonGroup* Radios(QWidget* parent, QBoxLayout* layout, std::initializer_list<const char*> texts)
{
    auto* group = new QButtonGroup(parent);
    int id = 0;
    for (const char* text : texts) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    return group;
}

// The label goes to the buddy's parent, so the buddy must have been created with its parent
// already. The buddy makes the "&" letter in the text move the focus to the control.
QLabel* LabelFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

// Red sits in the lowest byte, then green, then blue: 0x00FF8000 has red 0x00, green 0x80 and blue
// 0xFF and shows as #0080ff.
void ShowColour(QPushButton* button, DWORD colour)
{
    const QColor c(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

} // namespace

CImagesExportSetupDlg::CImagesExportSetupDlg(CTheDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Images Export Setup"));
    const CImageExportSettings& settings = GetImageExportSettings();
    auto* layout = new QVBoxLayout(this);

    auto* home = new QGroupBox(QStringLiteral("Home folder names"), this);
    auto* homeRow = new QHBoxLayout(home);
    m_homeFolder = Radios(home, homeRow, {"Don't us&e", "Use to &make directories", "P&refix filename", "Postf&ix filename"});
    layout->addWidget(home);

    auto* extensionRow = new QHBoxLayout;
    m_extension = new LowerCaseEdit(this);
    extensionRow->addWidget(LabelFor(QStringLiteral("Filename extention:"), m_extension));
    extensionRow->addWidget(m_extension);
    extensionRow->addStretch(1);
    layout->addLayout(extensionRow);

    m_tabs = new CMyTabCtrl(this);
    // A tab's position also indexes m_kinds, settings.Kinds and kImageExportKinds, so the order of
    // the pages must follow those arrays.
    for (const char* kind : {"Subjects", "Families", "Folders"}) {
        auto* page = new QWidget(m_tabs);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(6, 6, 6, 6);
        m_tabs->addTab(page, QString::fromLatin1(kind));
    }
    layout->addWidget(m_tabs);
    // The kinds share one set of naming controls, moved to the page shown.
    m_namingControls = new QWidget(m_tabs->widget(0));
    m_tabs->widget(0)->layout()->addWidget(m_namingControls);
    auto* naming = new QGridLayout(m_namingControls);
    naming->setContentsMargins(0, 0, 0, 0);
    auto* namingRadios = new QHBoxLayout;
    m_naming = Radios(m_namingControls, namingRadios, {"origi&nal", "field", "text"});
    naming->addLayout(namingRadios, 0, 0, 1, 4);
    m_prefix = new LowerCaseEdit(m_namingControls);
    m_postfix = new LowerCaseEdit(m_namingControls);
    m_field = new CMenuList(m_namingControls);
    m_text = new QLineEdit(m_namingControls);
    naming->addWidget(LabelFor(QStringLiteral("&Prefix:"), m_prefix), 1, 0);
    naming->addWidget(m_prefix, 1, 1);
    naming->addWidget(LabelFor(QStringLiteral("P&ostfix:"), m_postfix), 1, 2);
    naming->addWidget(m_postfix, 1, 3);
    naming->addWidget(LabelFor(QStringLiteral("&Field:"), m_field), 2, 0);
    naming->addWidget(m_field, 2, 1, 1, 3);
    naming->addWidget(LabelFor(QStringLiteral("&Text:"), m_text), 3, 0);
    naming->addWidget(m_text, 3, 1, 1, 3);

    auto* format = new QGridLayout;
    m_type = new QComboBox(this);
    format->addWidget(LabelFor(QStringLiteral("T&ype:"), m_type), 0, 0);
    // The format's type number travels as item data; loading and storing go by it and not by the
    // row, so the formats may be listed in any order.
    for (int i = 0; i < kImageExportFormatCount; ++i)
        m_type->addItem(QString::fromUtf8(GetImageExportFormat(i).name), GetImageExportFormat(i).type);
    format->addWidget(m_type, 0, 1);
    auto* depthRow = new QHBoxLayout;
    m_colourDepth = Radios(this, depthRow, {"&24-bit", "&8-bit"});
    format->addLayout(depthRow, 0, 2);
    auto* sizeRow = new QHBoxLayout;
    m_size = Radios(this, sizeRow, {"&Same size", "To width x height of:"});
    m_width = DigitsEdit(this);
    m_height = DigitsEdit(this);
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(new QLabel(QStringLiteral("x"), this));
    sizeRow->addWidget(m_height);
    format->addLayout(sizeRow, 1, 0, 1, 3);
    auto* dpiRow = new QHBoxLayout;
    m_dpi = DigitsEdit(this);
    dpiRow->addWidget(LabelFor(QStringLiteral("&DPI:"), m_dpi));
    dpiRow->addWidget(m_dpi);
    m_transparency = new QCheckBox(QStringLiteral("Color transparency"), this);
    m_colourButton = new QPushButton(this);
    m_colourButton->setFixedWidth(40);
    dpiRow->addWidget(m_transparency);
    dpiRow->addWidget(m_colourButton);
    dpiRow->addStretch(1);
    format->addLayout(dpiRow, 2, 0, 1, 3);
    layout->addLayout(format);

    auto* lutBox = new QGroupBox(QStringLiteral("Apply &LUT"), this);
    auto* lutRow = new QHBoxLayout(lutBox);
    m_lut = new QComboBox(lutBox);
    m_lutButton = new QToolButton(lutBox);
    m_lutButton->setText(QStringLiteral("..."));
    lutRow->addWidget(m_lut, 1);
    lutRow->addWidget(m_lutButton);
    layout->addWidget(lutBox);

    auto* sharpenRow = new QHBoxLayout;
    m_sharpen = new QCheckBox(QStringLiteral("S&harpen"), this);
    m_kernel = new CMenuList(this);
    for (int kernel : {3, 5, 7})
        m_kernel->AddItem(CMenuList::IntValue(kernel), QString::number(kernel));
    m_strength = DigitsEdit(this);
    sharpenRow->addWidget(m_sharpen);
    sharpenRow->addWidget(LabelFor(QStringLiteral("&Kernel"), m_kernel));
    sharpenRow->addWidget(m_kernel);
    sharpenRow->addWidget(LabelFor(QStringLiteral("Stren&gth"), m_strength));
    sharpenRow->addWidget(m_strength);
    sharpenRow->addStretch(1);
    layout->addLayout(sharpenRow);

    auto* buttons = MakeOkCancel(this);
    layout->addWidget(buttons);

    // The values.
    m_homeFolder->button(settings.Folder)->setChecked(true);
    // Turns the stored naming constants into radio ids: text is 2, field is 1, and anything else
    // shows as 0, the original name. accept() does the reverse.
    for (size_t i = 0; i < m_kinds.size(); ++i) {
        const CImageExportSettings::PerKind& stored = settings.Kinds[i];
        KindValues& values = m_kinds[i];
        values.field = stored.Field;
        values.naming = stored.OriginalFilename == NamingText ? 2 : stored.OriginalFilename == NamingField ? 1 : 0;
        values.prefix = stored.FilenamePre;
        values.postfix = stored.FilenamePost;
        values.text = stored.FilenameText;
    }
    m_extension->setText(settings.FilenameExt);
    const int typeIndex = m_type->findData(settings.Type);
    // findData() gives -1 for a stored type that no format has; the first format is selected then.
    m_type->setCurrentIndex(typeIndex < 0 ? 0 : typeIndex);
    // Only a stored 24 selects the first button; every other depth shows as 8-bit.
    m_colourDepth->button(settings.Bits == 24 ? 0 : 1)->setChecked(true);
    m_size->button(settings.SameSize ? 0 : 1)->setChecked(true);
    m_width->setText(QString::number(settings.SizeX));
    m_height->setText(QString::number(settings.SizeY));
    m_dpi->setText(QString::number(settings.DPI));
    m_sharpen->setChecked(settings.Sharpen.On);
    // A kernel the list does not offer leaves the first.
    m_kernel->SelectInt(3);
    m_kernel->SelectInt(int(settings.Sharpen.Kernel));
    m_strength->setText(QString::number(settings.Sharpen.Strength));
    m_transparency->setChecked(settings.TransparencyUse);
    // The button merely displays the colour, so the value itself is held in m_colour until
    // accept().
    m_colour = settings.TransparencyColor;
    ShowColour(m_colourButton, m_colour);
    FillLutList(settings.LUT);
    // The order matters: the fields must be listed before ShowKindValues() can select one, and
    // UpdateNameControls() goes by the radio button which that call checks.
    FillFieldList(CurrentKind());
    ShowKindValues();
    UpdateNameControls();
    UpdateEnabled();

    // The old page's texts must be taken while m_currentTab still names the old kind. Going from
    // tab 0 to tab 2 saves into m_kinds[0], then refills the controls from m_kinds[2]; with the
    // index changed first, the subjects' naming would overwrite that of the folders.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        TakeKindValues();
        m_currentTab = tab;
        m_tabs->widget(tab)->layout()->addWidget(m_namingControls);
        // Moving the controls into another page's layout gives them a new parent, which hides a
        // widget until it is shown again.
        m_namingControls->show();
        FillFieldList(CurrentKind());
        ShowKindValues();
        UpdateNameControls();
    });
    // idClicked is sent for clicks only, so the setChecked() in ShowKindValues() does not come
    // back here while the controls are half filled.
    connect(m_naming, &QButtonGroup::idClicked, this, [this] {
        TakeKindValues();
        UpdateNameControls();
    });
    connect(m_size, &QButtonGroup::idClicked, this, &CImagesExportSetupDlg::UpdateEnabled);
    connect(m_sharpen, &QCheckBox::clicked, this, &CImagesExportSetupDlg::UpdateEnabled);
    connect(m_transparency, &QCheckBox::clicked, this, &CImagesExportSetupDlg::UpdateEnabled);
    connect(m_colourButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(
            QColor(int(m_colour & 0xFF), int((m_colour >> 8) & 0xFF), int((m_colour >> 16) & 0xFF)), this);
        // A cancelled colour dialog returns an invalid colour, and the old one stays.
        if (chosen.isValid()) {
            // Packs in the byte order ShowColour() unpacks: red 255, green 128, blue 0 becomes
            // 0x000080FF.
            m_colour = DWORD(chosen.red()) | DWORD(chosen.green()) << 8 | DWORD(chosen.blue()) << 16;
            ShowColour(m_colourButton, m_colour);
        }
    });
    // The current choice is handed over as the selected id. After OK the box is filled afresh from
    // the settings' list, with the entry chosen there selected.
    connect(m_lutButton, &QToolButton::clicked, this, [this] {
        CImageExportSettings& settings = GetImageExportSettings();
        CLUTsDlg dialog(settings.LUTs, true, CObjectID(m_lut->currentData().toString()), this);
        if (dialog.exec() == QDialog::Accepted)
            FillLutList(dialog.GetSelectedId().toQString());
    });
}

int CImagesExportSetupDlg::CurrentKind() const
{
    return kImageExportKinds[size_t(m_currentTab)];
}

// The values are upper-case names while the shown texts keep the field's own spelling, so a field
// "Grade" is stored as "GRADE" and is found again whatever the case of the stored name. The empty
// value of "[name]" stands for no field. The list depends on the open document as well as on the
// kind.
void CImagesExportSetupDlg::FillFieldList(int kind)
{
    m_field->RemoveAllItems();
    m_field->AddItem(VariantFromQString(QString()), QStringLiteral("[name]"), true);
    const CDetailsFields fields = DetailFieldsOfKind(m_document, kind);
    for (int i = 0; i < fields.GetCount(); ++i)
        m_field->AddItem(VariantFromQString(fields.GetAt(i).Name.toUpper()), fields.GetAt(i).Name);
}

// Row 0 is "[none]" with an empty id, so entry i of the LUT list sits in row i + 1: a match at
// entry 2 selects row 3. An empty id, or one no longer in the list, falls back to "[none]".
void CImagesExportSetupDlg::FillLutList(const QString& id)
{
    m_lut->clear();
    m_lut->addItem(QStringLiteral("[none]"), QString());
    const CLUTList& luts = GetImageExportSettings().LUTs;
    int selected = 0;
    for (int i = 0; i < luts.GetCount(); ++i) {
        const CLUTEntry entry = luts.GetAt(i);
        m_lut->addItem(AsQString(entry.Description), entry.ID.toQString());
        if (!id.isEmpty() && entry.ID.toQString() == id)
            selected = i + 1;
    }
    m_lut->setCurrentIndex(selected);
}

void CImagesExportSetupDlg::TakeKindValues()
{
    KindValues& values = m_kinds[size_t(m_currentTab)];
    // checkedId() is -1 when no button is checked; it counts as 0, since ShowKindValues() looks
    // the button up by this id.
    values.naming = std::max(0, m_naming->checkedId());
    values.prefix = m_prefix->text();
    values.postfix = m_postfix->text();
    values.text = m_text->text();
    values.field = VariantToQString(m_field->GetCurValue());
}

// Expects the field list to be filled for the current kind already; a field of another kind could
// not be selected.
void CImagesExportSetupDlg::ShowKindValues()
{
    const KindValues& values = m_kinds[size_t(m_currentTab)];
    m_naming->button(values.naming)->setChecked(true);
    m_prefix->setText(values.prefix);
    m_postfix->setText(values.postfix);
    m_text->setText(values.text);
    // A stored name no field of the kind has shows (and is stored back as) "[name]".
    m_field->SelectValue(VariantFromQString(QString()));
    m_field->SelectValue(VariantFromQString(values.field.toUpper()));
}

// Prefix, postfix and field belong to naming by field, the text to naming by text; with the
// original name all four are disabled. A disabled control keeps its content, which is still
// stored.
void CImagesExportSetupDlg::UpdateNameControls()
{
    const int naming = m_naming->checkedId();
    m_prefix->setEnabled(naming == 1);
    m_postfix->setEnabled(naming == 1);
    m_field->setEnabled(naming == 1);
    m_text->setEnabled(naming == 2);
}

// Only enables or disables. Width, height and strength are read and checked by accept() even while
// their boxes are disabled.
void CImagesExportSetupDlg::UpdateEnabled()
{
    const bool sized = m_size->checkedId() == 1;
    m_width->setEnabled(sized);
    m_height->setEnabled(sized);
    m_kernel->setEnabled(m_sharpen->isChecked());
    m_strength->setEnabled(m_sharpen->isChecked());
    m_colourButton->setEnabled(m_transparency->isChecked());
}

void CImagesExportSetupDlg::accept()
{
    // Edits on the visible page live only in the controls until a tab change or a naming click, so
    // they are fetched before m_kinds is copied.
    TakeKindValues();
    CImageExportSettings& settings = GetImageExportSettings();
    settings.Folder = std::max(0, m_homeFolder->checkedId());
    for (size_t i = 0; i < m_kinds.size(); ++i) {
        const KindValues& values = m_kinds[i];
        CImageExportSettings::PerKind& stored = settings.Kinds[i];
        stored.Field = values.field;
        stored.OriginalFilename = values.naming == 2 ? NamingText : values.naming == 1 ? NamingField : NamingOriginal;
        stored.FilenamePre = values.prefix;
        stored.FilenamePost = values.postfix;
        stored.FilenameText = values.text;
    }
    settings.FilenameExt = m_extension->text();
    settings.Type = m_type->currentData().toInt();
    settings.Bits = m_colourDepth->checkedId() == 1 ? 8 : 24;
    settings.SameSize = m_size->checkedId() == 0;
    settings.LUT = m_lut->currentData().toString();
    settings.Sharpen.On = m_sharpen->isChecked();
    settings.Sharpen.Kernel = WORD(m_kernel->GetCurInt());
    settings.TransparencyUse = m_transparency->isChecked();
    settings.TransparencyColor = m_colour;
    // Numbers that do not read keep the dialog open; what was stored above stays stored.
    int width = 0;
    int height = 0;
    int dpi = 0;
    int strength = 0;
    // The checks stop at the first box that fails, which leaves the dialog open. Zero is accepted
    // in all four.
    if (!ReadWholeNumberBox(m_width, width, QStringLiteral("Width"), 0, 999999)
        || !ReadWholeNumberBox(m_height, height, QStringLiteral("Height"), 0, 999999)
        || !ReadWholeNumberBox(m_dpi, dpi, QString(), 0, 999999)
        // Kept in 16 bits: a larger strength is refused, not cut.
        || !ReadWholeNumberBox(m_strength, strength, QString(), 0, 65535))
        return;
    // Reached only when all four numbers were read, so size, resolution and strength change
    // together or not at all.
    settings.SizeX = width;
    settings.SizeY = height;
    settings.DPI = dpi;
    settings.Sharpen.Strength = WORD(strength);
    QDialog::accept();
}
