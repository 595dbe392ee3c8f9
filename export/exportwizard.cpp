/*
 * Builds the wizard that collects the choices for an export. They go to two places: the settings
 * from GetExportSettings, which also supply starting values for several pages, and the CExport
 * object handed to the wizard. CExportWizard finds the next page by asking IsPageShown about each
 * page id, and turns QWizard's page changes into OnKillActive and OnSetActive calls. The type page
 * must store its choice before the next page is looked up, because CExportCommandWizard reads the
 * stored category and type index to decide which pages appear.
 */
#include "export/exportwizard.h"

#include "controls/browsefolder.h"
#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "export/exportsettings.h"
#include "export/exporttypes.h"
#include "export/exportwizardpages.h"
#include "foundation/collation.h"
#include "foundation/pathhelpers.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

// Single selection matters beyond looks: SelectedRow takes the first selected item as the whole
// answer.
QListWidget* MakeFieldList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// Compares ids in their text form, since that is how FillSubjectFieldList stores them under
// Qt::UserRole. An empty id, or one not in the list, leaves the selection as it is, so a fresh
// list stays without one.
void SelectFieldId(QListWidget& list, const CObjectID& id)
{
    if (id.IsEmpty())
        return;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->data(Qt::UserRole).toString() == id.toQString()) {
            list.setCurrentRow(row);
            return;
        }
    }
}

// Goes by the selection and not by currentRow, because a Qt list can have a current row that is
// not selected. The pages' isComplete tests rely on -1 meaning that nothing is picked.
int SelectedRow(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.front());
}

// Characters a folder name cannot hold on the lab's systems.
QString WithoutPathCharacters(QString name)
{
    // Each character is replaced one for one, so the length stays the same: "Class 4/5: A" becomes
    // "Class 4_5_ A".
    for (const QChar c : QStringLiteral("\"\\/:|><?*"))
        name.replace(c, QLatin1Char('_'));
    return name;
}

// The stored colour has red in its lowest byte, the reverse of QRgb's order. For example 0xFF8000
// gives red 0x00, green 0x80 and blue 0xFF, that is qRgb(0, 128, 255).
QRgb ColourOf(unsigned colourRef)
{
    return qRgb(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
}

// The inverse of ColourOf: red 0, green 128, blue 255 give 0 | 0x8000 | 0xFF0000, which is
// 0xFF8000 again. Alpha is dropped. Change the two functions together, or a stored colour comes
// back with red and blue swapped.
unsigned ColourRefOf(const QColor& colour)
{
    return unsigned(colour.red()) | unsigned(colour.green()) << 8 | unsigned(colour.blue()) << 16;
}

} // namespace

// Appends without clearing, so it expects an empty list. The id travels with the item as text
// under Qt::UserRole, where SelectFieldId and SelectedFieldId look for it; the row number is not
// used to identify a field.
void FillSubjectFieldList(CTheDocument& document, QListWidget& list)
{
    const CDetailsFields fields = document.GetItemDetailFields();
    for (int i = 0; i < fields.GetCount(); ++i) {
        auto* item = new QListWidgetItem(fields.GetAt(i).Name, &list);
        item->setData(Qt::UserRole, fields.GetAt(i).Id.toQString());
    }
}

// Gives an empty id when nothing is selected, which callers can test with IsEmpty.
CObjectID SelectedFieldId(const QListWidget& list)
{
    const int row = SelectedRow(list);
    return row < 0 ? CObjectID() : CObjectID(list.item(row)->data(Qt::UserRole).toString());
}

// The wizard

CExportWizard::CExportWizard(CTheDocument& document, CExport& exportObject, QWidget* parent)
    : QWizard(parent), m_document(document), m_export(exportObject)
{
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    // OnCurrentChanged is the only caller here of the pages' OnKillActive and OnSetActive, so
    // without this connection the pages that save in OnKillActive would store nothing.
    connect(this, &QWizard::currentIdChanged, this, &CExportWizard::OnCurrentChanged);
}

CExportWizard::~CExportWizard() = default;

// The default for wizards whose pages always appear; a derived wizard overrides it to leave pages
// out.
bool CExportWizard::IsPageShown(int) const
{
    return true;
}

