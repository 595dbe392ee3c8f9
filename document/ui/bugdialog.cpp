/*
 * Lays out the report dialog in dialog units, so that it follows the font's size, and hooks it
 * into the internal-error report. The hook builds a dialog per report and blocks in exec until the
 * user closes it.
 */
#include "document/ui/bugdialog.h"

#include "controls/dialogunits.h"
#include "document/details/internalerror.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QThread>

CBugDialog::CBugDialog(const QString& caption, const QString& message, const QString& details,
                       QWidget* parent)
    : QDialog(parent)
{
    const DialogUnits units(font());
    setFixedSize(units.x(320), units.y(177));

    m_picture = new QLabel(this);
    m_picture->setGeometry(units.rect(6, 6, 48, 48));
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_message = new QLabel(this);
    m_message->setGeometry(units.rect(49, 6, 263, 56));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps markup characters in a message from being interpreted as rich text.
    m_message->setTextFormat(Qt::PlainText);

    m_details = new QPlainTextEdit(this);
    m_details->setGeometry(units.rect(7, 69, 305, 84));
    m_details->setReadOnly(true);
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setGeometry(units.rect(263, 158, 50, 14));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    OnInitDialog(caption, message, details);
}

void CBugDialog::OnInitDialog(const QString& caption, const QString& message, const QString& details)
{
    setWindowTitle(caption);
    m_message->setText(message);
    m_details->setPlainText(details);
    // The icon is square, so the shorter side of the label decides its size.
    const int side = m_picture->width() < m_picture->height() ? m_picture->width() : m_picture->height();
    m_picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(side, side));
}

void InstallBugDialog()
{
    // Putting in empty hooks hands back the current ones; only show is replaced before they are
    // installed again, so the other hooks survive.
    InternalErrorReportHooks hooks = SetInternalErrorReportHooks(InternalErrorReportHooks());
    hooks.show = [](const QString& caption, const QString& message, const QString& details) {
        // Widgets may be used only on the GUI thread, and not without an application object, so in
        // both cases the report is logged instead.
        if (!qApp || QThread::currentThread() != qApp->thread()) {
            LogInternalErrorReport(message, details);
            return;
        }
        CBugDialog dialog(caption, message, details, QApplication::activeWindow());
        dialog.exec();
    };
    SetInternalErrorReportHooks(hooks);
}
