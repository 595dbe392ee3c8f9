/*
 * Keeps a strip of cells in step with the images of one object and carries out the user's choice
 * of primary image, poses and retouching on them. ShowObject and StepTo both go through LoadObject
 * to Reload, which matches the cells to the document, renews the image-to-cell index and refreshes
 * the status icons and the pose control. Edits are written to the document, whose events come back
 * through OnEvent and redraw or reload what they touch. Three snapshots, previous, current and
 * next, serve undo and stepping between objects. While the strip is hidden, reloading is put off
 * until SetActive shows it.
 */
#include "modes/poses/posesimagesview.h"

#include "controls/dialogunits.h"
#include "controls/frameedge.h"
#include "controls/keystate.h"
#include "document/core/document.h"
#include "document/resources/aspectratios.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "document/store/matchevents.h"
#include "document/store/matchtypes.h"
#include "document/store/peopleevents.h"
#include "document/store/selectevents.h"
#include "document/ui/editimage.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/common/celllayoutbar.h"
#include "modes/poses/posescommands.h"
#include "modes/common/panecommands.h"
#include "modes/common/selectedcells.h"
#include "modes/poses/poses.h"
#include "modes/poses/posesassignctl.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>

#include <algorithm>
#include <set>

namespace {

const char* const kAskRemoveImages = "Are you sure you want to delete these images?"; // 833

// Dialog units.
constexpr double kTopRowHeight = 16;
constexpr double kStatusMargin = 3.5;
constexpr double kStatusGap = 2.5;
constexpr int kIconSize = 16;

constexpr int kLargestAcross = 16;
constexpr int kLargestDown = 16;

// Returns a copy, since the item is freed with its cell. A null item gives an empty ID.
CObjectID ItemImage(CellItem item)
{
    return item ? *reinterpret_cast<const CObjectID*>(item) : CObjectID();
}

QFont ViewFont(double heightUnits)
{
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("MS Shell Dlg 2"));
    // Qt refuses a pixel size of zero or less, so a tiny height still asks for one pixel.
    font.setPixelSize(std::max(1, DialogUnitsToPixelsY(heightUnits)));
    font.setWeight(QFont::Normal);
    return font;
}

// The pictures of the status icons: blank, grey, red and pale triangles, a face, a brush.
void DrawStatusIcon(QPainter& dc, const QRect& box, int icon)
{
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing);
    dc.fillRect(box, QColor(0xF4, 0xF4, 0xF4));
    const QRectF r = QRectF(box).adjusted(2, 2, -2, -2);
    // Icons 1 to 3 share one shape and take their colour from the table at icon - 1. A number with
    // no branch here, such as 0, leaves just the pale box.
    if (icon >= 1 && icon <= 3) {
        static const QColor colours[] = {QColor(0x80, 0x80, 0x80), QColor(0xE0, 0x20, 0x20), QColor(0xE8, 0xC8, 0xC8)};
        QPainterPath triangle;
        triangle.moveTo(r.right(), r.top());
        triangle.lineTo(r.right(), r.bottom());
        triangle.lineTo(r.left(), r.bottom());
        triangle.closeSubpath();
        dc.fillPath(triangle, colours[icon - 1]);
    } else if (icon == 4) {
        dc.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        dc.setBrush(QColor(0xFF, 0xD8, 0xA0));
        dc.drawEllipse(r);
        dc.setBrush(QColor(0x40, 0x40, 0x40));
        dc.drawEllipse(QPointF(r.left() + r.width() * 0.33, r.top() + r.height() * 0.4), 1, 1);
        dc.drawEllipse(QPointF(r.left() + r.width() * 0.67, r.top() + r.height() * 0.4), 1, 1);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock; 140
        // degrees from 200 run through the bottom of the circle and make a smile.
        dc.drawArc(r.adjusted(3, 3, -3, -3), 200 * 16, 140 * 16);
    } else if (icon == 5) {
        dc.setPen(QPen(QColor(0x80, 0x50, 0x20), 2));
        dc.drawLine(QPointF(r.right(), r.top()), QPointF(r.center().x(), r.center().y()));
        dc.setPen(Qt::NoPen);
        dc.setBrush(QColor(0x30, 0x60, 0xD0));
        dc.drawEllipse(QRectF(r.left(), r.center().y() - 1, r.width() / 2 + 1, r.height() / 2 + 1));
    }
    dc.restore();
}

} // namespace

