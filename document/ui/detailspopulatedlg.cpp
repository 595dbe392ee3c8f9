/*
 * Lets the user pick a target field and a way to fill it, and keeps the answer as the kind's
 * populate settings; no object is changed here. The constructor collects the targets, builds the
 * controls, loads the stored settings and then connects the signals. A new target goes through
 * OnTargetChanged, a click on a choice straight to UpdateStates, which enables controls by target
 * type and checked choices. accept relies on those enabled states, checks the numbers and then
 * stores what FromControls gathers.
 */
#include "document/ui/detailspopulatedlg.h"

#include "controls/namedcontrol.h"
#include "controls/numberbox.h"
#include "document/ui/detailskindparts.h"
#include "document/ui/exclusiveboxes.h"
#include "document/ui/folderselectdlg.h"

#include "controls/menulist.h"
#include "document/core/document.h"
#include "document/details/detailsbulk.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsnames.h"
#include "controls/okcancel.h"
#include "platform/prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <climits>

namespace {

// The folder passed in is both the starting point and the result; it is assigned only after the
// dialog was accepted, so a cancel leaves it as it was.
bool ChooseFolderInTree(QWidget* parent, CTheDocument& document, CObjectID& folder)
{
    CFolderSelectDlg dialog(document, folder, parent, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    folder = dialog.GetFolder();
    return true;
}

// One chooser serves every instance of the dialog. It is created on first use, and a replacement
// stays in force until the next call of SetFolderChooser.
CDetailsPopulateDlg::FolderChooser& Chooser()
{
    static CDetailsPopulateDlg::FolderChooser chooser = ChooseFolderInTree;
    return chooser;
}

} // namespace

CDetailsPopulateDlg::FolderChooser CDetailsPopulateDlg::SetFolderChooser(FolderChooser chooser)
{
    FolderChooser previous = Chooser();
    // An empty function brings back the folder tree, so the stored chooser can be called without a
    // check, as OnSelect does. The previous one is returned so that a caller can restore it.
    Chooser() = chooser ? std::move(chooser) : FolderChooser(ChooseFolderInTree);
    return previous;
}

CDetailsPopulateDlg::CDetailsPopulateDlg(CTheDocument& document, int kind, const CObjectID& folder, QWidget* parent)
    : QDialog(parent), m_document(document), m_kind(kind), m_folder(folder)
{
    // The reserved names come before the document's own fields, and a families dialog gets none.
    // Position matters: list value 0 is "[undefined]" and value i + 1 stands for m_targets[i], so
    // for folders "[tag]" is value 1 and the first field value 2.
    if (kind == DetailsKindFolders)
        m_targets << Target{QStringLiteral("[tag]"), QString::fromUtf16(ReservedName::Tag), DetailTypeText};
    else if (kind == DetailsKindSubjects)
        m_targets << Target{QStringLiteral("[label]"), QString::fromUtf16(ReservedName::Label), DetailTypeText};
    const CDetailsFields fields = DetailFieldsOfKind(document, kind);
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        // The key, not the displayed name, is what the settings store and what the constructor
        // compares to find the stored field again.
        m_targets << Target{field.Name, CDetailsFields::NameKey(field.Name), field.Type};
    }
    // Needed in accept for the permitted length. A kind other than folders or families is counted
    // as subjects, in line with the default case of DetailFieldsOfKind.
    m_objectCount = document.CountDetailsObjects(kind == DetailsKindFolders || kind == DetailsKindFamilies
                                                     ? kind
                                                     : DetailsKindSubjects);

    setWindowTitle(QStringLiteral("Populate %1 field").arg(DetailsKindWord(kind)));
    auto* layout = new QVBoxLayout(this);

    AddFieldChoiceBox(layout, QStringLiteral("Populate this field"), &m_target, IdTarget, &m_typeLabel, IdTypeLabel);

