/*
 * Keeps the details pages' column list: a fixed table describes the kinds of column, and a dialog
 * lets the user tick and reorder them. The dialog loads the list from the options into a check
 * list, one item per entry with the kind number as the item's type, and moving an entry just moves
 * its item. The options change in accept(), which reads the kinds and ticks back in row order, so
 * a cancelled dialog leaves them as they were. The free functions beside it turn tag sets into
 * text and back and shorten graphic names for the cells.
 */
#include "modes/details/detailscolumns.h"

#include "controls/okcancel.h"
#include "foundation/texthelpers.h"
#include "imaging/bitmapsources.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// In the default list's order; the names and descriptions are the chooser's, the headings the
// grid pages'.
const DetailsColumnKindInfo kKinds[] = {
    {ColumnFolder, "Folder", "Forlder name", true, false, &DetailsColumnKeys::Folder, "Folder", true},
    {ColumnImage, "Image", "Matched primary image name; matched indicator", true, false, &DetailsColumnKeys::Image, "Image",
     true},
    {ColumnKey, "Key", "The key", true, false, &DetailsColumnKeys::Key, "Key", true},
    {ColumnCreatedAt, "Created at", "When the entity was created", true, false, &DetailsColumnKeys::CreatedAt, "Created at",
     true},
    {ColumnCreatedBy, "Created by", "Who/where created the entity", true, false, &DetailsColumnKeys::CreatedBy, "Created by",
     true},
    {ColumnUnique, "Unique field", "The unique field", true, false},
    {ColumnFirstName, "First name field", "The first name field", true, false},
    {ColumnLastName, "Last name field", "The last name field", true, false},
    {ColumnMiddleName, "Middle name field*", "The middle name field (if defined)", false, false},
    {ColumnEmail, "E-mail field*", "The e-mail field (if defined)", false, false},
    {ColumnTags, "Tags", "Tags (folders/family only)", true, false, &DetailsColumnKeys::Tags, "Tags", false},
    {ColumnSortField, "Sort field*", "The sort field (if defined)", false, false},
    {ColumnHeight, "Height field*", "The height field (if defined)", false, false},
    {ColumnCommonFields, "Common fields", "The remaining common (global) fields (if any)", false, true},
    {ColumnJobFields, "Job-specific fields", "The remaining job-specific fields (if any)", false, true},
    {ColumnLabel, "Label", "The label", true, false, &DetailsColumnKeys::Label, "Label", false},
    {ColumnSortOrder, "Family sort order", "The family subject sort order", true, false, &DetailsColumnKeys::SortOrder,
     "Sort/family", false},
    {ColumnOrder, "Paper orders", "The paper orders", true, false, &DetailsColumnKeys::Order, "Paper order", true},
    {ColumnCostPaid, "Paper paid", "The paper order paid", true, false, &DetailsColumnKeys::CostPaid, "Cost/Paid", false,
     GVT_CHECKBOX},
    {ColumnComment, "Paper comment", "The paper order comment", true, false, &DetailsColumnKeys::Comment, "Comment", false},
    {ColumnOnline, "Downloaded pre-orders", "The IXD downloaded pre-orders", true, false, &DetailsColumnKeys::Online,
     "Pre-orders", true},
    {ColumnFulfill, "Downloaded Fulfill orders", "The IXD downloaded Fulfill orders", true, false,
     &DetailsColumnKeys::Fulfill, "Fulfill", true},
};

} // namespace

const DetailsColumnKindInfo* FindDetailsColumnKind(int kind)
{
    // The pointer leads into a static table, so it stays valid for the life of the program and
    // callers may keep it. Callers test for null, since the options' list may hold a number that
    // the table does not.
    for (const DetailsColumnKindInfo& info : kKinds)
        if (info.kind == kind)
            return &info;
    return nullptr;
}

int SpecialKindOfColumn(int kind)
{
    // These are the numbers that the field list's HasSpecialField and GetBySpecial take, a
    // different numbering from the column kinds: ColumnFirstName is kind 5 but special 2. The 0
    // for other kinds lets RebuildColumns use the result directly as a condition.
    switch (kind) {
    case ColumnUnique: return 6;
    case ColumnFirstName: return 2;
    case ColumnLastName: return 3;
    case ColumnMiddleName: return 4;
    case ColumnEmail: return 9;
    case ColumnHeight: return 10;
    case ColumnSortField: return 11;
    default: return 0;
    }
}

std::set<CStringW> TagsFromText(const QString& text)
{
    std::set<CStringW> tags;
    // A copy, because ExtractToken shortens the text it is given and the loop runs until nothing
    // is left. Repeated tags merge in the set: "b;a;b" gives a and b.
    QString rest = text;
    while (!rest.isEmpty())
        tags.insert(ExtractToken(rest, QLatin1Char(';')).toStdU16String());
    return tags;
}

QString ShortGraphicName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("...");
    // The rightmost of the three separators decides, and each search gives -1 when its separator
    // is absent, so -1 means a bare name. In "C:\pics\logo.png" the cut is at 7 and the result is
    // "...\logo.png".
    const int cut = std::max({name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')),
                              name.lastIndexOf(QLatin1Char(':'))});
    return cut < 0 ? name : QStringLiteral("...\\") + name.mid(cut + 1);
}

