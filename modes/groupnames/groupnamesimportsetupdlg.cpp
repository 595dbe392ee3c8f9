/*
 * Shows the shared group-names import settings in a dialog laid out by fixed coordinates and
 * writes them back on OK. The kRows table drives the six lines of position boxes: the constructor
 * builds and fills them from it, and accept reads them back through it. ApplyEnabling greys the
 * boxes that the chosen file type and format do not use, at the start and after each click on a
 * choice that matters. Cancel leaves the settings as they were, since nothing is written before
 * accept.
 */
#include "modes/groupnames/groupnamesimportsetupdlg.h"

#include "controls/dialogunits.h"
#include "controls/menulist.h"
#include "controls/numberbox.h"
#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "modes/groupnames/groupnamessettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace {

// A dialog row of field positions: its label, the three edits' numbers and the settings
// member it shows.
struct PositionRow {
    // Holds an "&" for the shortcut key, which accept strips before using the text in a message.
    const char* label;
    // In dialog units, like the other coordinates, and not in pixels.
    int y;
    // The three numbers serve as object names and as keys into m_positions, so they must be unique
    // across the table.
    int from;
    int to;
    int no;
    // A pointer to member, so one loop can load or store any of the positions without a case for
    // each.
    GroupNamesFieldPosition CGroupNamesImportSettings::*field;
};

// A row added here is built, filled and saved by the loops, but ApplyEnabling names the boxes by
// number and has to be extended by hand.
const PositionRow kRows[] = {
    {"&Subject field", 143, 3626, 3627, 3628, &CGroupNamesImportSettings::FieldItem},
    {"&Row field", 161, 3629, 3630, 3631, &CGroupNamesImportSettings::FieldRow},
    {"&Position field", 178, 3632, 3633, 3634, &CGroupNamesImportSettings::FieldRowPosition},
    {"R&ow/position field", 195, 3635, 3636, 3637, &CGroupNamesImportSettings::FieldRowAndPosition},
    {"Folder name", 212, 4184, 4185, 4186, &CGroupNamesImportSettings::FieldNamed},
    {"Row name", 230, 4191, 4192, 4193, &CGroupNamesImportSettings::FieldRowName},
};

// Position 0 means not set and is shown as an empty box; accept reads an empty box back as 0, so
// the value survives the round trip.
QString PositionText(int value)
{
    return value ? QString::number(value) : QString();
}

} // namespace