    auto* withBox = new QGroupBox(QStringLiteral("With"), this);
    auto* with = new QGridLayout(withBox);
    // Three choices in a group, numbered from 0 in this order.
    const auto threeRadios = [withBox](QButtonGroup* group, std::array<std::pair<const char*, int>, 3> choices) {
        std::array<QRadioButton*, 3> buttons{};
        for (int i = 0; i < 3; ++i) {
            buttons[size_t(i)] = Named(new QRadioButton(QString::fromUtf8(choices[size_t(i)].first), withBox),
                                       choices[size_t(i)].second);
            // The position becomes the button id, which UpdateStates tests and the settings store
            // as Type and Random. Reordering the choices would therefore change the meaning of
            // stored settings: type 1 is random, and random 2 is numbers only.
            group->addButton(buttons[size_t(i)], i);
        }
        return buttons;
    };
    // All six radio buttons share one parent, so without the two groups, checking a kind of random
    // text would uncheck the type.
    m_type = new QButtonGroup(this);
    const auto types = threeRadios(
        m_type, {{{"&Sequential number", IdSequential}, {"&Random number/text", IdRandom}, {"&Fixed text", IdFixedText}}});
    QRadioButton* const sequential = types[0];
    QRadioButton* const random = types[1];
    QRadioButton* const fixed = types[2];

    auto* startingAt = Named(new QLabel(QStringLiteral("starting at"), withBox), IdStartingAt);
    m_startNumber = Named(new QLineEdit(withBox), IdStartNumber);
    // The validator keeps letters and signs out while typing, but an emptied box is still
    // possible, so accept checks the number again.
    m_startNumber->setValidator(new QIntValidator(0, INT_MAX, m_startNumber));
    startingAt->setBuddy(m_startNumber);
    m_leadingZeros = Named(new QCheckBox(QStringLiteral("with leading &zeros"), withBox), IdLeadingZeros);
    m_random = new QButtonGroup(this);
    const auto randoms = threeRadios(m_random, {{{"&mixture of letters and numbers", IdMixture},
                                                 {"&letters only", IdLetters},
                                                 {"&numbers only", IdDigits}}});
    QRadioButton* const mixture = randoms[0];
    QRadioButton* const letters = randoms[1];
    QRadioButton* const digits = randoms[2];
    m_mixedCase = Named(new QCheckBox(QStringLiteral("use &both uppercase and lowercase letters"), withBox), IdMixedCase);
    auto* lengthOf = Named(new QLabel(QStringLiteral("L&ength of"), withBox), IdLengthOf);
    m_length = Named(new QLineEdit(withBox), IdLength);
    m_length->setValidator(new QIntValidator(0, INT_MAX, m_length));
    m_length->setAlignment(Qt::AlignHCenter);
    m_length->setMaximumWidth(60);
    lengthOf->setBuddy(m_length);
    auto* characters = Named(new QLabel(QStringLiteral("characters"), withBox), IdCharacters);
    auto* prefixWith = Named(new QLabel(QStringLiteral("&Prefix with"), withBox), IdPrefixWith);
    m_prefix = Named(new QLineEdit(withBox), IdPrefix);
    prefixWith->setBuddy(m_prefix);
    auto* line = new QFrame(withBox);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_overwrite = Named(new QCheckBox(QStringLiteral("&Overwrite all existing values (use this option with care)"),
                                      withBox),
                        IdOverwrite);
    m_fixed = Named(new QLineEdit(withBox), IdFixed);

    // The counter is shared with the lambda below, so the order of the calls is the order of the
    // rows.
    int row = 0;
    with->addWidget(sequential, row++, 0, 1, 3);
    // The options of a choice stand indented below it.
    const auto indented = [&](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        line->addSpacing(20);
        for (QWidget* widget : widgets)
            line->addWidget(widget);
        line->addStretch();
        with->addLayout(line, row++, 0, 1, 3);
    };
    m_startNumber->setMaximumWidth(90);
    indented({startingAt, m_startNumber});
    indented({m_leadingZeros});
    with->addWidget(random, row++, 0, 1, 3);
    for (QWidget* option : {static_cast<QWidget*>(mixture), static_cast<QWidget*>(letters),
                            static_cast<QWidget*>(digits), static_cast<QWidget*>(m_mixedCase)})
        indented({option});
    // Length and prefix belong to no single choice: the length serves random values and sequential
    // numbers with leading zeros, the prefix serves both types.
    auto* length = new QHBoxLayout;
    length->addWidget(lengthOf);
    length->addWidget(m_length);
    length->addWidget(characters);
    length->addStretch();
    with->addLayout(length, row++, 0, 1, 3);
    auto* prefix = new QHBoxLayout;
    prefix->addWidget(prefixWith);
    prefix->addWidget(m_prefix);
    with->addLayout(prefix, row++, 0, 1, 3);
    with->addWidget(line, row++, 0, 1, 3);
    with->addWidget(fixed, row++, 0, 1, 3);
    with->addWidget(m_fixed, row++, 0, 1, 3);
    with->addWidget(m_overwrite, row++, 0, 1, 3);
    layout->addWidget(withBox);