// The three status icons of the current object.
class CPosesImagesView::CStatusCtl : public QWidget {
public:
    explicit CStatusCtl(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("status")); }

    bool hasObject = false;
    bool showPoseIcon = false;
    bool showRetouchIcon = false;
    int matchStatus = 0;
    bool poseMissing = false;
    bool retouchPending = false;
    // A negative width tells LayoutChildren to work it out again. The field hides QWidget::width()
    // inside this class, so painting code here has to measure with rect().
    int width = -1;

    // An icon that is switched on but has nothing to report gives 0, a blank box, so the ones
    // after it keep their places. Match status 2 with a pose missing and no retouching pending
    // gives 2, 4, 0 when both optional icons are on. Without an object the list is empty.
    QList<int> Icons() const
    {
        QList<int> icons;
        if (!hasObject)
            return icons;
        icons << (matchStatus >= 1 && matchStatus <= 3 ? matchStatus : 0);
        if (showPoseIcon)
            icons << (poseMissing ? 4 : 0);
        if (showRetouchIcon)
            icons << (retouchPending ? 5 : 0);
        return icons;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        const QPalette& palette = this->palette();
        const QRect client = rect();
        dc.fillRect(client, palette.color(QPalette::Button));
        DrawFrameEdge(dc, client, palette.color(QPalette::Light), palette.color(QPalette::Dark));
        int x = client.left() + DialogUnitsToPixelsX(kStatusMargin);
        for (int icon : Icons()) {
            const int y = client.top() + (client.height() - kIconSize) / 2;
            DrawFrameEdge(dc, QRect(x - 1, y - 1, kIconSize + 2, kIconSize + 2), palette.color(QPalette::Shadow),
                          palette.color(QPalette::Light));
            DrawStatusIcon(dc, QRect(x, y, kIconSize, kIconSize), icon);
            x += kIconSize + DialogUnitsToPixelsX(kStatusGap);
        }
    }
};

// The cells; with the focus a small marker shows at the strip's bottom right.
class CPosesImagesView::CListCtl : public COwnerCellCtl {
public:
    // The marker is held as a reference to the view's pointer because the list is created before
    // the label. The focus handlers thus see the label once it exists, and their null tests cover
    // the time before.
    CListCtl(CPosesImagesView* view, QLabel*& marker) : COwnerCellCtl(1, 1, 0, view), m_marker(marker) {}

protected:
    void OnCtlSetFocus() override
    {
        COwnerCellCtl::OnCtlSetFocus();
        if (m_marker)
            m_marker->show();
    }
    void OnCtlKillFocus() override
    {
        COwnerCellCtl::OnCtlKillFocus();
        if (m_marker)
            m_marker->hide();
    }

private:
    QLabel*& m_marker;
};

// What the document says about the shown object at this moment. It is worked out afresh for each
// use and never kept, unlike the snapshots, which hold the state as it was when the object was
// loaded.
struct CPosesImagesView::ObjectState {
    MatchStatus status;
    CPoseSet poses;
    bool poseMissing = false;
    bool retouchPending = false;
};

QString CPosesImagesView::GetProfileSection()
{
    return GetSettingsSection() + QString::fromLatin1(ProfileSubsection);
}

CPosesImagesView::CPosesImagesView(CTheDocument& document, EventSource* appEvents, CPosesImagesViewOwner* owner,
                                   QWidget* parent)
    : QWidget(parent), m_document(document), m_owner(owner), m_focusMarker(nullptr)
{
    m_status = new CStatusCtl(this);
    m_assign = new CPosesAssignCtl(this);
    m_assign->setObjectName(QStringLiteral("assign"));
    m_toolBar = BuildViewCellLayoutBar(*this, kImageCellLayout, kStripCellLayoutBar,
                                       {"One cell", "Cell grid", "Cell layout", "Lock cell size"});
    m_list = new CListCtl(this, m_focusMarker);
    m_list->Create(WS_VISIBLE | WS_VSCROLL, QRect(0, 0, 100, 100), this, 0);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setObjectName(QStringLiteral("cells"));
    m_focusMarker = new QLabel(this);
    QPixmap marker(11, 11);
    marker.fill(QColor(0x30, 0x60, 0xD0));
    m_focusMarker->setPixmap(marker);
    m_focusMarker->hide();

    m_labelFont = ViewFont(7);
    m_numberFont = ViewFont(7.2);
    m_tagFont = ViewFont(7);

    if (appEvents)
        appEvents->Subscribe(this);
    m_document.Subscribe(this);
    CPoses::Get().Subscribe(this);

    const QString section = GetProfileSection();
    m_arrange.Load(section, QStringLiteral("Cell"));
    m_showNumbers = GetProfileInt(section, QStringLiteral("View Image Nos"), 0) != 0;
    m_showTags = GetProfileInt(section, QStringLiteral("View Image Tags"), 0) != 0;

    // These calls reach the status control, pose control, tool bar, list and marker, so they come
    // after all of those are built. Reset comes last and leaves the list disabled until a file is
    // created or opened.
    ApplyCellLayout();
    UpdateStatusIcons();
    RebuildPoseList();
    Reset();
}

CPosesImagesView::~CPosesImagesView()
{
    // The same names are read in the constructor, so a name changed in one place must change in
    // the other or the setting is lost.
    const QString section = GetProfileSection();
    m_arrange.Save(section, QStringLiteral("Cell"));
    WriteProfileInt(section, QStringLiteral("View Image Nos"), m_showNumbers ? 1 : 0);
    WriteProfileInt(section, QStringLiteral("View Image Tags"), m_showTags ? 1 : 0);
    CPoses::Get().Unsubscribe(this);
    // The cells go before the view whose callbacks release their items.
    m_list->DeleteAllCells();
}

