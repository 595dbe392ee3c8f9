/*
 * Builds the dialog from two tables of single-line edits with the address box between them, and
 * pairs each edit with the record member it shows. Those pairs drive the exchange both ways: from
 * record to controls at the end of construction, and back when the dialog is accepted. A new table
 * row is therefore filled and saved without further code, but the dialog height and button
 * positions are fixed and need adjusting by hand.
 */
#include "document/ui/customerdlg.h"

#include "controls/dialogunits.h"
#include "platform/widetext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The layout in dialog units: labels in a column on the left, the edits beside them.
constexpr int kLabelLeft = 7;
constexpr int kLabelWidth = 60;
constexpr int kEditLeft = 68;
constexpr int kEditWidth = 132;
constexpr int kEditHeight = 12;
constexpr int kRowStep = 18;
constexpr int kAddressHeight = 27;
constexpr int kPostalWidth = 66;

// A single-line edit: its label, its id, the record text it shows and its width.
struct LineField {
    const char* label;
    int id;
    // A pointer to member, so the static table can be applied to the record copy of whichever
    // dialog is open.
    CStringW CCustomerRecord::*text;
    int width;
};
// The edits above the address, then those below it.
const LineField kAboveAddress[] = {
    {"&Last name", CCustomerDlg::IDC_LASTNAME, &CCustomerRecord::Lastname, kEditWidth},
    {"&First name", CCustomerDlg::IDC_FIRSTNAME, &CCustomerRecord::Firstname, kEditWidth},
    {"&E-mail", CCustomerDlg::IDC_EMAIL, &CCustomerRecord::Email, kEditWidth},
    {"&Phone", CCustomerDlg::IDC_PHONE, &CCustomerRecord::Phone, kEditWidth},
};
const LineField kBelowAddress[] = {
    {"&City", CCustomerDlg::IDC_CITY, &CCustomerRecord::City, kEditWidth},
    {"&State", CCustomerDlg::IDC_STATE, &CCustomerRecord::State, kEditWidth},
    {"&ZIP/Postal Code", CCustomerDlg::IDC_POSTAL, &CCustomerRecord::Postal, kPostalWidth},
    {"&Country", CCustomerDlg::IDC_COUNTRY, &CCustomerRecord::Country, kEditWidth},
};

} // namespace

CCustomerDlg::CCustomerDlg(const CCustomerRecord& record, QWidget* parent) : COkCancelDlg(parent), m_record(record)
{
    setWindowTitle(QStringLiteral("Customer"));
    const DialogUnits units(font());
    setFixedSize(units.x(207), units.y(216));

    int top = 7;
    const auto labelled = [&](const QString& label, int id, QWidget* edit, int width, int height) {
        auto* text = new QLabel(label, this);
        text->setGeometry(units.rect(kLabelLeft, top + 2, kLabelWidth, 8));
        text->setBuddy(edit);
        edit->setObjectName(QString::number(id));
        edit->setGeometry(units.rect(kEditLeft, top, width, height));
        // The gap below an edit is 18 - 12 = 6 units whatever its height: a line edit moves top by
        // 18, the address by 27 + 6 = 33. The address thus starts at 79 and the last edit ends at
        // 172, above the buttons at 195.
        top += height + (kRowStep - kEditHeight);
    };
    const auto lineEdits = [&](const auto& fields) {
        for (const LineField& field : fields) {
            auto* edit = new QLineEdit(this);
            labelled(QString::fromUtf8(field.label), field.id, edit, field.width, kEditHeight);
            m_lines.append({edit, field.text});
        }
    };

    lineEdits(kAboveAddress);
    // Created between the two tables because Qt's default tab order follows the order of creation.
    m_address = new QPlainTextEdit(this);
    m_address->setTabChangesFocus(true);
    labelled(QStringLiteral("&Address"), IDC_ADDRESS, m_address, kEditWidth, kAddressHeight);
    lineEdits(kBelowAddress);

    PlaceButtons(units.rect(96, 195, 50, 14), units.rect(150, 195, 50, 14));

    // Has to come last, as it uses m_address and the complete m_lines.
    DoDataExchange(false);
}

QLineEdit* CCustomerDlg::edit(int id) const
{
    // Matches the decimal object name set in the constructor; IDC_ADDRESS gives null, as the
    // address is not in m_lines.
    for (const auto& line : m_lines) {
        if (line.first->objectName() == QString::number(id))
            return line.first;
    }
    return nullptr;
}

void CCustomerDlg::DoDataExchange(bool save)
{
    for (const auto& [edit, text] : m_lines) {
        if (save)
            m_record.*text = AsCString(edit->text());
        else
            edit->setText(AsQString(m_record.*text));
    }
    // The address keeps its line breaks as CR LF, the form the job files have.
    if (save)
        m_record.Address = AsCString(m_address->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    else
        m_address->setPlainText(AsQString(m_record.Address).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CCustomerDlg::accept()
{
    // The record must be complete before the dialog closes, since the caller then reads it.
    DoDataExchange(true);
    QDialog::accept();
}