    m_folderOnly = Named(new QCheckBox(QStringLiteral("For this folder onl&y"), this), IdFolderOnly);
    m_folderName = Named(new QLabel(this), IdFolderName);
    auto* select = Named(new QPushButton(QStringLiteral("Select"), this), IdSelect);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folderOnly);
    folderRow->addWidget(m_folderName, 1);
    folderRow->addWidget(select);
    layout->addLayout(folderRow);
    m_selectedOnly = Named(new QCheckBox(QStringLiteral("Selected only"), this), IdSelectedOnly);
    layout->addWidget(m_selectedOnly);

    layout->addWidget(MakeOkCancel(this, &m_ok));

    // Values: the targets, the last one matching the stored field current.
    const PopulateSettings settings = GetPopulateSettings(kind);
    m_target->AddItem(CMenuList::IntValue(0), QStringLiteral("[undefined]"));
    // Stays 0, "[undefined]", when the stored field matches no target, for example because the
    // document no longer has it.
    int current = 0;
    for (int i = 0; i < m_targets.size(); ++i) {
        m_target->AddItem(CMenuList::IntValue(i + 1), m_targets[i].display);
        if (m_targets[i].key.compare(settings.Field, Qt::CaseInsensitive) == 0)
            current = i + 1;
    }
    m_target->SelectInt(current);
    // A stored number without a button gives null and leaves the group unchecked; FromControls
    // then turns the checked id of -1 into 0.
    if (QAbstractButton* button = m_type->button(settings.Type))
        button->setChecked(true);
    if (QAbstractButton* button = m_random->button(settings.Random))
        button->setChecked(true);
    m_startNumber->setText(QString::number(settings.StartNumber));
    m_leadingZeros->setChecked(settings.LeadingZeros);
    m_mixedCase->setChecked(settings.MixedCase);
    m_length->setText(QString::number(settings.Length));
    m_prefix->setText(settings.Prefix);
    m_fixed->setText(settings.Fixed);
    m_overwrite->setChecked(settings.Overwrite);
    m_folderOnly->setChecked(settings.FolderOnly);
    m_selectedOnly->setChecked(settings.SelectedOnly);
    ShowFolder();

    // Connected after the values are loaded, so selecting the stored target does not reach the
    // handler; the calls at the end set the type label and the states instead.
    connect(m_target, &CMenuList::picked, this, &CDetailsPopulateDlg::OnTargetChanged);
    for (QButtonGroup* group : {m_type, m_random})
        connect(group, &QButtonGroup::idClicked, this, &CDetailsPopulateDlg::UpdateStates);
    // Like idClicked, clicked comes from the user and not from setChecked, so UpdateStates can
    // check a button itself without being called again.
    connect(m_leadingZeros, &QCheckBox::clicked, this, &CDetailsPopulateDlg::UpdateStates);
    // Folder only and selected only exclude each other.
    ExcludeEachOther(m_folderOnly, m_selectedOnly);
    connect(select, &QPushButton::clicked, this, &CDetailsPopulateDlg::OnSelect);
    UpdateStates();
    OnTargetChanged();
}

// List values are one above the index: value 2 gives m_targets[1].type, and value 0 gives index -1
// and so the result -1. A value past the end gives -1 too.
LONG CDetailsPopulateDlg::TargetType() const
{
    const int index = m_target->GetCurInt() - 1;
    return index >= 0 && index < m_targets.size() ? m_targets[index].type : -1;
}

void CDetailsPopulateDlg::OnTargetChanged()
{
    const LONG type = TargetType();
    // A negative type has no name to look up, so the label is blanked.
    m_typeLabel->setText(type < 0 ? QString() : DetailFieldTypeName(type));
    UpdateStates();
}

