/*
 * Builds the strip of filter controls and keeps it in step with the options and the document. A
 * click writes one setting into the options and fires ImageFilterEvent on the document; the panel
 * subscribes to that document, so the event also brings it to ShowSettings, which sets the
 * controls from the options. The folder and family lists are filled from the document, and beside
 * each runs a vector of ids whose places equal the values of the list's rows. Document events
 * refill the lists at once while the panel is active; otherwise the fill is marked pending and
 * OnActiveChange makes up for it.
 */
#include "modes/images/imagefilterdlg.h"

#include "controls/menulist.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "document/store/matchevents.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "foundation/collation.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/images/imagepanelevents.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

const QString kAll = QStringLiteral("[All]");

// The radios in the order they stand, with their modes.
const std::pair<int, const char*> kRadios[] = {
    {ImageFilterSettings::All, "all"},
    {ImageFilterSettings::Matched, "matched"},
    {ImageFilterSettings::Using, "using"},
    {ImageFilterSettings::Pose, "pose"},
    {ImageFilterSettings::InQueue, "in queue"},
    {ImageFilterSettings::Duplicates, "duplicates"},
    {ImageFilterSettings::EyesClosed, "eyes closed"},
    {ImageFilterSettings::Retouch, "retouch"},
    {ImageFilterSettings::NoFaces, "no faces"},
    {ImageFilterSettings::MultipleFaces, "multiple faces"},
};

// Labels ordered without regard to case; of labels equal but for case the first met stays.
std::vector<std::pair<QString, CObjectID>> OrderedLabels(const std::vector<std::pair<QString, CObjectID>>& labels)
{
    std::vector<std::pair<QString, CObjectID>> ordered;
    std::set<QString> seen;
    for (const auto& entry : labels) {
        // The check runs before the sort, so the input order decides which label stays: "Team" met
        // before "TEAM" leaves only "Team" and its id.
        if (seen.insert(entry.first.toCaseFolded()).second)
            ordered.push_back(entry);
    }
    // The sort is stable, so labels that collate as equal keep their input order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return CollatesBefore(a.first, b.first); });
    return ordered;
}

// Picks the restriction at `index` of a list (none for index 0 or a stale index), which the
// list then shows; the other restriction goes back to none.
void PickRestriction(CMenuList& list, const std::vector<CObjectID>& ids, int index, CObjectID& picked,
                     CMenuList& otherList, CObjectID& other)
{
    otherList.SelectInt(0);
    other = CObjectID();
    // The row's value is also its place in `ids`. With three ids, the empty one and two folders, 1
    // and 2 are picks, while 0, 3 and a negative index all mean none.
    picked = index > 0 && index < int(ids.size()) ? ids[size_t(index)] : CObjectID();
    list.SelectInt(picked.IsEmpty() ? 0 : index);
}

// Fills a restriction list: `first` for none, then the labels in order, the chosen restriction
// selected while it is still listed, else none. Answers the restriction the list shows.
CObjectID FillRestrictionList(CMenuList& list, std::vector<CObjectID>& ids, const QString& first,
                              const std::vector<std::pair<QString, CObjectID>>& labels, const CObjectID& chosen)
{
    list.RemoveAllItems();
    // Place 0 holds the empty id for the `first` row, so a row's value indexes the vector without
    // an offset.
    ids.assign(1, CObjectID());
    list.AddItem(CMenuList::IntValue(0), first, chosen.IsEmpty());
    bool selected = chosen.IsEmpty();
    for (const auto& [text, id] : OrderedLabels(labels)) {
        const bool current = id == chosen;
        selected = selected || current;
        // The value is taken before the id is appended, which makes it the place the id is about
        // to get: 1 for the first label.
        list.AddItem(CMenuList::IntValue(int(ids.size())), text, current);
        ids.push_back(id);
    }
    // The chosen object has no row, because it is gone or because its label was dropped as a
    // repeat, so the restriction falls back to none.
    if (!selected)
        list.SelectInt(0);
    // The clamp keeps the index inside the vector whatever value the list reports; place 0 always
    // exists here.
    return ids[size_t(std::clamp(list.GetCurInt(), 0, int(ids.size()) - 1))];
}

} // namespace