// Goes through the ids in rising order, so the numbering of the pages is their order in the
// wizard. Ids for which no page was set are passed over. QWizard takes -1 from nextId as the end
// and offers Finish instead of Next.
int CExportWizard::NextShownPage(int index) const
{
    for (int i = index + 1; i < PageCount; ++i) {
        if (page(i) && IsPageShown(i))
            return i;
    }
    return -1;
}

// The same search downwards; -1 means that no shown page comes before the index.
int CExportWizard::PreviousShownPage(int index) const
{
    for (int i = index - 1; i >= 0; --i) {
        if (page(i) && IsPageShown(i))
            return i;
    }
    return -1;
}

// The signal carries only the new id, so m_current remembers the page being left. That page is
// told first, so its values are stored before the entered page reads them. This runs for Back as
// well as Next, unlike validatePage, which QWizard does not call on Back. A cast that gives null,
// as for an id without a page, skips the call.
void CExportWizard::OnCurrentChanged(int id)
{
    if (auto* left = qobject_cast<PAGE*>(page(m_current)))
        left->OnKillActive();
    m_current = id;
    if (auto* entered = qobject_cast<PAGE*>(page(id)))
        entered->OnSetActive();
}

CExportWizard::PAGE::PAGE(CExportWizard& wizard, int dialog) : m_wizard(wizard), m_dialog(dialog) {}

// A QWizardPage does not know its own id, so the wizard's pages are searched for this one. The
// result is -1 until setPage has added the page.
int CExportWizard::PAGE::Index() const
{
    for (int id : m_wizard.pageIds()) {
        if (m_wizard.page(id) == this)
            return id;
    }
    return -1;
}

// Worked out anew at each call, so a different export type changes the route without the pages
// being rebuilt.
int CExportWizard::PAGE::nextId() const
{
    return m_wizard.NextShownPage(Index());
}

// Checks both indexes because they may come from stored settings: -1 stands for no choice, and a
// stored position can lie beyond the end when fewer definitions are read than before. The pointer
// belongs to the shared_ptr in categories and must not be deleted or kept longer than that entry.
const CExportType* FindExportType(const std::vector<CExportCategory>& categories, int category, int index)
{
    if (category < 0 || size_t(category) >= categories.size())
        return nullptr;
    const auto& types = categories[size_t(category)].types;
    if (index < 0 || size_t(index) >= types.size())
        return nullptr;
    return types[size_t(index)].get();
}

// The command's wizard

CExportCommandWizard::CExportCommandWizard(CTheDocument& document, CExport& exportObject,
                                           const std::vector<CExportCategory>& categories, QWidget* parent)
    : CExportWizard(document, exportObject, parent), m_categories(categories)
{
    setPage(PageWhat, new CExportWhatPpg(*this, categories));
    setPage(PageLabInfo, new CExportLabInfoPpg(*this));
    // The page gets a function rather than a value because no type need be chosen yet while the
    // wizard is being built. The page's constructor only tests whether a function was given; it is
    // called later, on entry and in validatePage.
    setPage(PageNameId, new CExportNameIDPpg(*this, [this] {
                const CExportType* type = ChosenType();
                return type && type->NeedsSubjectId();
            }));
    setPage(PageGrouping, new CExportGroupingPpg(*this));
    setPage(PageItemsSet, MakeExportItemsSetPage(*this));
    setPage(PageSchoolFields, MakeExportSchoolFieldsPage(*this, false));
    setPage(PageSchoolFields2, MakeExportSchoolFieldsPage(*this, true));
    setPage(PagePaths, new CExportPathsPpg(*this));
    setStartId(PageWhat);
}

// Answers from the stored settings, not from the selection on the type page. Until that page's
// validatePage has run, this is the type kept from an earlier choice.
const CExportType* CExportCommandWizard::ChosenType() const
{
    const CExportSettings& settings = GetExportSettings();
    return FindExportType(m_categories, settings.TypeCategory, settings.TypeIndex);
}

// Without a chosen type the type-dependent pages stay hidden. A yearbook type brings in the lab
// page and both school fields pages together, since both tests look for the Yearbook kind.
bool CExportCommandWizard::IsPageShown(int index) const
{
    const CExportType* type = ChosenType();
    switch (index) {
    case PageLabInfo:
        return type && type->UsesLabInfoPage();
    case PageGrouping:
        return type && type->UsesGroupingPage();
    case PageSchoolFields:
    case PageSchoolFields2:
        return type && type->UsesSchoolFieldsPages();
    default:
        return true;
    }
}

