/*
 * Builds a small fixed-size dialog with one text line, placed in dialog units worked out from the
 * font. The constructor fills both m_text and the edit with the given text; m_text then changes
 * only in accept.
 */
#include "modes/match/matchwithmiscdlg.h"

#include "controls/dialogunits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CMatchWithMiscDlg::CMatchWithMiscDlg(const QString& text, QWidget* parent) : QDialog(parent), m_text(text)
{
    setWindowTitle(QStringLiteral("Match With Miscellaneous"));
    const DialogUnits units(font());
    setFixedSize(units.x(184), units.y(50));
    m_edit = new QLineEdit(text, this);
    m_edit->setGeometry(units.rect(32, 7, 145, 12));
    auto* label = new QLabel(QStringLiteral("&Text:"), this);
    label->setGeometry(units.rect(5, 8, 17, 8));
    label->setBuddy(m_edit);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(units.rect(73, 28, 50, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(units.rect(127, 28, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_edit->setFocus();
}

void CMatchWithMiscDlg::accept()
{
    // Taken before the base call, which ends the dialog and emits its signals, so whoever reacts
    // to them finds the new text.
    m_text = m_edit->text();
    QDialog::accept();
}