COwnerCellCtl& CPosesImagesView::List() const
{
    return *m_list;
}

// Below zero is the previous snapshot, zero the current one and above zero the next.
const ObjectSnapshot& CPosesImagesView::Snapshot(int which) const
{
    return which < 0 ? m_previous : which > 0 ? m_next : m_current;
}

// An index out of range gives an empty ID, so callers can pass on the index of a click or a
// selection as it is and test the ID alone.
CObjectID CPosesImagesView::CellImage(int index) const
{
    return index >= 0 && index < m_list->GetCellCount() ? ItemImage(m_list->GetCellData(index)) : CObjectID();
}

// The index can lag behind the cells while they are being changed, so its answer is checked
// against the cell itself. An image without a cell, or a stale entry, gives -1.
int CPosesImagesView::CellOf(const CObjectID& image) const
{
    const auto found = m_cellIndex.find(image);
    return found == m_cellIndex.end() || CellImage(found->second) != image ? -1 : found->second;
}

void CPosesImagesView::focusInEvent(QFocusEvent*)
{
    m_list->setFocus();
}

void CPosesImagesView::resizeEvent(QResizeEvent*)
{
    LayoutChildren();
}

void CPosesImagesView::LayoutChildren()
{
    const int cx = width();
    const int cy = height();
    const int h = m_toolBar->sizeHint().height();
    const int top = DialogUnitsToPixelsY(kTopRowHeight);
    if (m_status->width < 0) {
        // The width is worked out once and kept until UpdateStatusIcons clears it. With both
        // optional icons on, n is 3; margins of 6 pixels and gaps of 4 then give 12 + 48 + 8 = 68.
        const int n = 1 + (m_status->showPoseIcon ? 1 : 0) + (m_status->showRetouchIcon ? 1 : 0);
        m_status->width = 2 * DialogUnitsToPixelsX(kStatusMargin) + kIconSize * n + (n - 1) * DialogUnitsToPixelsX(kStatusGap);
    }
    const int statusWidth = m_status->width;
    m_status->setGeometry(0, 0, statusWidth, top);
    m_assign->setGeometry(statusWidth, 0, std::max(0, cx - statusWidth), top);
    m_toolBar->setGeometry(0, cy - h, cx, h);
    // A view shorter than its top row and tool bar together would give a negative height, so the
    // list is held at zero.
    m_list->setGeometry(0, top, cx, std::max(0, cy - top - h));
    m_focusMarker->setGeometry(cx - 16, cy - 16, 11, 11);
    // The grid is applied again because the list has just been given a new size.
    ApplyCellLayout();
}

void CPosesImagesView::ApplyCellLayout()
{
    ApplyCellGrid(*m_list, m_arrange, kLargestAcross, kLargestDown);
}

void CPosesImagesView::SetActive(bool active)
{
    if (m_shown.SetShown(active)) {
        m_shown.Done();
        Reload(false);
    }
}

void CPosesImagesView::ShowObject(const CObjectRef& object)
{
    // Only an object that was changed becomes the previous one, so stepping back leads to the last
    // object worked on, not to one merely looked at. This has to come before LoadObject, whose
    // reload overwrites the current snapshot.
    if (m_current.Changed) {
        m_previous = m_current;
        m_current.Reset();
    }
    LoadObject(object, true);
}

void CPosesImagesView::ClearObject()
{
    ShowObject(CObjectRef());
}

// Empties the strip before the object is switched, so Reload builds its cells from nothing.
// takeSnapshot is false when stepping, because StepTo has already put the stored snapshot in place
// and a new one would lose the state that undo goes back to.
void CPosesImagesView::LoadObject(const CObjectRef& object, bool takeSnapshot)
{
    m_cellIndex.clear();
    m_list->DeleteAllCells();
    // Forgetting the last click keeps the second half of a double-click from acting on an image of
    // the new object.
    m_lastClicked = CObjectID();
    m_object = object;
    Reload(takeSnapshot);
    // Comes after the reload, which tells the pose control the poses already used.
    m_assign->SelectFirstFree();
}

// The first primary entry in the job's order wins, read from the front or from the back as
// IsPrimaryImageFirst says. An object without a primary match gives an empty ID.
CObjectID CPosesImagesView::FindPrimaryImage(const CObjectRef& object)
{
    QList<CObjectID> entries = m_document.GetMatchesForObject(object);
    if (!m_document.IsPrimaryImageFirst())
        std::reverse(entries.begin(), entries.end());
    for (const CObjectID& entry : entries) {
        if (m_document.IsMatchPrimary(entry))
            return m_document.GetMatchImage(entry);
    }
    return CObjectID();
}

