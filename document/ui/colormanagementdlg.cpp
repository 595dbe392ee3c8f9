/*
 * Edits two stores through one property sheet: the program-wide colour settings and the colour
 * space kept in the open job. The Basics page holds the settings; the Bitmaps page holds a list of
 * choices in which m_choices, m_list and m_selection must stay in step. On opening, the job's
 * space is read first and the list is built from it. On OK or Apply the Bitmaps page takes a
 * snapshot of its selection, and a single pass writes the settings and, where needed, the job.
 */
#include "document/ui/colormanagementdlg.h"

#include "document/core/document.h"
#include "document/store/colormanagement.h"
#include "document/ui/propertysheet.h"
#include "document/ui/storedcolorprofile.h"
#include "foundation/icc.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/icm/colorspace.h"
#include "imaging/icm/profilefolders.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <new>

namespace {

const QString kCaption = QStringLiteral("Color Management");                          // 1602
const QString kWriteFailed =
    QStringLiteral("An error occured writing the color space information to the document."); // 1600
const QString kLoad = QStringLiteral("Load...");                                         // 1612
const QString kNotRgbSource = QStringLiteral(
    "Sorry, that doesn't look like a valid profile for use as an RGB source color space."); // 1613
const QString kNotAProfile = QStringLiteral("Sorry, that is not a valid ICC color profile."); // 1614
const QString kUnreadable = QStringLiteral("Sorry, a problem occured accessing that file."); // 1615
const QString kNone = QStringLiteral("None");                                            // 1616
const QString kNoneText = QStringLiteral("Assume bitmaps are in the printer's color space."); // 1617
const QString kBuiltInText =
    QStringLiteral("This is a built-in color space. It does not require an ICC profile."); // 1618
const QString kReadError =
    QStringLiteral("There was an error loading the color space information from this file."); // 1619
const QString kNotSet = QStringLiteral("A color space has not been set for this file."); // 1620
const QString kMakeDefault =
    QStringLiteral("Click here to make this the default color space for new files."); // 1621
const QString kStoredInJob = QStringLiteral("This profile is stored in the job file."); // 1622
const QString kIsDefault =
    QStringLiteral("This is the default color space that will be assigned to new files."); // 1623
const QString kDefaultSet = QStringLiteral("Default color space has been set in job."); // 1808

// The image type under which the job's colour space is both read and written here, so the two
// directions must use the same value.
constexpr int kImageTypeIndividual = -2;
// The job's own profile sits after "None", the nine built-in spaces and a separator.
constexpr int kCurrentChoicePosition = 11;
constexpr int kChoiceRole = Qt::UserRole;

// Dialog-list position of each intent index: saturation is shown second.
constexpr int kIntentOfPosition[] = {CColorManagementSettings::Perceptual, CColorManagementSettings::Saturation,
                                     CColorManagementSettings::RelativeColorimetric,
                                     CColorManagementSettings::AbsoluteColorimetric};

// Holds the replaceable file chooser. It is returned by reference, so that SetColorProfileBrowser
// can assign to the same object BrowseColorProfile calls.
std::function<bool(QString&, QWidget*)>& Browser()
{
    static std::function<bool(QString&, QWidget*)> browser = [](QString& path, QWidget* parent) {
        // A relative path, and an empty one too, starts in the system's colour folder; an absolute
        // path starts in its own folder.
        const QString folder = QFileInfo(path).isRelative() ? GetColorDirectory() : QFileInfo(path).path();
        const QString chosen = QFileDialog::getOpenFileName(parent, QStringLiteral("Browse for Color Profile"), folder,
                                                            QStringLiteral("Color Profiles (*.icm *.icc)"));
        if (chosen.isEmpty())
            return false;
        path = chosen;
        return true;
    };
    return browser;
}

QString ColorDirectoryPrefix()
{
    // The closing slash makes the prefix end at a folder boundary. Without it, a folder "color"
    // would also match files in a neighbour called "colors".
    QString folder = QDir::cleanPath(GetColorDirectory());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Shortens a path inside the colour folder to the part below it: with the folder "C:/color",
// "C:/Color/sub/a.icc" becomes "sub/a.icc". A path elsewhere stays absolute but is cleaned.
// Choices are stored in this form, so the same file compares equal however it was given.
QString MakeProfilePathRelative(const QString& path)
{
    if (QFileInfo(path).isRelative())
        return path;
    const QString clean = QDir::cleanPath(path);
    const QString prefix = ColorDirectoryPrefix();
    return clean.startsWith(prefix, Qt::CaseInsensitive) ? clean.mid(prefix.size()) : clean;
}

// The way back from the short form. An empty or absolute path is returned as it is, and so is a
// relative one that cannot be resolved, which leaves the failure to whoever opens the file.
QString MakeProfilePathAbsolute(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isRelative())
        return path;
    CStringW resolved = path.toStdU16String();
    return ResolveColorProfilePath(resolved) ? QString::fromStdU16String(resolved) : path;
}

// Gives one of three levels: the full RGB source filter, the same without its limit on device
// classes, or a default filter when filters is off. In the last case classFilter has no effect.
ProfileFilter FilterFor(bool classFilter, bool filters)
{
    ProfileFilter filter = RgbSourceFilter();
    if (!filters)
        return {};
    if (!classFilter)
        filter.deviceClasses.clear();
    return filter;
}

// Separators are drawn as a line across the item at mid height.
class ChoiceDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An empty text marks a separator here. InsertChoice shows the path when a description is
        // missing, so a real profile does not end up with an empty text.
        if (index.data(Qt::DisplayRole).toString().isEmpty()) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Dark), 1));
            const int y = option.rect.center().y();
            painter->drawLine(option.rect.left() + 2, y, option.rect.right() - 2, y);
            painter->restore();
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A separator takes about half a line: a font height of 16 gives 10 pixels.
        if (index.data(Qt::DisplayRole).toString().isEmpty())
            size.setHeight(option.fontMetrics.height() / 2 + 2);
        return size;
    }
};

} // namespace

