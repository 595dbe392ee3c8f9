/*
 * Builds a fixed layout in dialog units, widens it to fit the texts, and then loads the controls
 * from the CPoses singleton. User actions write back to that singleton through Qt signals that
 * programmatic changes do not raise, so loading a control never stores anything. A change of the
 * sets comes back as an event and refills the list. The number box is the exception to plain
 * writing: it stores usable text on each edit and deals with the rest when editing ends.
 */
#include "modes/poses/posestoolsdlg.h"

#include "controls/dialogunits.h"
#include "controls/numberbox.h"
#include "document/core/document.h"
#include "foundation/myexception.h"
#include "modes/poses/poses.h"
#include "platform/prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <climits>

namespace {

// Turns dialog units into pixels: a horizontal unit is a quarter of the base width, a vertical one
// an eighth of the base height. Adding half the divisor first rounds to nearest, so with a base
// width of 6, 5 units give (30 + 2) / 4 = 8 pixels, where plain division would give 7.
QRect Du(int x, int y, int w, int h)
{
    const DialogBaseUnits units = GetDialogBaseUnits();
    auto px = [&](int v) { return (v * units.x + 2) / 4; };
    auto py = [&](int v) { return (v * units.y + 4) / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

} // namespace

CPosesToolsDlg::CPosesToolsDlg(CTheDocument& document, EventSource* appEvents, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Tools"));
    setWindowTitle(QStringLiteral("Tools"));
    auto* assignBox = new QGroupBox(QStringLiteral("Assign poses"), this);
    assignBox->setGeometry(Du(5, 5, 94, 77));
    auto* findBox = new QGroupBox(QStringLiteral("Look for subjects that"), this);
    findBox->setGeometry(Du(5, 87, 94, 122));

    m_assignGroup = new QButtonGroup(this);
    const char* radioTexts[] = {"Off", "From set", "Numbered 1 to "};
    const QRect radioRects[] = {Du(10, 17, 25, 10), Du(10, 30, 43, 10), Du(10, 64, 60, 10)};
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(QString::fromUtf8(radioTexts[i]), this);
        m_radios[i]->setGeometry(radioRects[i]);
        // The button's id is its index, and the idClicked handler and AssignButton rely on the
        // same order: 0 off, 1 from set, 2 numbered.
        m_assignGroup->addButton(m_radios[i], i);
    }
    m_sets = new QComboBox(this);
    m_sets->setGeometry(Du(13, 44, 79, 12));
    // A framed list below the box: the style's own popup lies over the box and looks like it,
    // so a click beside it closed the list without a choice.
    m_sets->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    m_number = new QLineEdit(this);
    m_number->setGeometry(Du(74, 63, 18, 12));

    // The order of these texts must match PoseFindRequirements::Fields, because boxes and fields
    // are paired by index alone.
    const char* findTexts[] = {"have no primary image", "are missing poses", "require retouching", "are mismatched",
                               "have eyes closed"};
    const QRect findRects[] = {Du(11, 100, 85, 10), Du(11, 114, 71, 10), Du(11, 128, 73, 10), Du(11, 143, 70, 10),
                               Du(11, 157, 70, 10)};
    for (int i = 0; i < 5; ++i) {
        m_find[i] = new QCheckBox(QString::fromUtf8(findTexts[i]), this);
        m_find[i]->setGeometry(findRects[i]);
        connect(m_find[i], &QCheckBox::clicked, this, [this] { OnFindClicked(); });
    }
    m_getNext = new QPushButton(QStringLiteral("Get next"), this);
    m_getNext->setGeometry(Du(11, 174, 50, 13));
    m_autoFindNext = new QCheckBox(QStringLiteral("Auto get next"), this);
    m_autoFindNext->setGeometry(Du(11, 192, 83, 10));
    // The style's indicators and the font may want more room than the template gives: each
    // button grows to its text, the edit keeps beside its button, and the boxes and the bar
    // grow with them.
    int right = 0;
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        button->resize(std::max(button->width(), button->sizeHint().width()), button->height());
        right = std::max(right, button->geometry().right());
    }
    // Runs after the buttons have grown, since the third radio button may now reach under the
    // edit.
    if (m_number->x() <= m_radios[2]->geometry().right())
        m_number->move(m_radios[2]->geometry().right() + 1, m_number->y());
    right = std::max({right, m_number->geometry().right(), m_sets->geometry().right()});
    const int boxRight = std::max(assignBox->geometry().right(), right + Du(0, 0, 5, 0).width());
    // QRect::right() is x + width - 1, hence the + 1: a box at x 10 that must end at pixel 109
    // becomes 100 wide.
    for (QGroupBox* box : {assignBox, findBox})
        box->resize(boxRight - box->x() + 1, box->height());
    m_sets->resize(boxRight - m_sets->x() - Du(0, 0, 6, 0).width(), m_sets->height());
    setMinimumSize(std::max(Du(0, 0, 105, 0).width(), boxRight + Du(0, 0, 6, 0).width()), Du(0, 0, 0, 215).height());