void CPosesImagesView::Reload(bool takeSnapshot)
{
    // Nothing below runs while the strip is hidden, so the cells, the index and the status stay as
    // they were until SetActive reloads.
    if (m_shown.PutOff())
        return;
    RunCommand([&] {
        if (takeSnapshot) {
            m_current.Reset();
            m_current.Object = m_object;
        }
        const bool set = m_object.kind != 0 && !m_object.key.IsEmpty();
        if (takeSnapshot && set) {
            m_current.RetouchPending = m_document.IsObjectRetouchPending(m_object);
            m_current.PrimaryImage = FindPrimaryImage(m_object);
        }
        const QList<CObjectID> images = set ? m_document.GetObjectImages(m_object) : QList<CObjectID>();
        // Cells are added and removed by difference, so those that stay are not touched. With
        // cells A and B and images B, C, C, one C is added and A is removed; entering each new
        // image in the set is what stops the second C.
        std::set<CObjectID> present;
        for (int i = 0; i < m_list->GetCellCount(); ++i)
            present.insert(CellImage(i));
        for (const CObjectID& image : images) {
            if (!present.count(image)) {
                // The cell takes over this ID, and OnDeleteCellItem frees it when the cell goes.
                m_list->InsertCellSorted(reinterpret_cast<CellItem>(new CObjectID(image)), VARIANT());
                present.insert(image);
            }
            if (takeSnapshot)
                m_current.Poses[image] = m_document.GetImagePoses(image);
        }
        const std::set<CObjectID> wanted(images.begin(), images.end());
        // The index moves on only past a cell that stays, since deleting one brings the next cell
        // to the same index.
        for (int i = 0; i < m_list->GetCellCount();) {
            if (!wanted.count(CellImage(i)))
                m_list->DeleteCell(i);
            else
                ++i;
        }
        ApplyCellLayout();
    });
    // Waits until all insertions and deletions are done, as each of them shifts the cells behind
    // it.
    RebuildCellIndex();
    RunCommand([&] { UpdateStatus(); });
}

void CPosesImagesView::RebuildCellIndex()
{
    m_cellIndex.clear();
    for (int i = 0; i < m_list->GetCellCount(); ++i)
        m_cellIndex[CellImage(i)] = i;
}

void CPosesImagesView::Reset()
{
    m_previous.Reset();
    m_current.Reset();
    m_next.Reset();
    m_cellIndex.clear();
    m_list->DeleteAllCells();
    // The list stays disabled until the event for a new or opened file enables it again.
    m_list->setEnabled(false);
}

CPosesImagesView::ObjectState CPosesImagesView::GetObjectState()
{
    ObjectState state;
    state.status = m_document.GetObjectMatchStatus(m_object);
    state.poses = m_document.GetObjectImagePoses(m_object);
    // A pose counts as missing when none of the object's images carries it: with Front and Side on
    // the list and only Front in use, the answer is true. An empty pose list never reports one
    // missing.
    for (const QString& name : m_poseList) {
        if (!state.poses.count(AsCString(name)))
            state.poseMissing = true;
    }
    state.retouchPending = m_document.IsObjectRetouchPending(m_object);
    return state;
}

void CPosesImagesView::UpdateStatus()
{
    // With no object the icons are hidden and the pose control is cleared and disabled, so nothing
    // of the last object stays in view.
    if (m_object.kind == 0 || m_object.key.IsEmpty()) {
        m_status->hasObject = false;
        m_status->update();
        m_status->setEnabled(false);
        m_assign->ClearUsedPoses();
        m_assign->setEnabled(false);
        return;
    }
    const ObjectState state = GetObjectState();
    // The tests run in order of weight, so a blank match gives 3 whatever else is true. After
    // that, no match gives 0, a single match or a chosen primary gives 1, and several without a
    // primary keep 2. Three matches with none primary thus show the red triangle, and marking one
    // turns it grey.
    int match = 2;
    if (state.status.HasBlank)
        match = 3;
    else if (state.status.Count == 0)
        match = 0;
    else if (state.status.Count == 1 || state.status.HasPrimary)
        match = 1;
    m_status->matchStatus = match;
    m_status->poseMissing = state.poseMissing;
    m_status->retouchPending = state.retouchPending;
    m_status->hasObject = true;
    m_status->update();
    m_assign->SetUsedPoses(state.poses);
    m_status->setEnabled(true);
    m_assign->setEnabled(true);
}

int CPosesImagesView::StatusMatch() const
{
    return m_status->matchStatus;
}

bool CPosesImagesView::StatusPoseMissing() const
{
    return m_status->poseMissing;
}

bool CPosesImagesView::StatusRetouch() const
{
    return m_status->retouchPending;
}

void CPosesImagesView::UpdateStatusIcons()
{
    m_status->showPoseIcon = CPoses::Get().FindRequirements().pose;
    m_status->showRetouchIcon = CPoses::Get().FindRequirements().retouching;
    // The number of icons may have changed, so the stored width is dropped and LayoutChildren
    // measures again.
    m_status->width = -1;
    m_status->update();
    LayoutChildren();
}

