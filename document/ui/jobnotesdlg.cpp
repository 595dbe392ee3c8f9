/*
 * Shows notes in a text box with plain line feeds and restores the CR LF pairs when the dialog is
 * accepted. Any other ending leaves the text as it was given.
 */
#include "document/ui/jobnotesdlg.h"

#include "controls/dialogunits.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

CNotesDlg::CNotesDlg(const QString& text, bool editable, QWidget* parent)
    : COkCancelDlg(parent), m_text(text), m_editable(editable)
{
    setWindowTitle(QStringLiteral("Dialog"));
    const DialogUnits units(font());
    setFixedSize(units.x(264), units.y(183));

    m_edit = new QPlainTextEdit(this);
    m_edit->setGeometry(units.rect(7, 7, 250, 148));
    m_edit->setTabChangesFocus(true);

    PlaceButtons(units.rect(152, 162, 50, 14), units.rect(207, 162, 50, 14));

    // Comes last, because it needs the edit box and both buttons.
    OnInitDialog();
}

void CNotesDlg::OnInitDialog()
{
    QString shown = m_text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->setPlainText(shown);
    m_edit->moveCursor(QTextCursor::End);
    m_edit->setFocus();
    if (!m_editable) {
        okButton()->hide();
        m_edit->setReadOnly(true);
        cancelButton()->setDefault(true);
    }
}

void CNotesDlg::accept()
{
    m_text = m_edit->toPlainText();
    // The box returns line feeds only, so no existing pair gets a second CR.
    m_text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QDialog::accept();
}