// Export type page

CExportWhatPpg::CExportWhatPpg(CExportWizard& wizard, const std::vector<CExportCategory>& categories)
    : PAGE(wizard, 711), m_categories(categories)
{
    setTitle(Text("Export type"));
    m_category = new QComboBox(this);
    m_types = new QListWidget(this);
    m_images = new QComboBox(this);
    m_view = new QComboBox(this);
    m_greyscale = new QCheckBox(Text("&Black and white"), this);
    m_larger = new QCheckBox(Text("&Larger images"), this);
    m_dosNames = new QCheckBox(Text("&DOS 8.3 filenames"), this);
    m_transparency = new QCheckBox(Text("Color t&ransparency"), this);
    m_colour = new QPushButton(this);
    m_colour->setFixedWidth(40);
    m_drafts = new QCheckBox(Text("Use &internal (thumbnail) images"), this);
    m_utf8 = new QCheckBox(Text("Unicode (UTF-8) text files"), this);
    // Where the types come from, so a user without any knows where a lab's files belong.
    const QString folder = QDir::toNativeSeparators(ExportDefinitionsFolder());
    m_source = new QLabel(categories.empty()
                              ? Text("No export types were found in the folder %1. Export types come from the "
                                     "definition files that labs and yearbook publishers supply; put them into that "
                                     "folder. The files are read when the export wizard first opens in this run of "
                                     "the program, so restart the program after adding one.")
                                    .arg(folder)
                              : Text("Export types come from the definition files in the folder %1.").arg(folder),
                          this);
    m_source->setWordWrap(true);
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(Text("Category:"), this), 0, 0);
    layout->addWidget(m_category, 0, 1, 1, 2);
    layout->addWidget(m_types, 1, 0, 1, 3);
    layout->addWidget(m_source, 2, 0, 1, 3);
    layout->addWidget(new QLabel(Text("Images:"), this), 3, 0);
    layout->addWidget(m_images, 3, 1, 1, 2);
    layout->addWidget(new QLabel(Text("Crop view:"), this), 4, 0);
    layout->addWidget(m_view, 4, 1, 1, 2);
    layout->addWidget(m_greyscale, 5, 0, 1, 2);
    layout->addWidget(m_larger, 5, 2);
    layout->addWidget(m_dosNames, 6, 0, 1, 2);
    layout->addWidget(m_drafts, 6, 2);
    auto* transparency = new QHBoxLayout;
    transparency->addWidget(m_transparency);
    transparency->addWidget(m_colour);
    transparency->addStretch();
    layout->addLayout(transparency, 7, 0, 1, 2);
    layout->addWidget(m_utf8, 7, 2);

    for (int i = 0; i < kImageChoiceCount; ++i)
        m_images->addItem(ExportImageChoiceText(i), i);

    const CExportSettings& settings = GetExportSettings();
    std::vector<std::pair<QString, QString>> views; // shown name, view id
    for (const auto& [name, id] : Wizard().Document().GetImageViewSets())
        views.emplace_back(AsQString(name), id.toQString());
    // Sorting is stable, so views whose names collate as equal keep the order in which the
    // document gave them.
    std::stable_sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return CollatesBefore(a.first, b.first); });
    m_view->addItem(Text("[default]"), QString());
    for (const auto& [name, id] : views) {
        m_view->addItem(name, id);
        // The settings keep the view's name, not its id, so it is looked up by name in this
        // document, ignoring case. With nothing stored or no match, the "[default]" entry added
        // first stays current.
        if (!settings.ImageView.isEmpty() && name.compare(settings.ImageView, Qt::CaseInsensitive) == 0)
            m_view->setCurrentIndex(m_view->count() - 1);
    }

    // Kept apart from the check box, because UpdateControls also uses the box to show a type's
    // fixed value and would otherwise lose the user's own choice.
    m_greyscaleChoice = settings.Greyscale;
    m_greyscale->setChecked(settings.Greyscale);
    m_larger->setChecked(settings.Larger);
    m_dosNames->setChecked(settings.DOSFilenames);
    // Limits a stored value to 0 to 4: -1 becomes 0 and 7 becomes 4.
    m_images->setCurrentIndex(qBound(0, settings.WhatImages, 4));
    m_transparency->setChecked(settings.TransparencyUse);
    m_colourRef = settings.TransparencyColor;
    m_drafts->setChecked(settings.UseDrafts);
    m_utf8->setChecked(settings.Utf8TextFiles);
    ShowColour();

    for (size_t i = 0; i < m_categories.size(); ++i) {
        m_category->addItem(m_categories[i].name, int(i));
        if (int(i) == settings.TypeCategory)
            m_category->setCurrentIndex(int(i));
    }
    // With no category kept (a first export) the first one is shown, so that its types are
    // there to pick; no type is chosen for the user.
    if (settings.TypeCategory < 0 || size_t(settings.TypeCategory) >= m_categories.size())
        m_category->setCurrentIndex(m_categories.empty() ? -1 : 0);
    // Called by hand because the signals are connected only below, so that filling the controls
    // above does not refill the type list at each step.
    FillTypes();

    connect(m_category, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { FillTypes(); });
    connect(m_types, &QListWidget::itemSelectionChanged, this, [this] {
        UpdateControls();
        emit completeChanged();
    });
    // The wizard's next() runs validatePage first, so a double click stores the type just as the
    // Next button does.
    connect(m_types, &QListWidget::itemDoubleClicked, this, [this] { Wizard().next(); });
    connect(m_transparency, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // Uses clicked, which is not emitted for setChecked. With toggled, the changes UpdateControls
    // makes for other types would overwrite the remembered choice.
    connect(m_greyscale, &QCheckBox::clicked, this, [this](bool on) { m_greyscaleChoice = on; });
    connect(m_colour, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(QColor(ColourOf(m_colourRef)), this);
        // The colour is invalid when the dialog is cancelled; the old one then stays.
        if (chosen.isValid()) {
            m_colourRef = ColourRefOf(chosen);
            ShowColour();
        }
    });
}