void CPosesImagesView::RebuildPoseList()
{
    m_poseList.clear();
    const int assign = CPoses::Get().Assign();
    // In the other assign modes there is no list to work through. m_poseList stays empty, and so
    // no pose is reported missing.
    if (assign != CPoses::AssignFromSet && assign != CPoses::AssignNumbered) {
        m_assign->ClearPoses();
        RunCommand([&] { UpdateStatus(); });
        return;
    }
    m_poseList = CPoses::Get().AssignmentPoseList();
    m_assign->SetPoses(m_poseList);
    m_assign->SelectNextFree();
    RunCommand([&] { UpdateStatus(); });
}

void CPosesImagesView::RedrawImage(const CObjectID& image)
{
    const int cell = CellOf(image);
    if (cell >= 0)
        m_list->RedrawCell(cell);
    // Runs even when the image has no cell here, as the status describes the whole object and not
    // one image.
    UpdateStatus();
}

// A removed object is dropped from all three snapshots, so stepping and undo do not go back to
// something the document no longer has.
void CPosesImagesView::ForgetObject(const CObjectRef& object)
{
    for (ObjectSnapshot* snapshot : {&m_previous, &m_current, &m_next}) {
        if (snapshot->Object == object)
            snapshot->Reset();
    }
}

// Gives an image only when exactly one cell is selected; none or several give an empty ID.
CObjectID CPosesImagesView::GetSelectedImage() const
{
    if (m_list->GetSelectedCount() != 1)
        return CObjectID();
    return CellImage(m_list->GetFirstSelected().index);
}

void CPosesImagesView::SelectImage(const CObjectID& image)
{
    const int cell = CellOf(image);
    if (cell >= 0)
        m_list->SelectCell(cell, true);
}

QList<CObjectID> CPosesImagesView::SelectedImages() const
{
    QList<CObjectID> images;
    for (const COwnerCellCtl::CellId& cell : SelectedCells(*m_list))
        images << CellImage(cell.index);
    return images;
}

bool CPosesImagesView::ListHasFocus() const
{
    return m_list->hasFocus();
}

// Events

long CPosesImagesView::OnEvent(EventSource*, Event& event)
{
    auto objectIs = [this](int kind, const CObjectID& id) { return m_object == CObjectRef(kind, id); };
    if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
        Reload(false);
        m_list->setEnabled(true);
    } else if (IsEvent<FileCloseEvent>(event)) {
        // The object is cleared before UpdateStatus, which then takes its empty branch and does
        // not ask the closing document about it.
        m_object = CObjectRef();
        Reset();
        UpdateStatus();
    } else if (auto* removed = EventCast<ImageRemovedEvent>(event)) {
        if (CellOf(removed->image) >= 0)
            Reload(false);
    } else if (auto* replaced = EventCast<ImageReplacedEvent>(event)) {
        RedrawImage(replaced->image);
        // OnEditImage reads this flag after the editor returns to learn whether the picture was
        // really replaced.
        m_imageReplaced = true;
    } else if (auto* changed = EventCast<ImageChangedEvent>(event)) {
        RedrawImage(changed->image);
    } else if (auto* status = EventCast<ImageStatusEvent>(event)) {
        RedrawImage(status->image);
    } else if (auto* crop = EventCast<ImageCropScaleChangeEvent>(event)) {
        RedrawImage(crop->image);
    } else if (auto* colour = EventCast<ImageColorCorrectChangeEvent>(event)) {
        RedrawImage(colour->image);
    } else if (auto* item = EventCast<RemoveItemEvent>(event)) {
        ForgetObject(CObjectRef(COrderObject::Subject, item->id));
    } else if (auto* family = EventCast<RemoveFamilyEvent>(event)) {
        ForgetObject(CObjectRef(COrderObject::Family, family->id));
    } else if (auto* folder = EventCast<RemoveFolderEvent>(event)) {
        ForgetObject(CObjectRef(COrderObject::Folder, folder->id));
    } else if (auto* changedItem = EventCast<ChangeItemEvent>(event)) {
        if (objectIs(COrderObject::Subject, changedItem->id))
            UpdateStatus();
    } else if (auto* changedFamily = EventCast<ChangeFamilyEvent>(event)) {
        if (objectIs(COrderObject::Family, changedFamily->id))
            UpdateStatus();
    } else if (auto* changedFolder = EventCast<ChangeFolderEvent>(event)) {
        if (objectIs(COrderObject::Folder, changedFolder->id))
            UpdateStatus();
    } else if (IsEvent<AspectRatiosChangeEvent>(event)) {
        m_list->Redraw();
    } else if (auto* matched = EventCast<MatchedWithEvent>(event)) {
        if (m_document.GetMatchObject(matched->key) == m_object)
            Reload(false);
    } else if (auto* unmatching = EventCast<UnmatchingWithEvent>(event)) {
        // Notes, while the match can still be looked up, whether it belongs to the shown object.
        // The MatchChangedEvent that follows then reloads on the strength of this flag, without
        // asking the document about that match.
        m_unmatching = m_document.GetMatchObject(unmatching->key) == m_object;
    } else if (auto* match = EventCast<MatchChangedEvent>(event)) {
        if (m_unmatching) {
            Reload(false);
            m_unmatching = false;
        } else if (!m_matchMoving) {
            if (m_document.GetMatchObject(match->key) == m_object)
                Reload(false);
            if (m_document.HasMatchImage(match->key))
                RedrawImage(m_document.GetMatchImage(match->key));
        }
    } else if (IsEvent<MatchMovingEvent>(event)) {
        // Changes reported between the start and the end of a move are ignored, and one reload at
        // the end takes them all in.
        m_matchMoving = true;
    } else if (IsEvent<MatchMovedEvent>(event)) {
        m_matchMoving = false;
        Reload(false);
    } else if (IsEvent<PosesFindReqChange>(event)) {
        UpdateStatusIcons();
    } else if (IsEvent<PosesAssignChange>(event) || IsEvent<PosesCurrentSetChange>(event) ||
               IsEvent<PosesToNumberChange>(event)) {
        RebuildPoseList();
    } else if (IsEvent<ImageDraftSizeChanged>(event)) {
        m_list->RedrawLater(250);
    }
    return 0;
}

