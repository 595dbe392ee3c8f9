#include "document/ui/detailstagsdlg.h"

#include "controls/dialogunits.h"
#include "controls/namedcontrol.h"
#include "controls/okcancel.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

const char* const kCaption = "Details Tag Text";
const char* const kGroups[4] = {
    "Uniquely identifying text for item",
    "Identifying text when displayed in match table",
    "Text to use for sorting [sort-tag]",
    "Friendly (customer) text for item",
};
const char* const kDefaultTexts[4] = {"Use default", "Use default", "None, use unique text", "Use default"};
const char* const kSpecificText = "Specific";

int ShowFieldMenu(const QStringList& names, const QPoint& at)
{
    QMenu menu;
    for (int i = 0; i < names.size(); ++i)
        menu.addAction(names.at(i))->setData(i + 1);
    const QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

// A text edit takes a carriage return for a line break of its own; the edits show it as
// its symbol instead, so that a stored CR (alone or before a line feed) comes back as it was.
const QChar kCarriageReturnSymbol(0x240D);

QString ToEditText(QString text)
{
    return text.replace(QLatin1Char('\r'), kCarriageReturnSymbol);
}

// The edits show line breaks as the platform's; the tags keep line feeds only.
QString FromEditText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(kCarriageReturnSymbol, QLatin1Char('\r'));
}

} // namespace

constexpr int CDetailsTagsDlg::IdEdits[4];
constexpr int CDetailsTagsDlg::IdDefaultRadios[4];
constexpr int CDetailsTagsDlg::IdSpecificRadios[4];

CDetailsTagsDlg::CDetailsTagsDlg(CDetailsTagSet& tags, const CDetailsFields& fields, QWidget* parent)
    : QDialog(parent), m_tags(tags), m_fields(fields), m_menu(ShowFieldMenu)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    const DialogUnits units(font());
    setFixedSize(units.x(243), units.y(236));

    for (int slot = 0; slot < 4; ++slot) {
        const int top = 7 + slot * 52;
        auto* group = new QGroupBox(QString::fromLatin1(kGroups[slot]), this);
        group->setGeometry(units.rect(7, top, 229, 49));
        auto* byDefault = Named(new QRadioButton(QString::fromLatin1(kDefaultTexts[slot]), group), IdDefaultRadios[slot]);
        byDefault->setGeometry(units.rect(6, 11, 98, 10));
        auto* specific = Named(new QRadioButton(QString::fromLatin1(kSpecificText), group), IdSpecificRadios[slot]);
        specific->setGeometry(units.rect(6, 24, 50, 10));
        // Every tag is edited as its own text: the default is not offered here.
        specific->setChecked(true);
        byDefault->setEnabled(false);
        m_edits[slot] = new QPlainTextEdit(group);
        m_edits[slot]->setObjectName(QString::number(IdEdits[slot]));
        m_edits[slot]->setGeometry(units.rect(105, 11, 118, 33));
        m_edits[slot]->setPlainText(ToEditText(tags[slot + 1].text));
    }

    auto* insertLabel = new QLabel(QStringLiteral("Insert field:"), this);
    insertLabel->setGeometry(units.rect(7, 218, 44, 8));
    auto* insert = Named(new QToolButton(this), IdInsertField);
    insert->setIcon(QIcon(QStringLiteral(":/symbol/add")));
    insert->setAutoRaise(true);
    // The keyboard focus stays in the edit the field goes into.
    insert->setFocusPolicy(Qt::NoFocus);
    insert->setGeometry(units.rect(53, 215, 14, 13));
    connect(insert, &QToolButton::clicked, this, &CDetailsTagsDlg::OnInsertField);

    PlaceOkCancel(this, units.rect(132, 215, 50, 14), units.rect(186, 215, 50, 14));

    m_edits[0]->setFocus();
}

void CDetailsTagsDlg::accept()
{
    for (int slot = 0; slot < 4; ++slot)
        m_tags[slot + 1].text = FromEditText(m_edits[slot]->toPlainText());
    m_tags[CDetailsTagSet::SlotIdentifying].text = m_tags[CDetailsTagSet::SlotUnique].text;
    QDialog::accept();
}

void CDetailsTagsDlg::OnInsertField()
{
    if (m_fields.GetCount() == 0)
        return;
    QPlainTextEdit* edit = nullptr;
    for (QPlainTextEdit* candidate : m_edits)
        if (candidate->hasFocus())
            edit = candidate;
    if (!edit)
        return;
    QStringList names;
    for (int i = 0; i < m_fields.GetCount(); ++i)
        names << m_fields.GetAt(i).Name;
    const int chosen = m_menu(names, QCursor::pos());
    if (chosen < 1 || chosen > names.size())
        return;
    // The quoted reference, as one undoable change that replaces the selection.
    edit->insertPlainText(QStringLiteral("@<") + names.at(chosen - 1) + QLatin1Char('>'));
}