void CExportWhatPpg::ShowColour()
{
    m_colour->setStyleSheet(QStringLiteral("background-color: %1").arg(QColor(ColourOf(m_colourRef)).name()));
}

// Null unless both a category and a type are selected. The combo box entry and the list item each
// carry their index as data, and these indexes lead into m_categories.
const CExportType* CExportWhatPpg::SelectedType() const
{
    const int row = SelectedRow(*m_types);
    if (m_category->currentIndex() < 0 || row < 0)
        return nullptr;
    return FindExportType(m_categories, m_category->currentData().toInt(), m_types->item(row)->data(Qt::UserRole).toInt());
}

void CExportWhatPpg::FillTypes()
{
    // Keeps clear() and setCurrentItem() from emitting itemSelectionChanged for a half-filled
    // list; the two calls at the end of the method do that work once instead.
    const QSignalBlocker blocker(m_types);
    m_types->clear();
    const CExportSettings& settings = GetExportSettings();
    if (m_category->currentIndex() >= 0) {
        const int category = m_category->currentData().toInt();
        const auto& types = m_categories[size_t(category)].types;
        for (size_t i = 0; i < types.size(); ++i) {
            auto* item = new QListWidgetItem(types[i]->GetName(), m_types);
            item->setData(Qt::UserRole, int(i));
            // Only the stored type is selected again. Switching to another category leaves nothing
            // selected and Next grey, and switching back brings up the stored type, not one
            // clicked since but never confirmed with Next.
            if (category == settings.TypeCategory && int(i) == settings.TypeIndex)
                m_types->setCurrentItem(item);
        }
    }
    UpdateControls();
    emit completeChanged();
}

void CExportWhatPpg::UpdateControls()
{
    const CExportType* type = SelectedType();
    // There is a choice only for a yearbook type whose definition is not greyscale already. Such a
    // type shows the remembered choice, a greyscale yearbook type shows a fixed tick, and other
    // types or no type show an empty, disabled box.
    const bool greyscaleChoice = type && !type->IsGreyscale() && type->AllowsGreyscaleChoice();
    m_greyscale->setEnabled(greyscaleChoice);
    m_greyscale->setChecked(greyscaleChoice ? m_greyscaleChoice : type && type->IsGreyscale());
    m_larger->setEnabled(type && type->HasLargerSize());
    m_dosNames->setEnabled(type && type->AllowsDosFileNames());
    m_images->setEnabled(type && type->ExportsSeveralImages());
    m_transparency->setEnabled(type != nullptr);
    m_colour->setEnabled(type && m_transparency->isChecked());
}

