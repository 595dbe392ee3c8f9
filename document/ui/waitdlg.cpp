#include "document/ui/waitdlg.h"

#include "controls/dialogunits.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString kContinue = QStringLiteral("Continue");

} // namespace

CWaitDlg::CWaitDlg(const QString& text, QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const DialogUnits du(font());
    setFixedSize(du.x(230), du.y(58));
    m_text = new QLabel(text, this);
    m_text->setGeometry(du.rect(7, 10, 216, 16));
    m_text->setWordWrap(true);
    m_continue = new QPushButton(kContinue, this);
    m_continue->setGeometry(du.rect(90, 36, 50, 14));
    m_continue->setDefault(true);
    connect(m_continue, &QPushButton::clicked, this, &CWaitDlg::continued);
}

// Esc and the close button end the wait as Continue does, but never hide the box.
void CWaitDlg::reject()
{
    emit continued();
}