CImageFilterDlg::CImageFilterDlg(CTheDocument& document, QWidget* parent) : CFilterBar(document, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 0);
    outer->setSpacing(2);
    auto* row1 = new QHBoxLayout;
    auto* rowModes = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    outer->addLayout(row1);
    outer->addLayout(rowModes);
    outer->addLayout(row2);
    const auto radio = [&](int mode, const char* text, QHBoxLayout* row) {
        auto* button = new QRadioButton(QString::fromLatin1(text), this);
        // Qt does not let the checked button of an exclusive group be unchecked by itself, yet
        // ShowSettings must be able to clear them all: Tagged and Ordered have no radio here.
        // ShowSettings therefore does the excluding, and it also checks a radio again that a
        // second click has unchecked.
        button->setAutoExclusive(false);
        m_radios[mode] = button;
        row->addWidget(button);
        // Connected to clicked, which setChecked does not emit, so ShowSettings can set the
        // buttons without starting another round of events.
        connect(button, &QRadioButton::clicked, this, [this, mode] {
            GetOptions().ImagesFilter = mode;
            FireFilter();
        });
        return button;
    };
    const auto check = [&](const char* text, QHBoxLayout* row) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        row->addWidget(box);
        return box;
    };
    // The places in kRadios are fixed in this layout: 0 to 2 stand before the bracket, 3 before
    // the pose list and 4 to 9 in the second row. A change to the table has to be followed in
    // these loops.
    for (int i = 0; i < 3; ++i)
        radio(kRadios[i].first, kRadios[i].second, row1);
    m_open = new QLabel(QStringLiteral("("), this);
    row1->addWidget(m_open);
    m_primary = check("primary", row1);
    m_poses = check("poses", row1);
    m_close = new QLabel(QStringLiteral(")"), this);
    row1->addWidget(m_close);
    radio(kRadios[3].first, kRadios[3].second, row1);
    m_poseList = new CMenuList(this);
    m_poseList->setMinimumWidth(90);
    row1->addWidget(m_poseList);
    m_orDefault = check("or default", row1);
    row1->addStretch(1);
    for (int i = 4; i < 10; ++i)
        radio(kRadios[i].first, kRadios[i].second, rowModes);
    rowModes->addStretch(1);

    m_not = check("(not)", row2);
    row2->addWidget(new QLabel(QStringLiteral("only"), this));
    m_subjects = check("subjects", row2);
    m_folders = check("folders", row2);
    m_families = check("families", row2);
    row2->addSpacing(12);
    row2->addWidget(new QLabel(QStringLiteral("Folder"), this));
    m_folderList = new CMenuList(this);
    m_folderList->setMinimumWidth(140);
    row2->addWidget(m_folderList);
    row2->addWidget(new QLabel(QStringLiteral("Family"), this));
    m_familyList = new CMenuList(this);
    m_familyList->setMinimumWidth(140);
    row2->addWidget(m_familyList);
    row2->addStretch(1);
    outer->addWidget(MakeLine());

    // Flips the option instead of reading the box; the event that follows sets the box from the
    // option, so the option decides if the two ever differ.
    const auto toggle = [this](QCheckBox* box, bool COptions::*setting) {
        connect(box, &QCheckBox::clicked, this, [this, setting] {
            GetOptions().*setting = !(GetOptions().*setting);
            FireFilter();
        });
    };
    toggle(m_not, &COptions::ImagesFilterNot);
    toggle(m_primary, &COptions::ImagesFilterUsingPrimary);
    toggle(m_poses, &COptions::ImagesFilterUsingPoses);
    toggle(m_orDefault, &COptions::ImagesFilterDefault);
    for (QCheckBox* box : {m_subjects, m_folders, m_families})
        connect(box, &QCheckBox::clicked, this, &CImageFilterDlg::OnMatchedChecks);
    connect(m_poseList, &CMenuList::picked, this, [this] { PickPose(m_poseList->GetCurText()); });
    connect(m_folderList, &CMenuList::picked, this, [this] { RunCommand([this] { PickFolder(m_folderList->GetCurInt()); }); });
    connect(m_familyList, &CMenuList::picked, this, [this] { RunCommand([this] { PickFamily(m_familyList->GetCurInt()); }); });

    // Subscribed only once the controls exist, since OnEvent and ShowSettings use them without
    // checking for null.
    m_document.Subscribe(this);
    // A job open before the panel was made fills the lists once the panel is shown.
    if (m_document.HasStore() && m_document.IsOpen())
        m_posesPending = m_foldersPending = m_familiesPending = true;
    ShowSettings();
}

// Null for a mode without a radio, such as Tagged or Ordered.
QRadioButton* CImageFilterDlg::ModeRadio(int mode) const
{
    const auto found = m_radios.find(mode);
    return found == m_radios.end() ? nullptr : found->second;
}

// Takes the bit's value, 1, 2 or 4, not its number. Families are 2 and folders 4, although folders
// stand first on the strip.
QCheckBox* CImageFilterDlg::MatchedCheck(int bit) const
{
    switch (bit) {
    case 1: return m_subjects;
    case 2: return m_families;
    case 4: return m_folders;
    default: return nullptr;
    }
}

// `retouch` stays null here; a caller that tests many images sets its own set to avoid a read for
// each one.
ImageFilterSettings CImageFilterDlg::GetFilter() const
{
    ImageFilterSettings filter = ImageFilterSettings::FromOptions();
    filter.folder = m_folder;
    filter.family = m_family;
    return filter;
}