bool CExportWhatPpg::isComplete() const
{
    return SelectedType() != nullptr;
}

void CExportWhatPpg::OnSetActive()
{
    emit completeChanged();
}

// QWizard calls this before it asks for the next page, so the category and type index stored here
// already decide which pages follow. The export object receives the view's id, while the settings
// receive its name, empty for "[default]".
bool CExportWhatPpg::validatePage()
{
    CExportSettings& settings = GetExportSettings();
    const QString viewId = m_view->currentData().toString();
    Wizard().Export().imageViewCode = viewId;
    // The box takes part only while the user may choose: a greyscale-only type leaves the
    // stored choice as it was.
    if (m_greyscale->isEnabled())
        settings.Greyscale = m_greyscale->isChecked();
    settings.Larger = m_larger->isChecked();
    settings.DOSFilenames = m_dosNames->isChecked();
    settings.WhatImages = m_images->currentIndex();
    settings.ImageView = viewId.isEmpty() ? QString() : m_view->currentText();
    settings.TransparencyUse = m_transparency->isChecked();
    settings.UseDrafts = m_drafts->isChecked();
    settings.Utf8TextFiles = m_utf8->isChecked();
    settings.TransparencyColor = m_colourRef;
    const int row = SelectedRow(*m_types);
    // Both values are positions in the category list, with -1 for none, in the form FindExportType
    // expects.
    settings.TypeCategory = m_category->currentIndex() < 0 ? -1 : m_category->currentData().toInt();
    settings.TypeIndex = row < 0 ? -1 : m_types->item(row)->data(Qt::UserRole).toInt();
    return true;
}

// Lab and contact information page

namespace {

// Pairs a label with the setting it edits through a pointer to member, so one loop can build the
// fields and another can store them.
struct LabText {
    const char* label;
    QString CExportSettings::*member;
};

// The table order is also the order of m_edits, because OnKillActive pairs the two by position. A
// further text needs only a new entry here and its member in CExportSettings.
const LabText kLabTexts[] = {
    {"&Lab name", &CExportSettings::LabName},
    {"Lab &location", &CExportSettings::LabLocation},
    {"Contact &name", &CExportSettings::LabContactName},
    {"Contact &e-mail address", &CExportSettings::LabContactEmail},
    {"Contact &phone number", &CExportSettings::LabContactPhone},
    {"&Comment", &CExportSettings::LabComment},
};

} // namespace

CExportLabInfoPpg::CExportLabInfoPpg(CExportWizard& wizard) : PAGE(wizard, 713)
{
    setTitle(Text("Lab and contact information"));
    auto* layout = new QFormLayout(this);
    for (const LabText& text : kLabTexts) {
        auto* edit = new QLineEdit(GetExportSettings().*text.member, this);
        auto* label = new QLabel(Text(text.label), this);
        // The "&" shortcut in a label works only through a buddy; pressing it moves the focus to
        // the edit.
        label->setBuddy(edit);
        layout->addRow(label, edit);
        m_edits.push_back(edit);
    }
}

void CExportLabInfoPpg::OnKillActive()
{
    for (size_t i = 0; i < m_edits.size(); ++i)
        GetExportSettings().*kLabTexts[i].member = m_edits[i]->text();
}

// Name and ID fields page