// Works out every state anew from the target type and the checked choices, so it can be called at
// any time once the controls exist. With a target that is neither text nor integer, OK is disabled
// and the "Fixed text" button is the one choice left enabled in the "With" box.
void CDetailsPopulateDlg::UpdateStates()
{
    const LONG t = TargetType();
    const bool usable = t == DetailTypeText || t == DetailTypeInteger;
    // A number target takes random digits only.
    if (t == DetailTypeInteger && m_type->checkedId() == 1)
        m_random->button(2)->setChecked(true);
    const int type = m_type->checkedId();
    // Read after the switch to digits above. With an integer target, random values and the mixture
    // (0) checked, this is now 2, so the tests below see a permitted combination.
    const int random = m_random->checkedId();
    const bool text = t == DetailTypeText;
    // Finds each control by its object name, which is its id in decimal; an id without a widget is
    // skipped.
    const auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (QWidget* w = findChild<QWidget*>(QString::number(id)))
                w->setEnabled(on);
    };
    enable({IdSequential, IdRandom, IdOverwrite}, usable);
    enable({IdStartingAt, IdStartNumber}, usable && type == 0);
    enable({IdLeadingZeros}, text && type == 0);
    enable({IdMixture, IdLetters}, text && type == 1);
    enable({IdDigits}, usable && type == 1);
    // Case matters only where letters can occur, in the mixture (0) and letters only (1).
    enable({IdMixedCase}, text && type == 1 && (random == 0 || random == 1));
    // A sequential number has a set length only when padded with zeros, which needs a text target;
    // random values need a length for both usable types.
    enable({IdLengthOf, IdCharacters, IdLength},
           (text && type == 0 && m_leadingZeros->isChecked()) || (usable && type == 1));
    enable({IdPrefixWith, IdPrefix}, usable && (type == 0 || type == 1));
    enable({IdFixed}, usable && type == 2);
    enable({IdFixedText}, true);
    // Text goes with each of the choices. An integer target needs sequential numbers or random
    // digits, so fixed text leaves OK disabled for it.
    m_ok->setEnabled(text || (t == DetailTypeInteger && type == 0) ||
                     (t == DetailTypeInteger && type == 1 && random == 2));
}

void CDetailsPopulateDlg::ShowFolder()
{
    m_folderName->setText(m_folder.IsEmpty() ? QStringLiteral("[none]")
                                             : QString::fromStdU16String(m_document.GetFolderName(m_folder)));
}

void CDetailsPopulateDlg::OnSelect()
{
    // The chooser works on a copy, so m_folder keeps its value when nothing was chosen.
    CObjectID folder = m_folder;
    if (!Chooser()(this, m_document, folder))
        return;
    m_folder = folder;
    ShowFolder();
    // Choosing a folder also limits the command to it; the other box is cleared because the two
    // exclude each other.
    m_folderOnly->setChecked(true);
    m_selectedOnly->setChecked(false);
    UpdateStates();
}

PopulateSettings CDetailsPopulateDlg::FromControls() const
{
    // Starting from the stored settings keeps the values that no control here sets.
    PopulateSettings settings = GetPopulateSettings(m_kind);
    const int index = m_target->GetCurInt() - 1;
    settings.Field = index >= 0 && index < m_targets.size() ? m_targets[index].key : QString();
    // No checked button is reported as -1, which is stored as 0, the first choice.
    settings.Type = qMax(0, m_type->checkedId());
    settings.LeadingZeros = m_leadingZeros->isChecked();
    PeekWholeNumberBox(m_startNumber, settings.StartNumber);
    settings.MixedCase = m_mixedCase->isChecked();
    settings.Random = qMax(0, m_random->checkedId());
    PeekWholeNumberBox(m_length, settings.Length);
    settings.Prefix = m_prefix->text();
    settings.Fixed = m_fixed->text();
    settings.Overwrite = m_overwrite->isChecked();
    settings.FolderOnly = m_folderOnly->isChecked();
    settings.SelectedOnly = m_selectedOnly->isChecked();
    return settings;
}

void CDetailsPopulateDlg::accept()
{
    // This slot can be called without the button, so the state of OK is checked here as well.
    if (!m_ok->isEnabled())
        return;
    // Only receives the checked values; the ones stored are read from the boxes by FromControls.
    int number = 0;
    // A disabled start box is not checked, so its content cannot stop a random or fixed fill.
    if (m_startNumber->isEnabled() && !ReadWholeNumberBox(m_startNumber, number, QString(), 0))
        return;
    // Gathered before the length is checked, since the permitted range depends on the other
    // settings, the target type and the number of objects.
    const PopulateSettings settings = FromControls();
    const std::pair<int, int> range = PopulateLengthRange(settings, TargetType(), m_objectCount);
    // A negative lower bound counts as 0. On failure the dialog stays open and the stored settings
    // are untouched.
    if (!ReadWholeNumberBox(m_length, number, QString(), std::max(0, range.first), range.second))
        return;
    // Stored before the dialog closes, so that code acting on the accepted result finds the new
    // settings.
    SetPopulateSettings(m_kind, settings);
    QDialog::accept();
}