void CImageFilterDlg::OnActiveChange(bool active)
{
    if (!active)
        return;
    // Runs only the fills that were put off; each clears its own mark. The fills ask IsActive
    // again, so it must already answer true here, or they are put off once more.
    RunCommand([this] {
        if (m_posesPending)
            FillPoses();
        if (m_foldersPending)
            FillFolders();
        if (m_familiesPending)
            FillFamilies();
    });
}

// The event carries no settings: listeners read them back, so the options and restrictions must be
// written before this call.
void CImageFilterDlg::FireFilter()
{
    ImageFilterEvent event;
    m_document.FireEvent(event);
}

void CImageFilterDlg::OnMatchedChecks()
{
    // Subjects and folders checked give 1 + 4 = 5; no box checked gives 0, which switches the
    // matched test off.
    GetOptions().ImagesFilterMatched =
        (m_subjects->isChecked() ? 1 : 0) + (m_families->isChecked() ? 2 : 0) + (m_folders->isChecked() ? 4 : 0);
    FireFilter();
}

void CImageFilterDlg::ShowSettings()
{
    // Read through FromOptions, so a stored mode out of range shows as All, just as the filter
    // treats it.
    const ImageFilterSettings filter = ImageFilterSettings::FromOptions();
    for (const auto& [mode, button] : m_radios)
        button->setChecked(mode == filter.mode);
    m_primary->setChecked(filter.usingPrimary);
    m_poses->setChecked(filter.usingPoses);
    m_orDefault->setChecked(filter.orDefault);
    m_not->setChecked(filter.inverted);
    const bool usingMode = filter.mode == ImageFilterSettings::Using;
    for (QWidget* control : std::initializer_list<QWidget*>{m_open, m_close, m_primary, m_poses})
        control->setEnabled(usingMode);
    const bool poseMode = filter.mode == ImageFilterSettings::Pose;
    m_poseList->setEnabled(poseMode);
    m_orDefault->setEnabled(poseMode);
    m_subjects->setChecked(filter.matched & 1);
    m_families->setChecked(filter.matched & 2);
    m_folders->setChecked(filter.matched & 4);
}

void CImageFilterDlg::PickPose(const QString& pose)
{
    GetOptions().ImagesFilterUsingPose = pose;
    FireFilter();
}

void CImageFilterDlg::PickFolder(int index)
{
    PickRestriction(*m_folderList, m_folderIds, index, m_folder, *m_familyList, m_family);
    FireFilter();
}

void CImageFilterDlg::PickFamily(int index)
{
    PickRestriction(*m_familyList, m_familyIds, index, m_family, *m_folderList, m_folder);
    FireFilter();
}

// The labels of the parent chain joined with "/" before the folder's name; each folder is
// looked up once per fill. A damaged tree may loop: the label then starts where the loop
// closes.
QString CImageFilterDlg::FolderLabel(const CObjectID& folder, std::map<CObjectID, QString>& labels)
{
    std::vector<CObjectID> chain;
    std::set<CObjectID> seen;
    const QString* above = nullptr;
    // Climbs until a folder whose label is known, the top, or a folder already met. For C in B in
    // A with A known, the chain is C, B and `above` is "A"; the walk back then stores "A/B" and
    // "A/B/C".
    for (CObjectID at = folder; !at.IsEmpty(); at = m_document.GetParentFolder(at)) {
        const auto found = labels.find(at);
        if (found != labels.end()) {
            above = &found->second;
            break;
        }
        // If X and Y are each other's parent, asking for X collects X and Y and stops at the
        // second X; the label is "Y/X".
        if (!seen.insert(at).second)
            break;
        chain.push_back(at);
    }
    QString text = above ? *above : QString();
    // A flag rather than a test for empty text, so that a top folder with an empty name still gets
    // its slash: "/B".
    bool first = above == nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const QString own = QString::fromStdU16String(m_document.GetFolderName(*it));
        text = first ? own : text + QLatin1Char('/') + own;
        first = false;
        labels[*it] = text;
    }
    return text;
}

bool CImageFilterDlg::PutOffWhileHidden(bool& pending)
{
    if (IsActive())
        return false;
    pending = true;
    return true;
}

void CImageFilterDlg::FillFolders()
{
    if (PutOffWhileHidden(m_foldersPending))
        return;
    std::map<CObjectID, QString> labels;
    std::vector<std::pair<QString, CObjectID>> all;
    for (const CObjectID& folder : m_document.GetFolders())
        all.emplace_back(FolderLabel(folder, labels), folder);
    // A refill keeps the restriction while its folder still has a row and drops it otherwise. The
    // event follows in both cases.
    m_folder = FillRestrictionList(*m_folderList, m_folderIds, kAll, all, m_folder);
    m_foldersPending = false;
    FireFilter();
}

