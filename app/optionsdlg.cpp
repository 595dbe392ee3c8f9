/*
 * Edits the program's options on a sheet of tabbed pages. The sheet holds copies of the options
 * and the portal settings; the pages show their values when built and write them to the copies in
 * Store. TakeValues stores the pages in tab order and hands the copies to the live settings only
 * if no page refused, then PutIntoEffect tells the rest of the program. Two pages work outside the
 * copies: the buttons of the WKZ Default page act at once, and the search path lists are written
 * straight from their page's Store.
 */
#include "app/optionsdlg.h"

#include "controls/namedcontrol.h"
#include "controls/numberbox.h"
#include "designer/designs.h"
#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/details/defaultdetailssetup.h"
#include "document/orders/packages.h"
#include "document/resources/aspectratios.h"
#include "document/ui/propertysheet.h"
#include "document/ui/textlisteditor.h"
#include "foundation/myexception.h"
#include "foundation/pathsettings.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kTitle = QStringLiteral("Options"); // 1394
const QString kRestart = QStringLiteral("You must restart the application for this to take effect."); // 1283
const QString kEditorTitle = QStringLiteral("Image Editing Application");                           // 849
const QString kPathsHint = QStringLiteral("Use @+ to substitute job name, @<field> for a file field"); // 1398

// Opened read-only, without the job's colour spaces: only a list is taken from it.
constexpr int kOpenToRead = 2 | 4;

} // namespace

// General