bool BrowseColorProfile(QString& path, QWidget* parent)
{
    return Browser()(path, parent);
}

// Replaces the chooser for later calls from this dialog and from BrowseColorProfile. The function
// must not be empty, since calling an empty std::function throws.
void SetColorProfileBrowser(std::function<bool(QString& path, QWidget* parent)> browser)
{
    Browser() = std::move(browser);
}

// ---- Basics -----------------------------------------------------------------------------

CColorManagementBasicsPpg::CColorManagementBasicsPpg(QWidget* parent) : QWidget(parent)
{
    m_enable = new QCheckBox(QStringLiteral("&Enable Color Management"), this);
    m_faithful = new QRadioButton(QStringLiteral("&View the most faithful image reproduction possible on the "
                                                 "monitor, without regard to the printer"),
                                  this);
    m_proof = new QRadioButton(
        QStringLiteral("View images on the monitor as they will appear when printed ('soft &proofing')"), this);
    m_proof->setEnabled(false);
    m_intent = new QComboBox(this);
    m_intent->addItems({QStringLiteral("Perceptual (recommended)"), QStringLiteral("Saturation"),
                        QStringLiteral("Relative Colorimetric"), QStringLiteral("Absolute Colorimetric")});
    auto* intentLabel = new QLabel(QStringLiteral("Rendering &intent:"), this);
    intentLabel->setBuddy(m_intent);
    m_enable->setObjectName(QString::number(IDC_ENABLE));
    m_faithful->setObjectName(QString::number(IDC_FAITHFUL));
    m_proof->setObjectName(QString::number(IDC_PROOF));
    m_intent->setObjectName(QString::number(IDC_INTENT));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enable);
    auto* options = new QVBoxLayout;
    options->setContentsMargins(20, 0, 0, 0);
    options->addWidget(m_faithful);
    options->addWidget(m_proof);
    auto* intentRow = new QHBoxLayout;
    intentRow->addWidget(intentLabel);
    intentRow->addWidget(m_intent);
    intentRow->addStretch();
    options->addLayout(intentRow);
    layout->addLayout(options);
    layout->addStretch();

    const auto changed = [this] { SetModified(true); };
    connect(m_enable, &QCheckBox::toggled, this, [this, changed] {
        UpdateEnabling();
        changed();
    });
    connect(m_intent, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
}