CExportNameIDPpg::CExportNameIDPpg(CExportWizard& wizard, std::function<bool()> needsId)
    : PAGE(wizard, 704), m_needsId(std::move(needsId))
{
    setTitle(Text("Name and ID Fields"));
    // The two radio buttons share a parent, so Qt keeps them exclusive. Setting one is enough, and
    // the code can test either of them.
    m_two = new QRadioButton(Text("&two fields"), this);
    m_one = new QRadioButton(Text("&one field"), this);
    m_nameLabel = new QLabel(this);
    m_names = MakeFieldList(this);
    m_firstLabel = new QLabel(Text("&First name field"), this);
    m_firsts = MakeFieldList(this);
    m_hasId = new QCheckBox(Text("&Subjects have an ID"), this);
    m_idLabel = new QLabel(Text("&ID field"), this);
    m_ids = MakeFieldList(this);
    m_nameLabel->setBuddy(m_names);
    m_firstLabel->setBuddy(m_firsts);
    m_idLabel->setBuddy(m_ids);

    auto* layout = new QGridLayout(this);
    auto* modes = new QHBoxLayout;
    modes->addWidget(new QLabel(Text("Names in"), this));
    modes->addWidget(m_two);
    modes->addWidget(m_one);
    modes->addStretch();
    layout->addLayout(modes, 0, 0, 1, 3);
    layout->addWidget(m_nameLabel, 1, 0);
    layout->addWidget(m_firstLabel, 1, 1);
    layout->addWidget(m_hasId, 1, 2);
    layout->addWidget(m_names, 2, 0);
    layout->addWidget(m_firsts, 2, 1);
    auto* id = new QVBoxLayout;
    id->addWidget(m_idLabel);
    id->addWidget(m_ids);
    layout->addLayout(id, 2, 2);

    CTheDocument& document = Wizard().Document();
    for (QListWidget* list : {m_names, m_firsts, m_ids})
        FillSubjectFieldList(document, *list);
    const CDetailsFields fields = document.GetItemDetailFields();
    // Yields an empty id for a kind the document lacks, so GetBySpecial is asked only for fields
    // that exist.
    const auto special = [&](LONG kind) {
        return fields.HasSpecialField(kind) ? fields.GetBySpecial(kind).Id : CObjectID();
    };
    const CObjectID last = special(DetailSpecialLastName);
    const CObjectID first = special(DetailSpecialFirstName);
    const CObjectID whole = special(DetailSpecialWholeName);
    const CObjectID unique = special(DetailSpecialUnique);
    // Two fields is the default unless a whole name field is all the document has. With both a
    // whole and a last name it is two fields; with none of the three it is also two, with nothing
    // selected.
    if (!last.IsEmpty() || !first.IsEmpty() || whole.IsEmpty()) {
        m_two->setChecked(true);
        SelectFieldId(*m_names, last);
        SelectFieldId(*m_firsts, first);
    } else {
        m_one->setChecked(true);
        SelectFieldId(*m_names, whole);
    }
    m_hasId->setChecked(!unique.IsEmpty());
    SelectFieldId(*m_ids, unique);
    // When a function decides whether an ID is needed, the user gets no say and the box is hidden.
    // It still holds the answer, which isComplete and validatePage read from it.
    m_hasId->setVisible(!m_needsId);

    for (QListWidget* list : {m_names, m_firsts, m_ids})
        connect(list, &QListWidget::itemSelectionChanged, this, &CExportNameIDPpg::completeChanged);
    // The element type is spelled out because a plain braced list mixing QRadioButton and
    // QCheckBox pointers has no common type to deduce.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{m_two, m_one, m_hasId})
        connect(button, &QAbstractButton::clicked, this, [this] {
            UpdateStates();
            emit completeChanged();
        });
    UpdateStates();
}

// Disabling a list leaves its selection in place, so changing to one field and back brings the
// first name choice back. The left list serves both modes, and only its label changes.
void CExportNameIDPpg::UpdateStates()
{
    m_nameLabel->setText(m_one->isChecked() ? Text("&Whole name field") : Text("&Last name field"));
    m_firstLabel->setEnabled(m_two->isChecked());
    m_firsts->setEnabled(m_two->isChecked());
    m_idLabel->setEnabled(m_hasId->isChecked());
    m_ids->setEnabled(m_hasId->isChecked());
}

void CExportNameIDPpg::OnSetActive()
{
    emit completeChanged();
    if (m_needsId) {
        // Asked at each entry, since the user can go back and choose a type with other needs.
        // Because setChecked does not emit clicked, the list's enabled state has to be set here
        // too.
        m_hasId->setChecked(m_needsId());
        m_ids->setEnabled(m_hasId->isChecked());
    }
}

bool CExportNameIDPpg::isComplete() const
{
    const int name = SelectedRow(*m_names);
    if (name < 0)
        return false;
    if (m_two->isChecked()) {
        const int first = SelectedRow(*m_firsts);
        // Last and first name must be different fields: row 2 in both lists is refused, rows 2 and
        // 3 pass.
        if (first < 0 || first == name)
            return false;
    }
    return !m_hasId->isChecked() || SelectedRow(*m_ids) >= 0;
}