COptionsGeneralPpg::COptionsGeneralPpg(COptionsDlg& sheet) : COptionsPage(sheet)
{
    auto* page = new QVBoxLayout(this);
    m_imperial = Named(new QRadioButton(tr("&Imperial (inch)")), IdImperial);
    m_metric = Named(new QRadioButton(tr("&Metric (mm)")), IdMetric);
    AddChoiceGroup(page, tr("Units"), {m_imperial, m_metric});

    QVBoxLayout* view = AddPageGroup(page, tr("View size"));
    auto* sizes = new QGridLayout;
    m_width = Named(new QLineEdit, IdWidth);
    m_height = Named(new QLineEdit, IdHeight);
    auto* widthLabel = new QLabel(tr("&width"));
    auto* heightLabel = new QLabel(tr("&height"));
    widthLabel->setBuddy(m_width);
    heightLabel->setBuddy(m_height);
    sizes->addWidget(widthLabel, 0, 0);
    sizes->addWidget(m_width, 0, 1);
    sizes->addWidget(heightLabel, 1, 0);
    sizes->addWidget(m_height, 1, 1);
    view->addLayout(sizes);

    QVBoxLayout* editor = AddPageGroup(page, tr("Image &editing application (EXE filename)"));
    auto* editorRow = new QHBoxLayout;
    m_editor = Named(new QLineEdit, IdEditor);
    auto* browse = Named(new QPushButton(QStringLiteral("...")), IdBrowse);
    editorRow->addWidget(m_editor, 1);
    editorRow->addWidget(browse);
    editor->addLayout(editorRow);

    m_resize = Named(new QRadioButton(tr("&Resize (faster)")), IdResize);
    m_resample = Named(new QRadioButton(tr("Re&sample (better quality)")), IdResample);
    AddChoiceGroup(page, tr("Thumbnails"), {m_resize, m_resample});
    page->addStretch(1);

    const COptions& copy = sheet.Copy();
    // Holds the unit the size boxes are written in, not the unit chosen. After a click the two
    // differ until OnUnitClicked has converted the boxes, so code that reads the boxes goes by
    // this member and not by the radio buttons.
    m_shownMetric = copy.UseMetricUnits;
    (m_shownMetric ? m_metric : m_imperial)->setChecked(true);
    ShowSizes(m_shownMetric, copy.ViewSizeWidth, copy.ViewSizeHeight);
    m_editor->setText(copy.EditImageEXE);
    (sheet.Options().ResizeDraftOnly ? m_resize : m_resample)->setChecked(true);

    connect(m_imperial, &QRadioButton::clicked, this, [this] { OnUnitClicked(); });
    connect(m_metric, &QRadioButton::clicked, this, [this] { OnUnitClicked(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

// Takes inches whichever unit is shown, since the options keep sizes in inches only. Metric shows
// whole millimetres: 8.5 inches are 215.9 mm and show as 216.
void COptionsGeneralPpg::ShowSizes(bool metric, float width, float height)
{
    const auto show = [metric](QLineEdit* edit, float inches) {
        if (metric)
            ShowNumberBox(edit, double(std::lround(inches * 25.4)), 0);
        else
            ShowNumberBox(edit, inches, 1);
    };
    show(m_width, width);
    show(m_height, height);
}

bool COptionsGeneralPpg::ReadSize(const QLineEdit* edit, bool metric, float& inches)
{
    double value = 0;
    if (!PeekNumberBox(edit, value))
        return false;
    inches = metric ? float(std::trunc(value / 25.4 * 100 + 0.5) / 100) : float(value);
    return true;
}

void COptionsGeneralPpg::OnUnitClicked()
{
    const bool metric = m_metric->isChecked();
    // A click on the button already chosen arrives here too. Converting then would only replace
    // the typed text by a rounded one.
    if (metric == m_shownMetric)
        return;
    float width = 0;
    float height = 0;
    // The boxes still hold the old unit, so they are read before m_shownMetric changes. A box that
    // cannot be read leaves its size at 0, and 0 is shown in the new unit.
    ReadSize(m_width, m_shownMetric, width);
    ReadSize(m_height, m_shownMetric, height);
    m_shownMetric = metric;
    ShowSizes(metric, width, height);
}

void COptionsGeneralPpg::OnBrowse()
{
    const QString path = QFileDialog::getOpenFileName(this, kEditorTitle, m_editor->text(),
                                                      tr("Application Files (*)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    // A cancelled dialog gives an empty path, and the name typed before stays.
    if (!path.isEmpty())
        m_editor->setText(path);
}

bool COptionsGeneralPpg::Store()
{
    const bool metric = m_metric->isChecked();
    float width = 0;
    float height = 0;
    // A size is above 0 (the smallest a unit shows); other text is refused in words.
    const double smallest = m_shownMetric ? 1 : 0.01;
    double typed = 0;
    // Both boxes are checked before the copy is touched, so a refusal leaves it as it was. When
    // the width is refused, the height is not looked at. The value in typed serves the check
    // alone; the sizes are read again below by ReadSize, which converts them to inches.
    if (!ReadNumberBox(m_width, typed, QString(), smallest) || !ReadNumberBox(m_height, typed, QString(), smallest))
        return false;
    ReadSize(m_width, m_shownMetric, width);
    ReadSize(m_height, m_shownMetric, height);
    COptions& copy = m_sheet.Copy();
    copy.UseMetricUnits = metric;
    copy.ViewSizeWidth = width;
    copy.ViewSizeHeight = height;
    copy.EditImageEXE = m_editor->text();
    copy.ResizeDraftOnly = m_resize->isChecked();
    return true;
}

// WKZ Default

namespace {

// One row of the page: its label, the ids of its two buttons and the title of the import dialog.
// An ampersand in the label is written twice.
struct DefaultRow {
    const char* label;
    int edit;
    int import;
    const char* importTitle;
};

// The place of a row decides what its buttons do: the Edit handler and Import both switch on it,
// with 0 for aspect ratios, 1 for detail fields and the rest for packages. Moving or adding a row
// means changing both switches too.
const DefaultRow kDefaultRows[] = {
    {"Aspect ratio && head guides", COptionsDefaultPpg::IdEditAspectRatios, COptionsDefaultPpg::IdImportAspectRatios,
     "Import aspect ratios from"}, // 850
    {"Details Fields", COptionsDefaultPpg::IdEditFields, COptionsDefaultPpg::IdImportFields,
     "Import detail fields from"}, // 852
    {"Packages", COptionsDefaultPpg::IdEditPackages, COptionsDefaultPpg::IdImportPackages,
     "Import packages from"}, // 853
};

} // namespace

COptionsDefaultPpg::COptionsDefaultPpg(COptionsDlg& sheet) : COptionsPage(sheet)
{
    auto* page = new QVBoxLayout(this);
    auto* text = new QLabel(tr("These are the default values that are assigned to newly created WKZ files (with no "
                               "workspace). You may edit them or import them from an existing file."));
    text->setWordWrap(true);
    page->addWidget(text);
    auto* rows = new QGridLayout;
    int line = 0;
    for (const DefaultRow& row : kDefaultRows) {
        // These labels have no buddy, and such a QLabel shows ampersands as they are, so the
        // doubled one is made single here.
        auto* label = new QLabel(QString::fromLatin1(row.label).replace(QStringLiteral("&&"), QStringLiteral("&")));
        auto* edit = Named(new QPushButton(tr("Edit")), row.edit);
        auto* import = Named(new QPushButton(tr("Import from file")), row.import);
        rows->addWidget(label, line, 0);
        rows->addWidget(edit, line, 1);
        rows->addWidget(import, line, 2);
        // The handlers keep their row by value, because they run long after the loop and its
        // counter are gone.
        const int index = line;
        connect(edit, &QPushButton::clicked, this, [this, index] {
            RunCommand([&] {
                switch (index) {
                case 0:
                    EditDefaultAspectRatios(this);
                    break;
                case 1:
                    EditDefaultDetailFields(this);
                    break;
                default:
                    EditDefaultPackages(this);
                    break;
                }
            });
        });
        connect(import, &QPushButton::clicked, this, [this, index] { Import(index); });
        ++line;
    }
    page->addLayout(rows);
    m_matchTableLocked = Named(new QCheckBox(tr("&Match table is locked by default")), IdMatchTableLocked);
    m_primaryIsFirst = Named(new QCheckBox(tr("&Primary image is first")), IdPrimaryIsFirst);
    page->addWidget(m_matchTableLocked);
    page->addWidget(m_primaryIsFirst);
    page->addStretch(1);
    m_matchTableLocked->setChecked(sheet.Copy().MatchTableLocked);
    m_primaryIsFirst->setChecked(sheet.Copy().PrimaryIsFirst);
}

// Opens the chosen job file as a document of its own and takes one list from it into the defaults;
// row is the index in kDefaultRows. A cancelled dialog or a file that does not open ends the
// lambda early and changes nothing. The new default is set at once, without waiting for OK.
void COptionsDefaultPpg::Import(int row)
{
    QString path;
    const QString title = QString::fromLatin1(kDefaultRows[row].importTitle);
    // A failure is reported and leaves the default list as it was.
    RunCommand([&] {
        if (!RunJobFileDialog(this, title, false, path, MakeJobFileDialog(false)))
            return;
        CTheDocument source(CTheDocument::StoreJobFile);
        if (!source.OpenFile(AsCString(path), kOpenToRead))
            return;
        switch (row) {
        case 0:
            SetDefaultAspectRatios(source.GetAspectRatios(-2));
            break;
        case 1: {
            // The whole setup is collected first and set in one call, so an exception while
            // reading the file cannot leave the defaults half replaced.
            CDetailsSetup setup;
            setup.FileFields = source.GetFileDetailFields();
            setup.FolderFields = source.GetFolderDetailFields();
            setup.ItemFields = source.GetItemDetailFields();
            setup.FamilyFields = source.GetFamilyDetailFields();
            setup.ImageFields = source.GetImageDetailFields();
            setup.FolderTags = source.GetFolderTagSet();
            setup.ItemTags = source.GetItemTagSet();
            setup.FamilyTags = source.GetFamilyTagSet();
            setup.ImageTags = source.GetImageTagSet();
            SetJobFileDefaultDetailsSetup(setup);
            break;
        }
        default:
            ImportDefaultPackages(source.GetPackages());
            break;
        }
        source.CloseFile();
    });
}

bool COptionsDefaultPpg::Store()
{
    m_sheet.Copy().MatchTableLocked = m_matchTableLocked->isChecked();
    m_sheet.Copy().PrimaryIsFirst = m_primaryIsFirst->isChecked();
    return true;
}

// WKZ Paths

namespace {

// Store pairs each editor with a row here by position, so the constructor has to make one editor
// per row, in this order.
const struct {
    const char* caption;
    SearchPathList list;
} kPathTabs[] = {
    {"Image Files", SearchPathList::Images},     // 1396
    {"Graphic Files", SearchPathList::Graphics}, // 1403
    {"Template Files", SearchPathList::Designs}, // 1397
};

} // namespace

COptionsPathsPpg::COptionsPathsPpg(COptionsDlg& sheet) : COptionsPage(sheet)
{
    auto* page = new QVBoxLayout(this);
    m_tabs = Named(new QTabWidget, IdTabs);
    page->addWidget(m_tabs, 1);
    for (const auto& tab : kPathTabs) {
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        auto* editor = new CTextListEditor({IdGrid, IdUp, IdDown, IdNew, IdRemove, IdBrowse}, holder);
        editor->SetTexts(SearchPaths(tab.list));
        layout->addWidget(editor, 1);
        auto* hint = Named(new QLabel(kPathsHint), 3084);
        layout->addWidget(hint);
        layout->addWidget(new QLabel(tr("Used with WKZ files only")));
        m_tabs->addTab(holder, tr(tab.caption));
        m_editors.push_back(editor);
    }
}

// Writes to the live lists through a reference, not to the sheet's copy. This fits TakeValues
// because the General page, the one page that can refuse, is stored earlier. If a later page could
// refuse, the paths would already have changed while the sheet stays open.
bool COptionsPathsPpg::Store()
{
    for (std::size_t tab = 0; tab < m_editors.size(); ++tab) {
        const QStringList edited = m_editors[tab]->Texts();
        QStringList& list = SearchPaths(kPathTabs[tab].list);
        if (edited != list)
            list = edited;
    }
    return true;
}

// Group Rows

COptionsGroupRowsPpg::COptionsGroupRowsPpg(COptionsDlg& sheet) : COptionsPage(sheet)
{
    auto* page = new QVBoxLayout(this);
    // The last id is 0 where the path editors pass IdBrowse, as these rows are plain texts and not
    // folders.
    m_editor = new CTextListEditor({IdGrid, IdUp, IdDown, IdNew, IdRemove, 0}, this);
    m_editor->SetTexts(sheet.Copy().GroupRows);
    page->addWidget(m_editor, 1);
}

bool COptionsGroupRowsPpg::Store()
{
    m_sheet.Copy().GroupRows = m_editor->Texts();
    return true;
}

// Image Faces/Correct

namespace {

// The keys in the order of their lists' ids: "/", "*", "0" to "9", "-", "+", ".".
const struct {
    const char* label;
    int key;
} kKeypadLists[] = {
    {"/", KeypadDivide}, {"*", KeypadMultiply}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4},
    {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}, {"9", 9}, {"-", KeypadMinus}, {"+", KeypadPlus}, {".", KeypadDot},
};

} // namespace

COptionsImageCorrectPpg::COptionsImageCorrectPpg(COptionsDlg& sheet) : COptionsPage(sheet)
{
    const COptions& copy = sheet.Copy();
    auto* page = new QVBoxLayout(this);
    // Each call adds its box at the present end of the page, so the order of the calls is the
    // order on the page. The two boxes made after the key grid therefore stand below it.
    const auto check = [&](int id, const QString& text, bool on) {
        auto* box = Named(new QCheckBox(text), id);
        box->setChecked(on);
        page->addWidget(box);
        return box;
    };
    m_directionKeys = check(IdDirectionKeys, tr("&Arrow keys always select images"), copy.ImagesCorrectDirectionKeys);
    m_spins = check(IdSpins, tr("Show +/- &buttons"), copy.ImagesCorrectSpins);
    m_useKbd = check(IdUseKbd, tr("Use numberic &keyboard to color correct"), copy.ImagesCorrectUseKbd);

    auto* keys = new QGridLayout;
    // Indexed by key number, not by place on the page: the list for "/" is shown first but is kept
    // at KeypadDivide. Every number below KeypadKeyCount needs an entry in kKeypadLists, otherwise
    // its pointer stays null and UpdateLists and Store would use it.
    m_keys.resize(KeypadKeyCount);
    int n = 0;
    for (const auto& entry : kKeypadLists) {
        // The ids count up from IdDivide, so they must be consecutive and in the order of
        // kKeypadLists.
        auto* list = Named(new QComboBox, IdDivide + n);
        for (const char* action : kColorCorrectActionTexts)
            list->addItem(QString::fromLatin1(action));
        // The option stores the position of an action in kColorCorrectActionTexts. Reordering
        // those texts would give stored options another meaning.
        list->setCurrentIndex(copy.ImagesCorrect[std::size_t(entry.key)]);
        auto* label = new QLabel(QString::fromLatin1(entry.label));
        label->setBuddy(list);
        // Five keys fill one pair of columns. The key "5" has n = 7, so its label goes to row 2,
        // column 2, and its list to column 3 beside it.
        keys->addWidget(label, n % 5, (n / 5) * 2);
        keys->addWidget(list, n % 5, (n / 5) * 2 + 1);
        m_keys[std::size_t(entry.key)] = list;
        ++n;
    }
    page->addLayout(keys);
    m_useDevice = check(IdUseDevice, tr("Use Kodak &Digital Input Module"), copy.ImagesCorrectUseDevice);
    m_useFaceDetect = check(IdUseFaceDetect, tr("Show faces toolbar"), copy.ImagesCorrectUseFaceDetect);
    page->addStretch(1);
    connect(m_useKbd, &QCheckBox::clicked, this, [this] { UpdateLists(); });
    // setChecked sends no clicked signal, so the lists get their first enabled state from this
    // call.
    UpdateLists();
}

// The lists are only greyed. They keep their choices, and Store takes these even while the
// keyboard option is off.
void COptionsImageCorrectPpg::UpdateLists()
{
    for (QComboBox* list : m_keys)
        list->setEnabled(m_useKbd->isChecked());
}

bool COptionsImageCorrectPpg::Store()
{
    COptions& copy = m_sheet.Copy();
    copy.ImagesCorrectDirectionKeys = m_directionKeys->isChecked();
    copy.ImagesCorrectSpins = m_spins->isChecked();
    copy.ImagesCorrectUseKbd = m_useKbd->isChecked();
    for (std::size_t key = 0; key < m_keys.size(); ++key)
        copy.ImagesCorrect[key] = m_keys[key]->currentIndex();
    copy.ImagesCorrectUseDevice = m_useDevice->isChecked();
    copy.ImagesCorrectUseFaceDetect = m_useFaceDetect->isChecked();
    return true;
}

// Job/file types

COptionsDocumentTypesPpg::COptionsDocumentTypesPpg(COptionsDlg& sheet) : COptionsPage(sheet)
{
    auto* page = new QVBoxLayout(this);
    QVBoxLayout* group = AddPageGroup(page, tr("SQL jobs and WKZ files"));
    const std::pair<int, const char*> types[] = {{IdMainlySql, "I use both but mainly SQL jobs"},
                                                 {IdMainlyFiles, "I use both but mainly WKZ files"},
                                                 {IdOnlySql, "I only use SQL jobs"},
                                                 {IdOnlyFiles, "I only use WKZ files"}};
    for (const auto& [id, text] : types) {
        auto* radio = Named(new QRadioButton(tr(text)), id);
        group->addWidget(radio);
        m_types.push_back(radio);
    }
    const int current = sheet.Copy().JobTypes;
    // A value outside 0 to 3 checks no button. Store then finds none checked and leaves JobTypes
    // as it is until the user picks one.
    if (current >= 0 && current < int(m_types.size()))
        m_types[std::size_t(current)]->setChecked(true);
    m_sentToSql = Named(new QCheckBox(tr("I send my jobs to a lab &using SQL")), IdSentToSql);
    m_sentToSql->setChecked(sheet.Copy().JobSentToSQL);
    page->addWidget(m_sentToSql);
    page->addStretch(1);
}

bool COptionsDocumentTypesPpg::Store()
{
    for (std::size_t n = 0; n < m_types.size(); ++n) {
        if (m_types[n]->isChecked())
            m_sheet.Copy().JobTypes = int(n);
    }
    m_sheet.Copy().JobSentToSQL = m_sentToSql->isChecked();
    return true;
}

// Portal

COptionsPortalPpg::COptionsPortalPpg(COptionsDlg& sheet) : COptionsPage(sheet)
{
    const sql::PortalSettings& portal = sheet.PortalCopy();
    // In mode 2 the user box shows the account instead of the user name.
    const bool accountMode = portal.PortalMode() == 2;
    auto* page = new QGridLayout(this);
    m_server = Named(new QLineEdit(portal.host), IdServer);
    m_user = Named(new QLineEdit(accountMode ? portal.account : portal.username), IdUser);
    m_password = Named(new QLineEdit(portal.password), IdPassword);
    m_password->setEchoMode(QLineEdit::Password);
    const std::pair<QString, QLineEdit*> rows[] = {
        {tr("&Server:"), m_server}, {tr("&Username:"), m_user}, {tr("Password:"), m_password}};
    int line = 0;
    for (const auto& [text, edit] : rows) {
        auto* label = new QLabel(text);
        label->setBuddy(edit);
        page->addWidget(label, line, 0);
        page->addWidget(edit, line, 1);
        ++line;
    }
    page->setRowStretch(line, 1);
    // The account-named portal asks for an account where the others ask for a user name.
    if (accountMode) {
        for (QLabel* label : findChildren<QLabel*>()) {
            // The text is "&Username:", whose key mark stands before the word, so the lower-case
            // search finds it. A mark inside the word, as in "User&name", would break the match
            // and the label would stay.
            if (label->text().toLower().contains(QLatin1String("username")))
                label->setText(tr("&Account:"));
        }
    }
}

bool COptionsPortalPpg::Store()
{
    sql::PortalSettings& portal = m_sheet.PortalCopy();
    portal.host = m_server->text();
    (portal.PortalMode() == 2 ? portal.account : portal.username) = m_user->text();
    portal.password = m_password->text();
    return true;
}

// The sheet

COptionsDlg::COptionsDlg(COptions& options, int selector, QWidget* parent, EventSource* events)
    : CPropertySheet(kTitle, parent), m_options(options), m_copy(options), m_portal(sql::GetPortalSettings()),
      m_events(events), m_templates(SearchPaths(SearchPathList::Designs)), m_spins(options.ImagesCorrectSpins),
      m_jobTypes(options.JobTypes)
{
    // Every page's tab in sight: the sheet grows to them rather than scrolling them.
    m_tabs->setUsesScrollButtons(false);
    // Selector 0 keeps every page, another number only the page that has it. Pages are already
    // built when they come here, so an unwanted one is deleted at once and its Store is never
    // called; its options keep the values from the copy. A number without a page, such as 6, gives
    // a sheet without tabs.
    const auto add = [&](int pageSelector, COptionsPage* page, const QString& caption) {
        if (selector == 0 || selector == pageSelector) {
            m_tabs->addTab(page, caption);
            m_pages.push_back(page);
        } else {
            delete page;
        }
    };
    // The pages read the sheet's copies while they are built, which works because the initializer
    // list has filled these before the body runs. The order of these calls is the order of the
    // tabs and also the order in which TakeValues stores them, so General has to stay ahead of WKZ
    // Paths.
    add(1, new COptionsGeneralPpg(*this), tr("General"));
    add(2, new COptionsDefaultPpg(*this), tr("WKZ Default"));
    add(3, new COptionsPathsPpg(*this), tr("WKZ Paths"));
    add(4, new COptionsGroupRowsPpg(*this), tr("Group Rows"));
    add(5, new COptionsImageCorrectPpg(*this), tr("Image Faces/Correct"));
    add(7, new COptionsDocumentTypesPpg(*this), tr("Job/file types"));
    add(8, new COptionsPortalPpg(*this), tr("Portal"));
    OfferApplyOnChanges();
}

// Looks for a control by its object name, the id in decimal digits. The answer is null when no
// control has that name, as for a page the selector left out.
QWidget* COptionsDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// When a page refuses, its tab is brought to the front and the live options and portal settings
// stay unchanged. What earlier pages have put into the copies remains there and is written again
// at the next try.
bool COptionsDlg::TakeValues()
{
    for (COptionsPage* page : m_pages) {
        if (!page->Store()) {
            m_tabs->setCurrentWidget(page);
            return false;
        }
    }
    m_options = m_copy;
    sql::GetPortalSettings() = m_portal;
    return true;
}

// Must follow TakeValues, as it compares the live settings with the values last put into effect.
// These are kept in m_templates, m_spins and m_jobTypes and brought up to date here, so Apply and
// then OK rescans the libraries and shows the restart message once for one change, not twice.
void COptionsDlg::PutIntoEffect()
{
    const QStringList templates = SearchPaths(SearchPathList::Designs);
    if (!PathListsEqual(m_templates, templates)) {
        CDesigns::RescanFolderLibraries();
        m_templates = templates;
    }
    // Both options are tested together, so changing the two at once shows a single message.
    if (m_spins != m_options.ImagesCorrectSpins || m_jobTypes != m_options.JobTypes) {
        PromptMessageBox(kRestart, kTitle, MB_OK);
        m_spins = m_options.ImagesCorrectSpins;
        m_jobTypes = m_options.JobTypes;
    }
    // Sent on each Apply and on OK, whether or not a value changed, and after the live options are
    // set, so that receivers read the new ones. Without an event source nothing is sent.
    if (m_events)
        m_events->FireEvent(OptionsChange());
}

// Takes the values but does not put them into effect: RunOptionsDlg does so once exec has
// returned, so the restart message and the event come after the sheet has closed. A refusal keeps
// the sheet open.
void COptionsDlg::accept()
{
    if (TakeValues())
        QDialog::accept();
}

// The sheet stays open after Apply and exec does not return, so the values are put into effect
// here.
bool COptionsDlg::OnApply()
{
    if (!TakeValues())
        return false;
    PutIntoEffect();
    return true;
}

// Works on the live options and answers true for OK only. After Apply and then Cancel the answer
// is false, yet the applied values remain.
bool RunOptionsDlg(QWidget* parent, int selector, EventSource* events)
{
    COptionsDlg sheet(GetOptions(), selector, parent, events);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    sheet.PutIntoEffect();
    return true;
}