// Fills the page without counting as a change by the user. The signals are blocked for that, which
// also silences the handler that updates the enabling, so UpdateEnabling is called by hand.
void CColorManagementBasicsPpg::SetValues(bool enabled, bool softProofing, int intent)
{
    const QSignalBlocker blockEnable(m_enable);
    const QSignalBlocker blockIntent(m_intent);
    m_enable->setChecked(enabled);
    (softProofing ? m_proof : m_faithful)->setChecked(true);
    // Looks up the list position of the stored intent, the reverse of Intent(). An unknown value
    // keeps position 0, Perceptual.
    int position = 0;
    for (int i = 0; i < 4; ++i) {
        if (kIntentOfPosition[i] == intent)
            position = i;
    }
    m_intent->setCurrentIndex(position);
    UpdateEnabling();
    m_modified = false;
}

bool CColorManagementBasicsPpg::IsEnabledChecked() const
{
    return m_enable->isChecked();
}

bool CColorManagementBasicsPpg::IsProofingChecked() const
{
    return m_proof->isChecked();
}

int CColorManagementBasicsPpg::Intent() const
{
    // The position is -1 when the box has no selection; that case falls back to Perceptual instead
    // of reading outside the table.
    const int position = m_intent->currentIndex();
    return position >= 0 && position < 4 ? kIntentOfPosition[position] : CColorManagementSettings::Perceptual;
}

void CColorManagementBasicsPpg::SetModified(bool modified)
{
    m_modified = modified;
    // Only setting the flag sends the signal, so clearing it after an apply does not enable the
    // Apply button again. The "this->" is needed because the parameter hides the signal of the
    // same name.
    if (modified)
        emit this->modified();
}

void CColorManagementBasicsPpg::UpdateEnabling()
{
    m_faithful->setEnabled(m_enable->isChecked());
    m_intent->setEnabled(m_enable->isChecked());
}

// ---- Bitmaps ----------------------------------------------------------------------------

CColorManagementBitmapsPpg::CColorManagementBitmapsPpg(QWidget* parent) : QWidget(parent)
{
    m_list = new QListWidget(this);
    m_list->setItemDelegate(new ChoiceDelegate(m_list));
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    // Room for two lines is reserved, so the page keeps its layout when a selection has a short
    // description or none.
    m_description->setMinimumHeight(m_description->fontMetrics().height() * 2);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_path = new QLabel(this);
    m_path->setTextFormat(Qt::PlainText);
    m_icon = new QLabel(this);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_setDefault = new QPushButton(QStringLiteral("Set Default"), this);
    m_setDefault->setEnabled(false);
    m_list->setObjectName(QString::number(IDC_LIST));
    m_description->setObjectName(QString::number(IDC_DESCRIPTION));
    m_path->setObjectName(QString::number(IDC_PATH));
    m_icon->setObjectName(QString::number(IDC_ICON));
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_setDefault->setObjectName(QString::number(IDC_SET_DEFAULT));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Current file "), this));
    layout->addWidget(new QLabel(QStringLiteral("Use the following color space for images in this file:"), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(m_description);
    layout->addWidget(m_path);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_icon);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_setDefault);
    layout->addLayout(statusRow);

    connect(m_list, &QListWidget::currentRowChanged, this, &CColorManagementBitmapsPpg::OnSelectionChanged);
    connect(m_setDefault, &QPushButton::clicked, this, &CColorManagementBitmapsPpg::OnSetDefault);
}

// Reads the job's colour space into m_current. Without an open job it stays at its default and
// that is no error; a profile that cannot be read or parsed sets m_readError instead. The path of
// the job's own profile is left empty, and UpdateStatus and TakeSelection recognise it by that.
void CColorManagementBitmapsPpg::ReadDocumentSpace(CTheDocument& document)
{
    m_current = {};
    m_readError = false;
    try {
        if (!document.HasStore() || !document.IsOpen())
            return;
        // Filled on the side and assigned at the end, so a failure halfway does not leave a
        // half-read space in m_current.
        CColorSpaceChoice current;
        current.kind = document.GetColorProfileType(kImageTypeIndividual);
        if (current.kind == CColorSpaceChoice::KindProfile) {
            QByteArray bytes;
            if (!ReadStoredColorProfile(document, kImageTypeIndividual, bytes))
                throw std::runtime_error("the stored profile does not read");
            icc::MemorySource source(bytes.constData(), std::size_t(bytes.size()));
            if (ReadProfileDescription(source, {}, current.texts) < 0)
                throw std::runtime_error("the stored profile is damaged");
        }
        m_current = current;
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the profile, so it is passed on and not shown
        // as a damaged file.
        throw;
    } catch (...) {
        // Shown on the page as the read error.
        m_readError = true;
        m_current = {};
    }
}