// Mouse and keys

void CPosesImagesView::OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect&, UINT flags, int, int)
{
    // Taking the focus first makes Delete and Select all apply to the strip from this click on.
    ctl->setFocus();
    const CObjectID image = CellImage(index);
    if (image.IsEmpty())
        return;
    // Control marks the image as primary and Shift gives it the selected pose. With both held,
    // Control wins.
    if (flags & MK_CONTROL)
        MakePrimary(image);
    else if (flags & MK_SHIFT)
        AssignPose(image);
}

void CPosesImagesView::OnCellClickSelect(COwnerCellCtl* ctl, UINT flags, int index)
{
    if (index < 0)
        return;
    m_lastClicked = CellImage(index);
    // Clicks with Shift or Control have their own meaning here, so they leave the selection alone.
    // The qualified call runs the control's own handling directly, past any override.
    if (!(flags & (MK_SHIFT | MK_CONTROL)))
        ctl->COwnerCellCtl::OnCellClickSelect(flags, index);
}

void CPosesImagesView::OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const QRect&, UINT flags, int, int)
{
    const CObjectID image = CellImage(index);
    // The first click of the pair may have finished the object and brought up the next one.
    // LoadObject has then cleared m_lastClicked, and the second click is dropped instead of
    // changing an image the user did not aim at.
    if (image.IsEmpty() || image != m_lastClicked)
        return;
    if (flags & MK_CONTROL)
        ctl->SelectCell(index, true);
    else if (flags & MK_SHIFT)
        AssignPose(image);
}

void CPosesImagesView::OnSelectionChanged(COwnerCellCtl*, int index)
{
    const CObjectID image = CellImage(index);
    if (!image.IsEmpty())
        m_document.FireEvent(ImageSelectEvent(image, 2));
}

void CPosesImagesView::OnCellChar(COwnerCellCtl*, UINT, UINT, UINT)
{
}

// Commands

void CPosesImagesView::AssignPose(const CObjectID& image)
{
    if (CPoses::Get().Assign() == CPoses::AssignOff || !m_assign->HasSelection())
        return;
    m_document.SetImagePose(image, AsCString(m_assign->GetSelectedPose()));
    // The flag makes Undo available and lets ShowObject keep this object as the previous one.
    m_current.Changed = true;
    // Moving the selection on after each assignment lets the user hand out the poses by clicking
    // one image after another.
    m_assign->SelectNextFree();
    CheckAutoFindNext();
}

void CPosesImagesView::MakePrimary(const CObjectID& image)
{
    const CObjectID entry = m_document.GetImageMatchEntry(image);
    // All entries are cleared before the one is set, so at most one match of the object is primary
    // afterwards.
    for (const CObjectID& each : m_document.GetMatchesForObject(m_object))
        m_document.SetMatchPrimary(each, false);
    m_document.SetMatchPrimary(entry, true);
    m_current.Changed = true;
    // The corner colours of the other cells change too, so the whole list is redrawn and not just
    // this cell.
    m_list->Redraw();
    CheckAutoFindNext();
}

// Moves on to the next subject once the shown one meets every requirement that is switched on. A
// requirement that is off counts as met, and a single match needs no primary. With primary
// required, three matches and none marked, the strip stays where it is.
void CPosesImagesView::CheckAutoFindNext()
{
    const CPoses& settings = CPoses::Get();
    if (!settings.AutoFindNext() || m_object.key.IsEmpty())
        return;
    const ObjectState state = GetObjectState();
    const bool done = (!settings.FindRequirements().primary || state.status.Count <= 1 || state.status.HasPrimary) &&
                      (!settings.FindRequirements().retouching || !state.retouchPending) &&
                      (!settings.FindRequirements().pose || !state.poseMissing);
    if (!done)
        return;
    // repaint() draws at once, so the user sees the last change before the next subject takes its
    // place.
    m_list->repaint();
    if (m_postCommand)
        m_postCommand(PosesCommand::GetNext);
}

