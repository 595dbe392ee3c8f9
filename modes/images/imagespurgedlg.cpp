/*
 * Lets the user choose which images to purge and carries the purge out. The dialog opens on the
 * choice kept in the options and writes it back on OK; the command reads it from there once the
 * second question is answered with yes.
 */
#include "modes/images/imagespurgedlg.h"

#include "controls/okcancel.h"
#include "document/core/document.h"
#include "document/images/imagepurge.h"
#include "foundation/options.h"
#include "platform/prompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const char* const kAreYouSure = "This action cannot be undone. Are you sure you want to purge these images?";

} // namespace

CImagesPurgeDlg::CImagesPurgeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Purge Images"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Remove the following images (orginal image files are not affected):"), this));
    for (const auto& [id, text] : {std::pair<int, const char*>{IdUnmatched, "Un&matched images only"},
                                   {IdUnnecessary, "&Unnecessary (unmatched, non-primary and no-pose) images"}}) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), this);
        // The id doubles as the object name, by which Radio finds the button again.
        radio->setObjectName(QString::number(id));
        layout->addWidget(radio);
    }
    layout->addWidget(MakeOkCancel(this));
    Radio(GetOptions().ImagesPurge == images::PurgeUnnecessary ? IdUnnecessary : IdUnmatched)->setChecked(true);
}

QRadioButton* CImagesPurgeDlg::Radio(int id) const
{
    return findChild<QRadioButton*>(QString::number(id));
}

void CImagesPurgeDlg::accept()
{
    // Stored before the "are you sure" question, so answering no there still keeps the new choice.
    GetOptions().ImagesPurge = Radio(IdUnnecessary)->isChecked() ? images::PurgeUnnecessary : images::PurgeUnmatched;
    QDialog::accept();
}

bool RunImagesPurge(CTheDocument& document, QWidget* parent)
{
    // A read-only document is refused before anything is asked, with the same false as a cancel.
    if (document.IsReadOnly())
        return false;
    CImagesPurgeDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // MB_DEFBUTTON2 makes No the default, so a stray Enter purges nothing.
    if (AfxMessageBox(QString::fromLatin1(kAreYouSure), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    images::PurgeImages(document.Impl(), GetOptions().ImagesPurge);
    return true;
}