// Rebuilds the list in a fixed order: "None", the built-in spaces, the job's own profile if it has
// one, the installed profiles, and "Load..." at the end, with separators between the groups.
// ReadDocumentSpace has to run first, as m_current decides both the contents and the selected row.
void CColorManagementBitmapsPpg::BuildList()
{
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_choices.clear();
    m_selection = -1;
    CColorSpaceChoice none;
    none.kind = CColorSpaceChoice::KindNone;
    none.texts.description = kNone;
    InsertChoice(-1, none);
    for (int id = kFirstStandardSpace; id <= kLastStandardSpace; ++id) {
        CColorSpaceChoice standard;
        standard.kind = id;
        standard.texts.description = StandardSpaceName(id);
        InsertChoice(-1, standard);
    }
    InsertChoice(-1, {});
    if (m_current.kind == CColorSpaceChoice::KindProfile) {
        InsertChoice(-1, m_current);
        InsertChoice(-1, {});
    }
    bool added = false;
    for (const InstalledProfile& profile : FindInstalledProfiles(RgbSourceFilter())) {
        CColorSpaceChoice choice;
        choice.kind = CColorSpaceChoice::KindProfile;
        choice.path = profile.path;
        choice.texts = profile.texts;
        // The insertion stands on the left of the "or" on purpose: with added first,
        // short-circuiting would skip the insertion after the first profile.
        added = InsertChoice(-1, choice) >= 0 || added;
    }
    if (added)
        InsertChoice(-1, {});
    // Keeps the default kind and differs from a separator by its text; OnSelectionChanged
    // recognises the kind and opens the file chooser.
    CColorSpaceChoice load;
    load.texts.description = kLoad;
    InsertChoice(-1, load);

    // After a read error nothing is selected, which makes UpdateStatus show the error.
    if (!m_readError) {
        // A built-in space uses its kind as its row. This works while "None" is row 0 and the ids
        // start at 1 without gaps; a change to the order above must be matched here and in
        // kCurrentChoicePosition.
        if (m_current.kind == CColorSpaceChoice::KindNone)
            Select(0);
        else if (m_current.kind >= kFirstStandardSpace && m_current.kind <= kLastStandardSpace)
            Select(m_current.kind);
        else if (m_current.kind == CColorSpaceChoice::KindProfile)
            Select(kCurrentChoicePosition);
    }
    UpdateTexts();
    UpdateStatus();
}

// Inserts the choice at the same index in m_choices and in the list, which is what lets a row
// number serve for both. A negative or too large position appends. Returns the row used.
int CColorManagementBitmapsPpg::InsertChoice(int position, CColorSpaceChoice choice)
{
    choice.path = MakeProfilePathRelative(choice.path);
    if (position < 0 || position > int(m_choices.size()))
        position = int(m_choices.size());
    auto* item = new QListWidgetItem;
    const QString text = choice.texts.description.isEmpty() ? choice.path : choice.texts.description;
    item->setText(text);
    // Without flags the entry can be neither selected nor enabled, so a click on the line does
    // nothing.
    if (choice.IsSeparator())
        item->setFlags(Qt::NoItemFlags);
    else
        item->setToolTip(MakeProfilePathAbsolute(choice.path));
    m_choices.insert(m_choices.begin() + position, std::move(choice));
    // Blocked so that OnSelectionChanged does not run while m_selection still holds the old row.
    const QSignalBlocker block(m_list);
    m_list->insertItem(position, item);
    // Keeps the selection on the same choice: with row 12 selected, an insertion at 11 makes it
    // 13.
    if (m_selection >= position)
        ++m_selection;
    return position;
}

// Checks a profile file and inserts it, taking its texts from the same read. Returns the new row
// or one of the Err codes; these must be negative, because callers tell them from a row by the
// sign.
int CColorManagementBitmapsPpg::AddProfile(int index, const QString& path, bool classFilter, bool filters)
{
    CColorSpaceChoice choice;
    choice.kind = CColorSpaceChoice::KindProfile;
    choice.path = MakeProfilePathAbsolute(path);
    switch (ReadProfileFileDescription(choice.path, FilterFor(classFilter, filters), choice.texts)) {
    case ProfileFileCheck::Unreadable:
        return ErrUnreadable;
    case ProfileFileCheck::NotAProfile:
        return ErrNotAProfile;
    case ProfileFileCheck::NotSuitable:
        return ErrNotRgbSource;
    case ProfileFileCheck::Usable:
        break;
    }
    return InsertChoice(index, choice);
}