void CPosesImagesView::OnUndo()
{
    // An empty entry means the object had no primary match when it was loaded; all marks are then
    // just cleared and none is set.
    const CObjectID entry =
        m_current.PrimaryImage.IsEmpty() ? CObjectID() : m_document.GetImageMatchEntry(m_current.PrimaryImage);
    for (const CObjectID& each : m_document.GetMatchesForObject(m_object))
        m_document.SetMatchPrimary(each, false);
    if (!entry.IsEmpty())
        m_document.SetMatchPrimary(entry, true);
    for (const auto& [image, poses] : m_current.Poses) {
        // The image's poses are all removed before the stored ones go back, so a pose added since
        // the snapshot does not survive.
        m_document.RemoveImagePose(image);
        for (const CStringW& pose : poses)
            m_document.SetImagePose(image, pose);
    }
    m_list->Redraw();
    UpdateStatus();
    m_assign->SelectFirstFree();
}

void CPosesImagesView::OnPreviousSubject()
{
    StepTo(m_previous, m_next);
}

void CPosesImagesView::OnNextSubject()
{
    StepTo(m_next, m_previous);
}

// Shared by both directions; the caller says which snapshot to go to and which one takes the
// object being left. With no object in the first, nothing happens.
void CPosesImagesView::StepTo(ObjectSnapshot& ahead, ObjectSnapshot& behind)
{
    if (!ahead.HasObject())
        return;
    // The current snapshot has to be put away before the next line overwrites it.
    behind = m_current;
    m_current = ahead;
    // A copy is passed on, so the load below still has the right object even if the owner's
    // handling changes the snapshots.
    const CObjectRef object = m_current.Object;
    if (m_owner)
        m_owner->OnShowObject(object);
    LoadObject(object, false);
}

void CPosesImagesView::OnRetouching()
{
    if (m_object.kind != 0 && !m_object.key.IsEmpty())
        m_document.SetObjectRetouchPending(m_object, !m_document.IsObjectRetouchPending(m_object), false);
    m_current.Changed = true;
    UpdateStatus();
    // Clearing the mark may have been the last thing the object was waiting for.
    CheckAutoFindNext();
}

void CPosesImagesView::OnEditImage()
{
    // Cleared first, so that a replacement from an earlier time does not count for this edit.
    m_imageReplaced = false;
    // A lone cell is taken without having to be selected. The command's enabling test picks the
    // image by the same rule.
    const CObjectID image =
        m_list->GetCellCount() == 1 ? CellImage(0) : CellImage(m_list->GetFirstSelected().index);
    if (image.IsEmpty())
        return;
    EditImages(m_document, {image}, this);
    // The pending mark goes only if the picture was replaced while the editor ran; leaving the
    // editor without a new picture keeps it.
    if (m_imageReplaced && m_object.kind != 0 && !m_object.key.IsEmpty() &&
        m_document.IsObjectRetouchPending(m_object))
        m_document.SetObjectRetouchPending(m_object, false, true);
}

void CPosesImagesView::OnRemovePose()
{
    if (m_list->GetSelectedCount() != 1)
        return;
    const CObjectID image = CellImage(m_list->GetFirstSelected().index);
    m_document.RemoveImagePose(image);
    RedrawImage(image);
}

void CPosesImagesView::OnRemoveImages()
{
    if (!ListHasFocus())
        return;
    // The images are gathered before the question is asked, so a Yes removes the ones that were
    // selected at that time.
    const QList<CObjectID> images = SelectedImages();
    if (images.isEmpty())
        return;
    if (AfxMessageBox(QString::fromUtf8(kAskRemoveImages), MB_YESNO) != IDYES)
        return;
    // The cells are not touched here; each ImageRemovedEvent for an image in the strip leads to a
    // reload that drops its cell.
    m_document.RemoveImages(images);
}

void CPosesImagesView::SelectedImagesOff(bool off)
{
    for (const CObjectID& image : SelectedImages())
        m_document.SetImageOff(image, off);
}

// Delete and Select all are the strip's only while its list has the focus; removing images is
// offered only then too, though a caller may still run it.
bool CPosesImagesView::IsFocusCommand(int id)
{
    return id == EditCommand::Delete || id == EditCommand::SelectAll;
}

std::optional<bool> CPosesImagesView::OnUpdateCommand(int id)
{
    // No value means the strip has no say about the command just now, which is different from
    // false, a command it owns but cannot run.
    if ((IsFocusCommand(id) || id == ImagesCommand::Remove) && !ListHasFocus())
        return std::nullopt;
    return m_commands.Update(id);
}

std::optional<bool> CPosesImagesView::IsCommandChecked(int id)
{
    return m_commands.Checked(id);
}

bool CPosesImagesView::OnCommand(int id)
{
    if (IsFocusCommand(id) && !ListHasFocus())
        return false;
    return m_commands.Run(id);
}