CGroupNamesImportSetupDlg::CGroupNamesImportSetupDlg(CTheDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Setup group names import"));
    const DialogUnits du(font());
    setFixedSize(du.x(159), du.y(311));
    // Places a widget given in dialog units. An id of 0 leaves it without an object name, as for
    // frames and labels.
    const auto place = [&](QWidget* widget, int id, int x, int y, int w, int h) {
        if (id)
            widget->setObjectName(QString::number(id));
        widget->setGeometry(du.rect(x, y, w, h));
    };

    place(new QGroupBox(QStringLiteral("Type"), this), 0, 6, 4, 147, 55);
    place(m_fixed = new QRadioButton(QStringLiteral("&Fixed"), this), IdFixed, 11, 17, 33, 10);
    place(m_delimited = new QRadioButton(QStringLiteral("&Delimited"), this), IdDelimited, 11, 30, 45, 10);
    place(m_byTab = new QRadioButton(QStringLiteral("by T&AB"), this), IdByTab, 61, 30, 40, 10);
    place(m_byCharacter = new QRadioButton(QStringLiteral("b&y:"), this), IdByCharacter, 104, 30, 21, 10);
    place(m_delimiter = new QLineEdit(this), IdDelimiter, 129, 29, 12, 12);
    // The settings hold the delimiter as a single character code, so one character is all that can
    // be kept.
    m_delimiter->setMaxLength(1);
    m_delimiter->setAlignment(Qt::AlignHCenter);
    place(m_skipFirstLine = new QCheckBox(QStringLiteral("I&gnore first line"), this), IdSkipFirstLine, 12, 44, 61, 10);
    // The radio buttons share one parent and would otherwise all exclude each other; the groups
    // keep type, delimiter and format as separate choices.
    auto* typeGroup = new QButtonGroup(this);
    typeGroup->addButton(m_fixed);
    typeGroup->addButton(m_delimited);
    auto* delimiterGroup = new QButtonGroup(this);
    delimiterGroup->addButton(m_byTab);
    delimiterGroup->addButton(m_byCharacter);

    place(new QGroupBox(QStringLiteral("Format of row && position data"), this), 0, 6, 62, 147, 56);
    place(m_inOneField = new QRadioButton(QStringLiteral("in &1 field"), this), IdInOneField, 11, 74, 42, 10);
    place(m_inTwoFields = new QRadioButton(QStringLiteral("in &2 fields"), this), IdInTwoFields, 58, 74, 50, 10);
    auto* formGroup = new QButtonGroup(this);
    formGroup->addButton(m_inOneField);
    formGroup->addButton(m_inTwoFields);
    place(m_haveNamed = new QCheckBox(QStringLiteral("Folder name field (blank = home folder)"), this), IdHaveNamed, 11, 89,
          138, 10);
    place(m_haveRowNames = new QCheckBox(QStringLiteral("Row name"), this), IdHaveRowNames, 11, 103, 45, 10);

    place(new QGroupBox(QStringLiteral("Field positions"), this), 0, 6, 123, 147, 127);
    place(new QLabel(QStringLiteral("from"), this), 0, 80, 131, 20, 8);
    place(new QLabel(QStringLiteral("to"), this), 0, 105, 131, 20, 8);
    place(new QLabel(QStringLiteral("field#"), this), 0, 127, 131, 24, 8);
    // Nine digits at most keep every entry within an int (999999999), and an empty box is allowed.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this);
    const CGroupNamesImportSettings& settings = GetGroupNamesImportSettings();
    for (const PositionRow& row : kRows) {
        auto* label = new QLabel(QString::fromUtf8(row.label), this);
        place(label, 0, 12, row.y + 2, 64, 8);
        // The last two rows of the table have their field# box one unit further to the right.
        const int last = row.from >= 4184 ? 128 : 127;
        const int xs[] = {78, 100, last};
        const int ids[] = {row.from, row.to, row.no};
        const GroupNamesFieldPosition& position = settings.*row.field;
        const int values[] = {position.From, position.To, position.No};
        for (int k = 0; k < 3; ++k) {
            auto* edit = new QLineEdit(this);
            place(edit, ids[k], xs[k], row.y, 17, 13);
            edit->setAlignment(Qt::AlignRight);
            edit->setValidator(digits);
            edit->setText(PositionText(values[k]));
            // From here on the boxes are reached only by number, in ApplyEnabling and accept.
            m_positions.insert(ids[k], edit);
        }
        // Makes the label's shortcut key go to the row's first box.
        label->setBuddy(m_positions.value(row.from));
    }
    place(new QGroupBox(QStringLiteral("Subject field to match on"), this), 0, 6, 254, 147, 29);
    place(m_matchField = new CMenuList(this), IdMatchField, 32, 265, 92, 12);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    place(ok, 1, 48, 290, 50, 14);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    place(cancel, 2, 103, 290, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The template's sizes assume a narrower font than the desktop's: the whole dialog widens
    // until every text fits.
    double widen = 1.0;
    // Finds the largest ratio of needed to given width. A label 40 wide that needs 50 gives 1.25,
    // and that one factor then applies to the whole dialog, so the columns stay aligned.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLabel*>(child))
            if (child->width() > 0)
                widen = std::max(widen, double(child->sizeHint().width()) / child->width());
    }
    // Keeps one very long text from stretching the dialog without bound; beyond this factor it may
    // be cut off.
    widen = std::min(widen, 1.6);
    if (widen > 1.0) {
        // Direct children only: widgets nested inside them are positioned relative to their parent
        // and would be moved a second time. Only x and width change, heights fit already.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect rect = child->geometry();
            child->setGeometry(int(rect.x() * widen), rect.y(), int(rect.width() * widen), rect.height());
        }
        setFixedSize(int(width() * widen), height());
    }

    (settings.FileType == 0 ? m_fixed : m_delimited)->setChecked(true);
    (settings.FieldDelimitedTab ? m_byTab : m_byCharacter)->setChecked(true);
    // Code 0 means no delimiter and shows as an empty box; accept turns an empty box back into 0.
    m_delimiter->setText(settings.FieldDelimiter ? QString(QChar(settings.FieldDelimiter)) : QString());
    m_skipFirstLine->setChecked(settings.SkipFirstLine);
    m_haveNamed->setChecked(settings.HaveNamed);
    m_haveRowNames->setChecked(settings.HaveRowNames);
    // With any other value neither button is checked, and accept stores 0 again unless the user
    // picks one.
    if (settings.FormGroup == 1)
        m_inOneField->setChecked(true);
    else if (settings.FormGroup == 2)
        m_inTwoFields->setChecked(true);

    // Entry 0 stands for the subject's key, so detail fields are numbered from 1: the field at
    // index 2 becomes entry 3.
    m_matchField->AddItem(CMenuList::IntValue(0), QStringLiteral("[key]"));
    // Without an open job there are no fields to offer, and "[key]" is the only entry.
    const CDetailsFields fields = m_document.IsOpen() ? m_document.GetItemDetailFields() : CDetailsFields();
    int current = 0;
    for (int i = 0; i < fields.GetCount(); ++i) {
        m_matchField->AddItem(CMenuList::IntValue(1 + i), fields.GetAt(i).Name);
        // Once a match is found current is no longer 0, so the first field of that name is the one
        // selected.
        if (!current && !settings.UniqueField.isEmpty() &&
            fields.GetAt(i).Name.compare(settings.UniqueField, Qt::CaseInsensitive) == 0)
            current = 1 + i;
    }
    m_matchField->SelectInt(current);

    // clicked comes from the user and not from setChecked, so filling in the settings above
    // triggers nothing and the call below has to set the first state.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_fixed), static_cast<QAbstractButton*>(m_delimited),
                                    static_cast<QAbstractButton*>(m_byTab), static_cast<QAbstractButton*>(m_byCharacter),
                                    static_cast<QAbstractButton*>(m_inOneField), static_cast<QAbstractButton*>(m_inTwoFields),
                                    static_cast<QAbstractButton*>(m_haveNamed), static_cast<QAbstractButton*>(m_haveRowNames)})
        connect(button, &QAbstractButton::clicked, this, &CGroupNamesImportSetupDlg::ApplyEnabling);
    ApplyEnabling();
}