// Selects a matching choice, or for a profile not yet in the list adds it and selects the new row.
// On failure the selection is unchanged and the result is negative. The job's own profile cannot
// be reached this way, as a profile without a path is turned down.
int CColorManagementBitmapsPpg::SelectChoice(int kind, const QString& path, bool classFilter, bool filters)
{
    if (kind == CColorSpaceChoice::KindProfile && path.isEmpty())
        return -1;
    // Stored paths are in the short form, so the one searched for must be too. Letter case is
    // ignored.
    const QString relative = MakeProfilePathRelative(path);
    for (int i = 0; i < int(m_choices.size()); ++i) {
        const CColorSpaceChoice& choice = m_choices[std::size_t(i)];
        if (choice.kind != kind)
            continue;
        if (kind == CColorSpaceChoice::KindProfile && choice.path.compare(relative, Qt::CaseInsensitive) != 0)
            continue;
        Select(i);
        return i;
    }
    if (kind != CColorSpaceChoice::KindProfile)
        return ErrNotAProfile;
    // After the last profile: before the separator and "Load..." at the end.
    int position = int(m_choices.size()) - 1;
    // Example with the job's profile in row 11, installed ones in 13 to 15, a separator in 16 and
    // "Load..." in 17: the position goes from 17 to 16, and the new profile joins its group. With
    // no profile in the list, row 9 is a built-in space, so the position stays at "Load..." and
    // the new profile goes between the separator and it.
    if (position > 0 && m_choices[std::size_t(position - 1)].IsSeparator()
        && m_choices[std::size_t(position - 2)].kind == CColorSpaceChoice::KindProfile)
        --position;
    const int added = AddProfile(position, path, classFilter, filters);
    if (added >= 0)
        Select(added);
    return added;
}

// Moves the list and m_selection together without a signal, so it can be called from within the
// selection handler. Row -1 means no selection.
void CColorManagementBitmapsPpg::Select(int row)
{
    const QSignalBlocker block(m_list);
    m_list->setCurrentRow(row);
    m_selection = row;
}

// Returns null when nothing is selected. The pointer leads into m_choices and is not to be kept
// across an insertion or a rebuild of the list.
const CColorSpaceChoice* CColorManagementBitmapsPpg::Selected() const
{
    return m_selection >= 0 && m_selection < int(m_choices.size()) ? &m_choices[std::size_t(m_selection)] : nullptr;
}

void CColorManagementBitmapsPpg::OnSelectionChanged(int row)
{
    // The list has already moved to the new row, while m_selection still holds the old one; that
    // is how the old row can be restored below.
    const int previous = m_selection;
    if (row < 0 || row >= int(m_choices.size())) {
        Select(previous);
        return;
    }
    if (m_choices[std::size_t(row)].IsSeparator()) {
        // Moves on in the direction of travel to a real choice.
        const int step = row > previous ? 1 : -1;
        // Going down from row 9 onto the separator in row 10 leads to row 11; going up from 11
        // leads to 9. If no real choice lies that way, the old row comes back.
        int next = row + step;
        while (next >= 0 && next < int(m_choices.size()) && m_choices[std::size_t(next)].IsSeparator())
            next += step;
        if (next < 0 || next >= int(m_choices.size())) {
            Select(previous);
            return;
        }
        row = next;
    }
    const CColorSpaceChoice& choice = m_choices[std::size_t(row)];
    if (choice.kind == CColorSpaceChoice::KindOther) {
        OnLoad(previous);
        return;
    }
    Select(row);
    UpdateTexts();
    UpdateStatus();
    m_modified = true;
    emit modified();
}