QString TagsToText(const std::set<CStringW>& tags)
{
    QStringList parts;
    for (const CStringW& tag : tags)
        parts << QString::fromStdU16String(tag);
    return parts.join(QLatin1Char(';'));
}

DetailsDataColumnsDlg::DetailsDataColumnsDlg(QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)), m_up(new QPushButton(this)), m_down(new QPushButton(this))
{
    setWindowTitle(QStringLiteral("Columns"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const DetailsColumn& column : GetOptions().DetailsColumns) {
        const DetailsColumnKindInfo* info = FindDetailsColumnKind(column.column);
        // The kind goes in as the item's type, which is where accept() finds it again. An entry of
        // unknown kind is shown with a blank name instead of being skipped, so accepting the
        // dialog does not drop it from the list.
        auto* item = new QListWidgetItem(info ? QString::fromLatin1(info->name) : QString(), m_list, column.column);
        item->setToolTip(info ? QString::fromLatin1(info->description) : QString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(column.shown ? Qt::Checked : Qt::Unchecked);
        QFont font = item->font();
        if (info && info->bold)
            font.setWeight(75);
        if (info && info->italic)
            font.setItalic(true);
        item->setFont(font);
    }
    // Without focus of their own the buttons leave the keyboard with the list. Auto-repeat lets a
    // held button carry the selection over several rows.
    for (QPushButton* button : {m_up, m_down}) {
        button->setFixedSize(28, 28);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    m_up->setIcon(LoadPngIcon(QStringLiteral("ArrowUp")));
    m_down->setIcon(LoadPngIcon(QStringLiteral("ArrowDown")));
    m_up->setAccessibleName(QStringLiteral("Up"));
    m_down->setAccessibleName(QStringLiteral("Down"));

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addLayout(buttons);
    auto* box = MakeOkCancel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("* special field, if defined"), this));
    layout->addWidget(box);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &DetailsDataColumnsDlg::reset);
    connect(m_up, &QPushButton::clicked, this, &DetailsDataColumnsDlg::moveUp);
    connect(m_down, &QPushButton::clicked, this, &DetailsDataColumnsDlg::moveDown);
    reset();
}

int DetailsDataColumnsDlg::exec()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Remembered so that an owner already disabled by someone else is not enabled when this dialog
    // closes.
    const bool wasEnabled = owner && owner->isEnabled();
    if (wasEnabled)
        owner->setEnabled(false);
    // Disabling a widget in Qt disables its children too, this dialog among them. As a window it
    // can be enabled again while its parent stays disabled; without this line it could not be
    // used.
    setEnabled(true);
    const int result = QDialog::exec();
    if (wasEnabled)
        owner->setEnabled(true);
    return result == QDialog::Accepted ? 1 : 0;
}

void DetailsDataColumnsDlg::accept()
{
    DetailsColumnList list;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        list.push_back({item->type(), item->checkState() == Qt::Checked});
    }
    // The options are written before QDialog::accept() ends the modal loop, so a caller that gets
    // 1 from exec() already sees the new list.
    if (list != GetOptions().DetailsColumns)
        GetOptions().DetailsColumns = list;
    QDialog::accept();
}

void DetailsDataColumnsDlg::reset()
{
    // Finds the first and last selected rows. Up needs a free row above the first and Down one
    // below the last, so with rows 0 and 2 selected Up is off although row 2 could move. With
    // nothing selected both stay -1 and both buttons are off.
    int top = -1;
    int bottom = -1;
    for (int row = 0; row < m_list->count(); ++row) {
        if (!m_list->item(row)->isSelected())
            continue;
        if (top < 0)
            top = row;
        bottom = row;
    }
    m_up->setEnabled(top > 0);
    m_down->setEnabled(bottom >= 0 && bottom < m_list->count() - 1);
}

void DetailsDataColumnsDlg::moveUp()
{
    MoveSelection(true);
}

void DetailsDataColumnsDlg::moveDown()
{
    MoveSelection(false);
}

void DetailsDataColumnsDlg::MoveSelection(bool up)
{
    // A selection with gaps closes up into one block. With rows 1 and 3 of five selected, Up
    // starts the block at 0 and fills rows 0 and 1; Down starts it at 3 + 1 - 2 + 1 = 3 and fills
    // rows 3 and 4.
    std::vector<int> rows;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            rows.push_back(row);
    if (rows.empty())
        return;
    if (up ? rows.front() == 0 : rows.back() == m_list->count() - 1)
        return;
    // Taking items out makes the list choose another current item, so the present one is kept here
    // and restored below. takeItem does not delete the item, so the pointer stays good.
    QListWidgetItem* current = m_list->currentItem();
    // Taken from the bottom up, so the rows above keep their numbers.
    std::vector<QListWidgetItem*> taken;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        taken.insert(taken.begin(), m_list->takeItem(*it));
    // The block starts one row above the first entry, or ends one row below the last.
    const int start = up ? rows.front() - 1 : rows.back() + 1 - int(taken.size()) + 1;
    // Keeps the selection changes below from running reset() on half-built states; that is why
    // reset() is called by hand at the end.
    const QSignalBlocker blocker(m_list);
    for (size_t i = 0; i < taken.size(); ++i)
        m_list->insertItem(start + int(i), taken[i]);
    if (current)
        m_list->setCurrentItem(current, QItemSelectionModel::NoUpdate);
    m_list->clearSelection();
    for (QListWidgetItem* item : taken)
        item->setSelected(true);
    reset();
}
