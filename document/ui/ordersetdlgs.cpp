/*
 * Builds the two order set dialogs on a base that holds the radio buttons, the set list and the
 * choice made. Each constructor creates its controls, fits and fills them, then calls
 * UpdateControls, which reads the widgets into the members through ReadControls and enables the
 * fields to suit. A click on a radio button repeats that, and accept reads once more before it
 * looks up the set id. The choice is a radio button's index in m_radios, so the buttons must be
 * added in the order of each dialog's Choice enum.
 */
#include "document/ui/ordersetdlgs.h"

#include "controls/dialogunits.h"
#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "platform/widetext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

QLineEdit* MakeEdit(QWidget* parent, int id, const QString& text, const QRect& where)
{
    auto* edit = Named(new QLineEdit(text, parent), id);
    edit->setGeometry(where);
    return edit;
}

} // namespace

COrderSetChoiceDlg::COrderSetChoiceDlg(CTheDocument& document, const QString& newSetName, QWidget* parent)
    : COkCancelDlg(parent), m_document(document), m_newSetName(newSetName)
{
    setWindowTitle(QStringLiteral("Order set"));
}

// Looks the button up by its object name, the id in decimal; null when no radio button has that
// name.
QRadioButton* COrderSetChoiceDlg::radio(int id) const { return findChild<QRadioButton*>(QString::number(id)); }

void COrderSetChoiceDlg::AddButtons(int left, int top, int cancelLeft)
{
    const DialogUnits units(font());
    PlaceButtons(units.rect(left, top, 50, 14), units.rect(cancelLeft, top, 50, 14));
}

QGroupBox* COrderSetChoiceDlg::AddChoices(const QString& title, const QRect& box, std::initializer_list<Choice> choices)
{
    const DialogUnits units(font());
    auto* group = new QGroupBox(title, this);
    group->setGeometry(units.rect(box.x(), box.y(), box.width(), box.height()));
    for (const Choice& choice : choices) {
        // The parent is the dialog, not the group box: positions count from the dialog's corner,
        // and as siblings the buttons exclude each other.
        auto* button = Named(new QRadioButton(QString::fromLatin1(choice.text), this), choice.id);
        button->setGeometry(units.rect(13, choice.top, 51, 10));
        // Qt emits clicked for the user's clicks but not for setChecked, so the constructors must
        // call UpdateControls themselves after FillSets.
        connect(button, &QRadioButton::clicked, this, [this] { UpdateControls(); });
        m_radios.append(button);
    }
    return group;
}

// Works in pixels on controls that already stand in place, and needs at least one field in
// `beside`.
void COrderSetChoiceDlg::FitRadios(QGroupBox* box, const QList<QWidget*>& beside)
{
    // Where this style's radio buttons need more room than the template gave, the fields
    // beside them move right and the box and dialog grow by as much.
    int right = 0;
    for (QRadioButton* button : m_radios) {
        button->resize(std::max(button->width(), button->sizeHint().width()), button->height());
        right = std::max(right, button->geometry().right());
    }
    int left = beside.first()->x();
    for (QWidget* field : beside)
        left = std::min(left, field->x());
    // With the widest button ending at 70 and the leftmost field at 66, grow is 70 + 4 - 66 = 8
    // pixels.
    const int grow = std::max(0, right + 4 - left);
    if (grow == 0)
        return;
    for (QWidget* field : beside)
        field->move(field->x() + grow, field->y());
    box->resize(box->width() + grow, box->height());
    // Moves just the buttons that exist by now, so AddButtons has to run before this.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->move(button->x() + grow, button->y());
    setFixedSize(width() + grow, height());
}

void COrderSetChoiceDlg::FillSets()
{
    m_sets->clear();
    m_setIds.clear();
    m_sets->addItem(QStringLiteral("[default]"), 0);
    m_setIds.append(CObjectID());
    for (const CObjectID& set : m_document.GetOrderSets()) {
        // The item's data is its index in m_setIds, read before the append: "[default]" has 0, the
        // first set of the job gets 1.
        m_sets->addItem(AsQString(m_document.GetOrderSetName(set)), m_setIds.size());
        m_setIds.append(set);
    }
    m_sets->setCurrentIndex(0);
    m_choice = 0;
    m_radios.at(0)->setChecked(true);
}