void CColorManagementBitmapsPpg::OnLoad(int previous)
{
    // "Load..." is an action and not a choice, so the old row is restored before the chooser
    // opens; cancelling then needs no further work.
    Select(previous);
    const CColorSpaceChoice* selected = Selected();
    // The path is copied here because SelectChoice may insert into m_choices, after which the
    // selected pointer would no longer be valid.
    QString path = selected && selected->kind == CColorSpaceChoice::KindProfile ? selected->path : QString();
    if (!BrowseColorProfile(path, this))
        return;
    // The device class is not checked for a file the user picks, but the rest of the RGB source
    // filter still applies. A file already listed is merely selected.
    const int result = SelectChoice(CColorSpaceChoice::KindProfile, path, false, true);
    if (result < 0) {
        Select(previous);
        QApplication::beep();
        const QString& text = result == ErrNotRgbSource ? kNotRgbSource : result == ErrNotAProfile ? kNotAProfile
                                                                                                   : kUnreadable;
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    UpdateTexts();
    UpdateStatus();
    m_modified = true;
    emit modified();
}

// Writes the selection into the program-wide settings at once, without waiting for OK or Apply.
// The file name is replaced only for a profile; for other kinds the earlier one stays.
// UpdateStatus then finds the selection equal to the default and disables the button.
void CColorManagementBitmapsPpg::OnSetDefault()
{
    const CColorSpaceChoice* selected = Selected();
    if (!selected)
        return;
    CColorManagementSettings& settings = GetColorManagementSettings();
    settings.bitmapSpace = selected->kind;
    if (selected->kind == CColorSpaceChoice::KindProfile)
        settings.iccFile = selected->path.toStdU16String();
    UpdateStatus();
}

void CColorManagementBitmapsPpg::UpdateTexts()
{
    const CColorSpaceChoice* selected = Selected();
    QString description;
    QString path;
    if (selected) {
        if (selected->kind == CColorSpaceChoice::KindNone)
            description = kNoneText;
        else if (selected->kind >= kFirstStandardSpace && selected->kind <= kLastStandardSpace)
            description = kBuiltInText;
        else if (selected->kind == CColorSpaceChoice::KindProfile)
            description = selected->texts.copyright;
        path = MakeProfilePathAbsolute(selected->path);
    }
    m_description->setText(description);
    m_path->setToolTip(path);
    // The label may not have its final width yet, so at least 300 pixels are assumed. The tooltip
    // holds the full path when the middle is cut out.
    m_path->setText(m_path->fontMetrics().elidedText(path, Qt::ElideMiddle, qMax(m_path->width(), 300)));
}

void CColorManagementBitmapsPpg::UpdateStatus()
{
    const CColorSpaceChoice* selected = Selected();
    const CColorManagementSettings& settings = GetColorManagementSettings();
    QString text;
    bool warning = false;
    bool canSetDefault = false;
    // The order of the tests matters: no selection comes first, since the others read through the
    // pointer, and the job's own profile comes before the comparison with the default, since it
    // has no path that could serve as a default for new files.
    if (!selected) {
        warning = true;
        text = m_readError ? kReadError : kNotSet;
    } else if (selected->kind == CColorSpaceChoice::KindOther) {
        // "Load..." says nothing.
    } else if (selected->kind == CColorSpaceChoice::KindProfile && selected->path.isEmpty()) {
        text = kStoredInJob;
    } else if (selected->kind == settings.bitmapSpace
               && (selected->kind != CColorSpaceChoice::KindProfile
                   || selected->path == QString::fromStdU16String(settings.iccFile))) {
        text = kIsDefault;
    } else {
        text = kMakeDefault;
        canSetDefault = true;
    }
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_icon->setPixmap(warning ? style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize) : QPixmap());
    m_icon->setVisible(warning);
    m_status->setText(text);
    m_setDefault->setEnabled(canSetDefault);
}

// Takes the snapshot that Apply works from. Kind 0 stands for no selection.
void CColorManagementBitmapsPpg::TakeSelection()
{
    const CColorSpaceChoice* selected = Selected();
    if (!selected) {
        m_selectedKind = 0;
        m_selectedPath.clear();
        m_changed = false;
        return;
    }
    m_selectedKind = selected->kind;
    m_selectedPath = selected->path;
    // A profile with a path counts as a change, while the job's own, without one, does not need
    // writing again. Other kinds count only when they differ from what was read, so choosing
    // another built-in space and returning to the first gives no change.
    m_changed = m_selectedKind == CColorSpaceChoice::KindProfile ? !m_selectedPath.isEmpty()
                                                                 : m_selectedKind != m_current.kind;
}

// ---- the sheet --------------------------------------------------------------------------