void CImageFilterDlg::FillFamilies()
{
    if (PutOffWhileHidden(m_familiesPending))
        return;
    // Shared by the whole fill, so families in the same folder do not climb its parents again.
    std::map<CObjectID, QString> folderLabels;
    std::vector<std::pair<QString, CObjectID>> all;
    for (const CObjectID& family : m_document.GetFamilies()) {
        const QString name = QString::fromStdU16String(m_document.GetFamilyName(family));
        const CObjectID folder = m_document.GetFamilyFolder(family);
        // A family "Reds" in folder A/B is listed as "A/B/Reds", and one without a folder as
        // "Reds".
        all.emplace_back(folder.IsEmpty() ? name : FolderLabel(folder, folderLabels) + QLatin1Char('/') + name, family);
    }
    m_family = FillRestrictionList(*m_familyList, m_familyIds, QStringLiteral("-"), all, m_family);
    // The folder restriction is taken again from the row its list shows, so the two agree before
    // the event goes out. Without ids there is no restriction.
    m_folder = m_folderIds.empty() ? CObjectID()
                                   : m_folderIds[size_t(std::clamp(m_folderList->GetCurInt(), 0, int(m_folderIds.size()) - 1))];
    m_familiesPending = false;
    FireFilter();
}

void CImageFilterDlg::FillPoses()
{
    if (PutOffWhileHidden(m_posesPending))
        return;
    // The set merges poses that subjects, families and folders share into one row and gives the
    // rows their order.
    std::set<QString> names;
    for (const CPoseSet& poses : {m_document.GetSubjectPoses(), m_document.GetFamilyPoses(), m_document.GetFolderPoses()}) {
        for (const CStringW& pose : poses)
            names.insert(QString::fromStdU16String(pose));
    }
    m_poseList->RemoveAllItems();
    int value = 1;
    for (const QString& name : names)
        m_poseList->AddItem(CMenuList::IntValue(value++), name, name == GetOptions().ImagesFilterUsingPose);
    m_posesPending = false;
    // In pose mode the option must name what the list shows, so the list's current text replaces
    // the stored pose and the view is told. In other modes the stored pose stays, even if the list
    // lacks it.
    if (GetOptions().ImagesFilter == ImageFilterSettings::Pose) {
        GetOptions().ImagesFilterUsingPose = m_poseList->GetCurText();
        FireFilter();
    }
}

// Begin, change, change, end answers false, false, false, true: one fill for the batch. A change
// outside a batch answers true at once, and a batch without changes gives no fill. One flag is
// kept, not a depth, so batches are expected one after another.
bool CImageFilterDlg::BatchedFill::FillNow(bool begin, bool end, bool change)
{
    if (begin) {
        batch = true;
        changed = false;
    } else if (end) {
        batch = false;
        return changed;
    } else if (change) {
        if (batch)
            changed = true;
        return !batch;
    }
    return false;
}

long CImageFilterDlg::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (EventCast<FileNewEvent>(event) || EventCast<FileOpenEvent>(event)) {
            // Folders are filled before families because FillFamilies reads the folder restriction
            // back from the folder list.
            FillPoses();
            FillFolders();
            FillFamilies();
        } else if (EventCast<FileCloseEvent>(event)) {
            // The ids go together with the rows, since a row's value is used as an index into
            // them.
            m_folderList->RemoveAllItems();
            m_familyList->RemoveAllItems();
            m_folderIds.clear();
            m_familyIds.clear();
            m_folder = CObjectID();
            m_family = CObjectID();
        } else if (EventCast<ImageFilterEvent>(event)) {
            ShowSettings();
        } else {
            // Three separate tests, not a chain: each list follows its own batches, and an event
            // that concerns none of them leaves all three unfilled. The poses are refilled on
            // match changes because they are collected from the matched objects.
            if (m_matchFill.FillNow(EventCast<MatchMultipleBeginEvent>(event), EventCast<MatchMultipleEndEvent>(event),
                                    EventCast<MatchChangedEvent>(event)))
                FillPoses();
            if (m_folderFill.FillNow(EventCast<FolderMultipleBeginEvent>(event), EventCast<FolderMultipleEndEvent>(event),
                                     EventCast<AddFolderEvent>(event) || EventCast<RemoveFolderEvent>(event) ||
                                         EventCast<RenameFolderEvent>(event) || EventCast<MoveFolderEvent>(event)))
                FillFolders();
            if (m_familyFill.FillNow(EventCast<FamilyMultipleBeginEvent>(event), EventCast<FamilyMultipleEndEvent>(event),
                                     EventCast<AddFamilyEvent>(event) || EventCast<RemoveFamilyEvent>(event) ||
                                         EventCast<RenameFamilyEvent>(event) || EventCast<MoveFamilyEvent>(event)))
                FillFamilies();
        }
    });
    return 0;
}