bool CExportNameIDPpg::validatePage()
{
    // The same test as the buttons': Next is normally grey in these states already.
    if (m_needsId)
        m_hasId->setChecked(m_needsId());
    if (!isComplete()) {
        QApplication::beep();
        // Returning false keeps the wizard on this page, and nothing has been written to the
        // export object yet.
        return false;
    }
    CExport& exportObject = Wizard().Export();
    if (m_one->isChecked())
        exportObject.SetWholeNameField(SelectedFieldId(*m_names));
    else
        exportObject.SetNameFields(SelectedFieldId(*m_names), SelectedFieldId(*m_firsts));
    // An empty id is written when subjects have none, so a field left from an earlier pass through
    // this page does not linger.
    exportObject.idField = m_hasId->isChecked() ? SelectedFieldId(*m_ids) : CObjectID();
    return true;
}

// Grouping page

CExportGroupingPpg::CExportGroupingPpg(CExportWizard& wizard) : PAGE(wizard, 745)
{
    setTitle(Text("Export grouping (grade)"));
    m_byFolder = new QRadioButton(Text("Use subject's home &folder"), this);
    m_byField = new QRadioButton(Text("Use &subject field"), this);
    m_fields = MakeFieldList(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_byFolder);
    layout->addWidget(m_byField);
    layout->addWidget(m_fields);

    FillSubjectFieldList(Wizard().Document(), *m_fields);
    // The field is selected even while grouping goes by folder, so it is ready when the user
    // changes to the field option.
    SelectFieldId(*m_fields, Wizard().Export().groupField);
    (Wizard().Export().groupByField ? m_byField : m_byFolder)->setChecked(true);
    m_fields->setEnabled(m_byField->isChecked());

    for (QRadioButton* button : {m_byFolder, m_byField})
        connect(button, &QRadioButton::clicked, this, [this] {
            m_fields->setEnabled(m_byField->isChecked());
            emit completeChanged();
        });
    connect(m_fields, &QListWidget::itemSelectionChanged, this, &CExportGroupingPpg::completeChanged);
}

bool CExportGroupingPpg::isComplete() const
{
    // Grouping by folder needs nothing more; grouping by field needs a selected field.
    return !m_byField->isChecked() || SelectedRow(*m_fields) >= 0;
}

// Also runs when the user goes Back, so choices survive in both directions. When the page is
// skipped for the chosen type, the export object's grouping values stay untouched.
void CExportGroupingPpg::OnKillActive()
{
    CExport& exportObject = Wizard().Export();
    exportObject.groupByField = m_byField->isChecked();
    const CObjectID field = SelectedFieldId(*m_fields);
    // Leaving with nothing selected keeps the earlier field instead of clearing it.
    if (!field.IsEmpty())
        exportObject.groupField = field;
}

// Paths page

CExportPathsPpg::CExportPathsPpg(CExportWizard& wizard) : PAGE(wizard, 712)
{
    setTitle(Text("Paths"));
    m_path = new QLineEdit(GetExportSettings().Path, this);
    // The job name is only a proposal for the folder and may hold characters such as "/" or ":",
    // which are replaced before it is shown.
    m_folder = new QLineEdit(WithoutPathCharacters(AsQString(Wizard().Document().GetJobName())), this);
    auto* browse = new QPushButton(Text("&Browse"), this);
    auto* layout = new QGridLayout(this);
    auto* pathLabel = new QLabel(Text("Export output &path"), this);
    pathLabel->setBuddy(m_path);
    auto* folderLabel = new QLabel(Text("In a f&older called"), this);
    folderLabel->setBuddy(m_folder);
    layout->addWidget(pathLabel, 0, 0);
    layout->addWidget(m_path, 1, 0);
    layout->addWidget(browse, 1, 1);
    layout->addWidget(folderLabel, 2, 0);
    layout->addWidget(m_folder, 3, 0);
    layout->setRowStretch(4, 1);
    connect(browse, &QPushButton::clicked, this, [this] {
        // Works on a copy of the text, so the line changes only when BrowseForFolder reports
        // success.
        QString folder = m_path->text();
        if (BrowseForFolder(this, folder, Text("Browse for export path")))
            m_path->setText(folder);
    });
}

// Stores here rather than in OnKillActive because Finish also calls validatePage, whereas it
// closes the wizard without a page change and so would never reach OnKillActive.
bool CExportPathsPpg::validatePage()
{
    GetExportSettings().Path = m_path->text();
    Wizard().Export().subfolder = m_folder->text();
    return true;
}