CColorManagementDlg::CColorManagementDlg(CTheDocument& document, QWidget* parent)
    : CPropertySheet(kCaption, parent), m_document(document)
{
    m_basics = new CColorManagementBasicsPpg(m_tabs);
    m_bitmaps = new CColorManagementBitmapsPpg(m_tabs);
    m_tabs->addTab(m_basics, QStringLiteral("Basics"));
    m_tabs->addTab(m_bitmaps, QStringLiteral("Bitmaps"));
    resize(520, 440);

    const auto modified = [this] { m_apply->setEnabled(true); };
    connect(m_basics, &CColorManagementBasicsPpg::modified, this, modified);
    connect(m_bitmaps, &CColorManagementBitmapsPpg::modified, this, modified);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        ApplyPages();
        m_apply->setEnabled(false);
    });

    const CColorManagementSettings& settings = GetColorManagementSettings();
    m_basics->SetValues(settings.enabled, settings.softProofing, settings.intent);
    // BuildList uses what this call reads, so the order is fixed.
    m_bitmaps->ReadDocumentSpace(m_document);
    m_bitmaps->BuildList();
    m_bitmaps->SetModified(false);
}

QAbstractButton* CColorManagementDlg::ApplyButton() const
{
    return m_apply;
}

int CColorManagementDlg::DoModal()
{
    return exec();
}

void CColorManagementDlg::accept()
{
    ApplyPages();
    QDialog::accept();
}

bool CColorManagementDlg::ApplyPages()
{
    // The last changed page applies everything, once.
    m_bitmaps->TakeSelection();
    const bool bitmapsChanged = m_bitmaps->IsModified();
    // With the Bitmaps page modified, this call returns at once and Apply(1) does the work;
    // otherwise this call does it and there is no second one. The flags are cleared afterwards
    // because Apply still reads them.
    int written = Apply(0);
    if (bitmapsChanged)
        written = Apply(1);
    m_basics->SetModified(false);
    m_bitmaps->SetModified(false);
    return written != 0;
}

// Stores the settings and then the job's space. Returns 0 when writing to the job failed and 1
// otherwise, which includes the case of no open job; the settings are kept even if the job could
// not be written.
int CColorManagementDlg::Apply(int page)
{
    if (page == 0 && m_bitmaps->IsModified())
        return 1;
    CColorManagementSettings& settings = GetColorManagementSettings();
    settings.enabled = m_basics->IsEnabledChecked();
    settings.softProofing = m_basics->IsProofingChecked();
    settings.intent = m_basics->Intent();
    int result = 1;
    if (m_document.HasStore() && m_document.IsOpen()) {
        // A changed selection is written as chosen. If nothing is selected and colour management
        // is on, the job gets the default space instead, and the user is told, since that was not
        // asked for on the page.
        if (m_bitmaps->IsChanged() && m_bitmaps->SelectedKind() != 0) {
            if (!WriteJobSpace(m_bitmaps->SelectedKind(), m_bitmaps->SelectedPath())) {
                AfxMessageBox(kWriteFailed, MB_OK | MB_ICONERROR);
                result = 0;
            }
        } else if (settings.enabled && m_bitmaps->SelectedKind() == 0) {
            if (WriteJobSpace(settings.bitmapSpace, QString::fromStdU16String(settings.iccFile))) {
                AfxMessageBox(kDefaultSet, MB_OK | MB_ICONINFORMATION);
            } else {
                AfxMessageBox(kWriteFailed, MB_OK | MB_ICONERROR);
                result = 0;
            }
        }
    }
    // Every view repaints with the new settings.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->update();
    return result;
}

// Writes a profile from its file, for which the stored short path must be made absolute again, and
// any other kind by its id. Exceptions become false, apart from lack of memory, which is passed
// on.
bool CColorManagementDlg::WriteJobSpace(int kind, const QString& path)
{
    try {
        if (kind == CColorSpaceChoice::KindProfile)
            return m_document.SetColorProfile(MakeProfilePathAbsolute(path).toStdU16String(), kImageTypeIndividual);
        return m_document.SetColorProfileID(kind, kImageTypeIndividual);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // Reported by the caller as the failed write.
        return false;
    }
}

// Runs the dialog for one document and returns true when it was closed with OK. Changes made with
// Apply remain even if the result is false.
bool OnColorManagement(QWidget* parent, CTheDocument& document)
{
    CColorManagementDlg dialog(document, parent);
    return dialog.DoModal() == QDialog::Accepted;
}