    if (appEvents)
        appEvents->Subscribe(this);
    document.Subscribe(this);
    CPoses& poses = CPoses::Get();
    poses.Subscribe(this);

    FillSetList();
    const int assign = poses.Assign();
    // Any mode other than the two named ones shows as Off, so one button is always checked.
    m_radios[assign == CPoses::AssignFromSet ? 1 : assign == CPoses::AssignNumbered ? 2 : 0]->setChecked(true);
    m_number->setText(QString::number(poses.AssignToNumber()));
    // The boxes are connected already, but setChecked does not emit clicked, so OnFindClicked
    // cannot run here and store a half-loaded set of requirements.
    for (size_t i = 0; i < PoseFindRequirements::Fields.size(); ++i)
        m_find[i]->setChecked(poses.FindRequirements().*PoseFindRequirements::Fields[i].value);
    m_autoFindNext->setChecked(poses.AutoFindNext());
    EnableForAssign();

    connect(m_assignGroup, &QButtonGroup::idClicked, this, [this](int id) {
        CPoses::Get().SetAssign(id == 1 ? CPoses::AssignFromSet : id == 2 ? CPoses::AssignNumbered : CPoses::AssignOff);
        EnableForAssign();
    });
    // The activated signal comes only from a user's choice; currentIndexChanged would also fire
    // while FillSetList clears and refills the list, and would overwrite the current set.
    connect(m_sets, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const QList<PoseSet>& sets = CPoses::Get().Sets();
        if (index >= 0 && index < sets.size())
            CPoses::Get().SetCurrentSet(sets.at(index));
    });
    // Text that is not a number above 0 leaves the setting as it is; once the user leaves the
    // box, such text is refused in words and the number in use shows again.
    connect(m_number, &QLineEdit::textEdited, this, [this] {
        // Each edit is stored at once, so typing 12 sets first 1 and then 12.
        int number = 0;
        if (PeekWholeNumberBox(m_number, number) && number > 0)
            CPoses::Get().SetAssignToNumber(number);
    });
    connect(m_number, &QLineEdit::editingFinished, this, [this] { RefuseNumberNotTaken(); });
    connect(m_autoFindNext, &QCheckBox::clicked, this, [this] { CPoses::Get().SetAutoFindNext(m_autoFindNext->isChecked()); });
}

CPosesToolsDlg::~CPosesToolsDlg()
{
    CPoses::Get().Unsubscribe(this);
}

QRadioButton* CPosesToolsDlg::AssignButton(int mode) const
{
    return mode >= 0 && mode < 3 ? m_radios[mode] : nullptr;
}

QCheckBox& CPosesToolsDlg::FindCheck(int index) const
{
    return *m_find[index];
}

// Follows the radio buttons rather than the setting, so it must run after they are checked.
void CPosesToolsDlg::EnableForAssign()
{
    m_sets->setEnabled(m_radios[1]->isChecked());
    m_number->setEnabled(m_radios[2]->isChecked());
}

void CPosesToolsDlg::RefuseNumberNotTaken()
{
    int number = 0;
    // Leaves when a refusal is already on screen or the text is usable: 12 passes, while 0 goes on
    // to the message.
    if (m_refusing || (PeekWholeNumberBox(m_number, number) && number > 0))
        return;
    // The box loses the focus to the message box and would finish editing once more.
    m_refusing = true;
    // Taken before the message box opens, so the refusal quotes what the user typed.
    const QString typed = m_number->text();
    RunCommand([&] {
        PromptMessageBox(NumberBoxRefusal(QStringLiteral("Numbered 1 to"), typed, true, 1, INT_MAX),
                         window()->windowTitle(), MB_OK | MB_ICONEXCLAMATION);
    });
    m_number->setText(QString::number(CPoses::Get().AssignToNumber()));
    m_refusing = false;
}

// Rebuilds the whole set of requirements from the boxes on every click, so the stored value needs
// no merging with the old one.
void CPosesToolsDlg::OnFindClicked()
{
    PoseFindRequirements find;
    for (size_t i = 0; i < PoseFindRequirements::Fields.size(); ++i)
        find.*PoseFindRequirements::Fields[i].value = m_find[i]->isChecked();
    CPoses::Get().SetFindRequirements(find);
}

void CPosesToolsDlg::FillSetList()
{
    m_sets->setUpdatesEnabled(false);
    m_sets->clear();
    // Stays -1 when the current set is not in the list; the combo box then shows no choice instead
    // of a wrong one.
    int selection = -1;
    const QList<PoseSet>& sets = CPoses::Get().Sets();
    for (int i = 0; i < sets.size(); ++i) {
        m_sets->addItem(sets.at(i).Description);
        if (sets.at(i).ID == CPoses::Get().CurrentSet())
            selection = i;
    }
    m_sets->setCurrentIndex(selection);
    m_sets->setUpdatesEnabled(true);
}

long CPosesToolsDlg::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<PosesSetsChange>(event))
        FillSetList();
    return 0;
}