// Builds the strip's command table, each entry with its action and its tests for enabled and
// checked. The tests look at the state whenever they are asked, not when the table is built. They
// hold a pointer to this view, so the table must not be used after the view is gone.
CommandHandlers CPosesImagesView::StripCommands()
{
    const auto always = [] { return true; };
    const auto cellLayout = [this](int id) {
        return [this, id] {
            RunCellLayoutCommand(id, kImageCellLayout, *this, *m_list, m_arrange, CellGridStart::Shown,
                                 [this] { ApplyCellLayout(); });
        };
    };
    const auto imagesOff = [this](bool off) {
        return [this, off] {
            // The command is offered as soon as one selected image would change. With three images
            // selected and one of them off, both Images off and Images on are available; with
            // nothing selected, neither is.
            for (const CObjectID& image : SelectedImages()) {
                if (m_document.IsImageOff(image) != off)
                    return true;
            }
            return false;
        };
    };
    const auto canRemove = [this] {
        return m_document.HasStore() && m_document.IsOpen() && m_list->GetSelectedCount() > 0;
    };
    const auto layoutMark = [this](int id) {
        return [this, id] { return CellLayoutChecked(kImageCellLayout, m_arrange, id).value_or(false); };
    };
    return CommandHandlers({
        {EditCommand::Undo, "&Undo\tCtrl+Z", [this] { OnUndo(); }, [this] { return m_current.Changed; }},
        SharedLook({ImagesCommand::MarkRetouching, [this] { OnRetouching(); },
                    [this] { return m_object.kind != 0 && !m_object.key.IsEmpty(); },
                    [this] {
                        return m_object.kind != 0 && !m_object.key.IsEmpty() &&
                               m_document.IsObjectRetouchPending(m_object);
                    }}),
        SharedLook({ImagesCommand::EditImage, "Edit &image ...\tCtrl+E", [this] { OnEditImage(); },
                    [this] {
                        // Editing needs an open document that can be written and an editor that
                        // has been set. With several cells and not exactly one selected, the ID
                        // stays empty and the command is disabled.
                        if (!m_document.HasStore() || !m_document.IsOpen() || m_document.IsReadOnly() ||
                            !CEditImage::IsEditorSet())
                            return false;
                        CObjectID image;
                        if (m_list->GetCellCount() == 1)
                            image = CellImage(0);
                        else if (m_list->GetSelectedCount() == 1)
                            image = CellImage(m_list->GetFirstSelected().index);
                        return !image.IsEmpty() && !m_document.IsBlankImage(image);
                    }}),
        {PosesCommand::RemovePose, "Remove &pose(s) from image\tCtrl+D", [this] { OnRemovePose(); },
         [this] { return m_list->GetSelectedCount() == 1; }},
        {PosesCommand::PreviousSubject, "&Previous subject\tShift+Ctrl+PgUp", [this] { OnPreviousSubject(); },
         [this] { return m_previous.HasObject(); }},
        {PosesCommand::NextSubject, "Next &subject\tShift+Ctrl+PgDn", [this] { OnNextSubject(); },
         [this] { return m_next.HasObject(); }},
        {PosesCommand::ImageNumbers, "Image &numbers\tShift+Ctrl+N",
         [this] {
             // DrawImage reads the flag when the cells are redrawn, and the destructor saves it.
             m_showNumbers = !m_showNumbers;
             m_list->Redraw();
         },
         always, [this] { return m_showNumbers; }},
        {PosesCommand::ImageTags, "Image filename &tags\tShift+Ctrl+T",
         [this] {
             m_showTags = !m_showTags;
             m_list->Redraw();
         },
         always, [this] { return m_showTags; }},
        {ImagesCommand::ImagesOff, [this] { SelectedImagesOff(true); }, imagesOff(true)},
        {ImagesCommand::ImagesOn, [this] { SelectedImagesOff(false); }, imagesOff(false)},
        {ImagesCommand::Remove, [this] { OnRemoveImages(); }, canRemove},
        SharedLook({EditCommand::Delete, [this] { OnRemoveImages(); }, [this] { return m_list->GetSelectedCount() > 0; }}),
        {EditCommand::SelectAll,
         [this] {
             for (int i = 0; i < m_list->GetCellCount(); ++i)
                 m_list->SetSelected(i, true);
         },
         [this] { return m_list->GetCellCount() > 0; }},
        {ImagesCommand::Activate, [this] { m_list->setFocus(); }, always},
        {ImagesCommand::ArrangeOff, cellLayout(ImagesCommand::ArrangeOff), always,
         layoutMark(ImagesCommand::ArrangeOff)},
        {ImagesCommand::ArrangeOn, cellLayout(ImagesCommand::ArrangeOn), always, layoutMark(ImagesCommand::ArrangeOn)},
        {ImagesCommand::CellSize, cellLayout(ImagesCommand::CellSize), [this] { return !m_arrange.IsLocked; }},
        {ImagesCommand::LockCellSize, cellLayout(ImagesCommand::LockCellSize),
         [this] { return m_arrange.IsLocked || !m_list->ClientRect().isEmpty(); },
         layoutMark(ImagesCommand::LockCellSize)},
    });
}
