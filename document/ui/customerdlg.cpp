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
        top += height + (kRowStep - kEditHeight);
    };
    const auto lineEdit = [&](const QString& label, int id, int width = kEditWidth) {
        auto* edit = new QLineEdit(this);
        labelled(label, id, edit, width, kEditHeight);
        return edit;
    };

    m_lastName = lineEdit(QStringLiteral("&Last name"), IDC_LASTNAME);
    m_firstName = lineEdit(QStringLiteral("&First name"), IDC_FIRSTNAME);
    m_email = lineEdit(QStringLiteral("&E-mail"), IDC_EMAIL);
    m_phone = lineEdit(QStringLiteral("&Phone"), IDC_PHONE);
    m_address = new QPlainTextEdit(this);
    m_address->setTabChangesFocus(true);
    labelled(QStringLiteral("&Address"), IDC_ADDRESS, m_address, kEditWidth, kAddressHeight);
    m_city = lineEdit(QStringLiteral("&City"), IDC_CITY);
    m_state = lineEdit(QStringLiteral("&State"), IDC_STATE);
    m_postal = lineEdit(QStringLiteral("&ZIP/Postal Code"), IDC_POSTAL, kPostalWidth);
    m_country = lineEdit(QStringLiteral("&Country"), IDC_COUNTRY);

    PlaceButtons(units.rect(96, 195, 50, 14), units.rect(150, 195, 50, 14));

    DoDataExchange(false);
}

QLineEdit* CCustomerDlg::edit(int id) const
{
    for (QLineEdit* edit : {m_lastName, m_firstName, m_email, m_phone, m_city, m_state, m_postal, m_country}) {
        if (edit->objectName() == QString::number(id))
            return edit;
    }
    return nullptr;
}

void CCustomerDlg::DoDataExchange(bool save)
{
    const auto exchange = [save](QLineEdit* edit, CStringW& field) {
        if (save)
            field = AsCString(edit->text());
        else
            edit->setText(AsQString(field));
    };
    exchange(m_lastName, m_record.Lastname);
    exchange(m_firstName, m_record.Firstname);
    exchange(m_email, m_record.Email);
    exchange(m_phone, m_record.Phone);
    // The address keeps its line breaks as CR LF, the form the job files have.
    if (save)
        m_record.Address = AsCString(m_address->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    else
        m_address->setPlainText(AsQString(m_record.Address).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    exchange(m_city, m_record.City);
    exchange(m_state, m_record.State);
    exchange(m_postal, m_record.Postal);
    exchange(m_country, m_record.Country);
}

void CCustomerDlg::accept()
{
    DoDataExchange(true);
    QDialog::accept();
}