void COrderSetChoiceDlg::ReadControls()
{
    // Stays -1 when no button is checked, which matches no value of the Choice enums.
    m_choice = -1;
    for (int i = 0; i < m_radios.size(); ++i)
        if (m_radios.at(i)->isChecked())
            m_choice = i;
    m_newSetName = m_newName->text();
}

void COrderSetChoiceDlg::accept()
{
    // Typing in the name fields triggers no read, so text entered after the last click reaches the
    // members here.
    ReadControls();
    // The id is taken from the list whatever the choice is, so it means something only when
    // GetChoice() says an existing set.
    if (m_sets->currentIndex() >= 0) {
        const int index = m_sets->currentData().toInt();
        if (index >= 0 && index < m_setIds.size())
            m_chosenSetId = m_setIds.at(index);
    }
    QDialog::accept();
}

COrdersMoveSetDlg::COrdersMoveSetDlg(CTheDocument& document, const QString& newSetName, const QString& renameText,
                                     QWidget* parent)
    : COrderSetChoiceDlg(document, newSetName, parent), m_renameText(renameText)
{
    const DialogUnits units(font());
    setFixedSize(units.x(187), units.y(119));
    m_moveBox = Named(new QCheckBox(QStringLiteral("&Move filtered orders into selected set"), this), IDC_MOVE);
    m_moveBox->setGeometry(units.rect(7, 7, 173, 10));
    QGroupBox* box = AddChoices(QStringLiteral("Select set"), QRect(7, 22, 173, 68),
                                {{IDC_CREATE, "&create new", 35}, {IDC_RENAME, "&rename to", 52},
                                 {IDC_EXISTING, "into &existing", 69}});
    m_newName = MakeEdit(this, IDC_NEW_NAME, newSetName, units.rect(66, 34, 106, 13));
    m_rename = MakeEdit(this, IDC_RENAME_TEXT, renameText, units.rect(65, 51, 106, 13));
    m_sets = Named(new QComboBox(this), IDC_SETS);
    m_sets->setGeometry(units.rect(66, 68, 106, 13));
    AddButtons(75, 98, 130);
    FitRadios(box, {m_newName, m_rename, m_sets});
    connect(m_moveBox, &QCheckBox::clicked, this, [this] { UpdateControls(); });

    FillSets();
    // Called here rather than in the base constructor, where the function is still pure virtual.
    UpdateControls();
}

void COrdersMoveSetDlg::ReadControls()
{
    COrderSetChoiceDlg::ReadControls();
    m_renameText = m_rename->text();
    m_move = m_moveBox->isChecked();
}

// An existing set can be chosen only while orders are to be moved. Clearing the check box with
// Existing selected leaves that choice standing but disables its button, the list and OK, until
// the box is ticked or another choice is clicked.
void COrdersMoveSetDlg::UpdateControls()
{
    ReadControls();
    const bool sets = m_sets->count() > 0;
    m_newName->setEnabled(m_choice == Create);
    m_rename->setEnabled(m_choice == Rename);
    m_radios.at(Existing)->setEnabled(m_move);
    m_sets->setEnabled(m_choice == Existing && sets && m_move);
    okButton()->setEnabled(m_choice != Existing || (sets && m_move));
}

COrdersSetDlg::COrdersSetDlg(CTheDocument& document, const QString& newSetName, QWidget* parent)
    : COrderSetChoiceDlg(document, newSetName, parent)
{
    const DialogUnits units(font());
    setFixedSize(units.x(186), units.y(102));
    QGroupBox* box = AddChoices(QStringLiteral("Put orders in"), QRect(7, 7, 172, 64),
                                {{IDC_NO_SET, "&no set", 19}, {IDC_NEW_SET, "new &set", 34},
                                 {IDC_EXISTING, "&existing set", 49}});
    m_newName = MakeEdit(this, IDC_NEW_NAME, newSetName, units.rect(66, 32, 106, 13));
    m_sets = Named(new QComboBox(this), IDC_SETS);
    m_sets->setGeometry(units.rect(66, 48, 106, 13));
    AddButtons(75, 81, 129);
    FitRadios(box, {m_newName, m_sets});

    FillSets();
    UpdateControls();
}

void COrdersSetDlg::UpdateControls()
{
    // Must come first, as the lines below go by the m_choice it sets.
    ReadControls();
    m_newName->setEnabled(m_choice == NewSet);
    m_sets->setEnabled(m_choice == Existing && m_sets->count() > 0);
}