// Only enables and disables. A disabled box keeps its text and accept still saves it, so switching
// the type back and forth loses no positions.
void CGroupNamesImportSetupDlg::ApplyEnabling()
{
    const bool fixed = m_fixed->isChecked();
    const bool delimited = m_delimited->isChecked();
    const bool one = m_inOneField->isChecked();
    const bool two = m_inTwoFields->isChecked();
    const bool named = m_haveNamed->isChecked();
    const bool rowNames = m_haveRowNames->isChecked();
    m_byTab->setEnabled(delimited);
    m_byCharacter->setEnabled(delimited);
    // The character box needs both choices: delimited, and by character instead of by tab.
    m_delimiter->setEnabled(delimited && m_byCharacter->isChecked());
    const auto enable = [this](std::initializer_list<int> ids, bool on) {
        // The numbers must be ones the constructor inserted; an unknown one would give a null
        // pointer here.
        for (int id : ids)
            m_positions.value(id)->setEnabled(on);
    };
    // The subject is needed in every format, so its boxes depend on the file type alone: columns
    // for fixed, field number for delimited.
    enable({3626, 3627}, fixed);
    enable({3628}, delimited);
    // Row and position have separate boxes when they are in two fields, and share the combined
    // row's boxes when they are in one.
    enable({3629, 3630, 3632, 3633}, fixed && two);
    enable({3631, 3634}, delimited && two);
    enable({3635, 3636}, fixed && one);
    enable({3637}, delimited && one);
    // The folder and row name boxes also need their own check box, since those fields are
    // optional.
    enable({4184, 4185}, named && fixed);
    enable({4186}, named && delimited);
    enable({4191, 4192}, rowNames && fixed);
    enable({4193}, rowNames && delimited);
}

void CGroupNamesImportSetupDlg::accept()
{
    // The positions first: a box that holds no number keeps the dialog open and the settings
    // as they were. An empty box is position 0, as it is shown.
    int positions[std::size(kRows)][3] = {};
    // row refers into the table itself, so &row - kRows is its index and picks the matching line
    // of positions.
    for (const PositionRow& row : kRows) {
        const int ids[] = {row.from, row.to, row.no};
        const char* const columns[] = {"from", "to", "field#"};
        for (int k = 0; k < 3; ++k) {
            QLineEdit* edit = m_positions.value(ids[k]);
            QString name = QString::fromUtf8(row.label);
            name.remove(QLatin1Char('&'));
            // An empty box is not passed to the number check at all; its entry stays at the 0 the
            // array was filled with.
            if (!edit->text().trimmed().isEmpty()
                && !ReadWholeNumberBox(edit, positions[&row - kRows][k],
                                       name + QLatin1Char(' ') + QLatin1String(columns[k]), 0))
                return;
        }
    }
    CGroupNamesImportSettings& settings = GetGroupNamesImportSettings();
    // With neither type checked the file counts as fixed.
    settings.FileType = m_fixed->isChecked() ? 0 : m_delimited->isChecked() ? 1 : 0;
    settings.FieldDelimitedTab = m_byTab->isChecked();
    settings.FieldDelimiter = m_delimiter->text().isEmpty() ? 0 : m_delimiter->text().at(0).unicode();
    settings.SkipFirstLine = m_skipFirstLine->isChecked();
    settings.HaveNamed = m_haveNamed->isChecked();
    settings.HaveRowNames = m_haveRowNames->isChecked();
    settings.FormGroup = m_inOneField->isChecked() ? 1 : m_inTwoFields->isChecked() ? 2 : 0;
    // Reached only when every box was valid, so the settings take over all the new positions or
    // none.
    for (const PositionRow& row : kRows) {
        GroupNamesFieldPosition& position = settings.*row.field;
        position.From = positions[&row - kRows][0];
        position.To = positions[&row - kRows][1];
        position.No = positions[&row - kRows][2];
    }
    const int match = m_matchField->GetCurInt();
    // The field is stored by its name and not by its place in the list; ImportGroupNames looks the
    // name up in the document it imports into. An empty name means matching by key.
    settings.UniqueField = match ? m_matchField->GetCurText() : QString();
    QDialog::accept();
}
