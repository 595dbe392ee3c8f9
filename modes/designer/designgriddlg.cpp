/*
 * Lets the user edit the two cell counts of a grid object. ReadObject copies the counts from the
 * object into the members and boxes, typing runs UpdateOk to keep the OK button in step, and
 * accept checks both boxes again before it writes to the object. Exchange is the one way from the
 * boxes to the members and takes both values or neither.
 */
#include "modes/designer/designgriddlg.h"

#include "controls/numberbox.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "modes/common/dialogrows.h"
#include "platform/prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ovuImage;

namespace {

bool ReadInt(const QLineEdit* edit, int* value)
{
    return PeekWholeNumberBox(edit, *value);
}

} // namespace

CDesignEditGridDlg::CDesignEditGridDlg(QWidget* parent) : CDesignObjectOfDlg(parent)
{
    setWindowTitle(tr("Grid"));
    acrossEdit = new QLineEdit(this);
    acrossEdit->setObjectName(QStringLiteral("3501"));
    downEdit = new QLineEdit(this);
    downEdit->setObjectName(QStringLiteral("3502"));
    auto* form = new QFormLayout;
    AddBuddyRow(*form, tr("Number &across:"), acrossEdit);
    AddBuddyRow(*form, tr("Number &down:"), downEdit);
    LayOutWithOkCancel(*this, form, &okButton);
    // textEdited is sent for the user's typing but not for setText, so ReadObject has to set the
    // OK button itself.
    connect(acrossEdit, &QLineEdit::textEdited, this, [this] { UpdateOk(); });
    connect(downEdit, &QLineEdit::textEdited, this, [this] { UpdateOk(); });
}

CDesignEditGridDlg::~CDesignEditGridDlg() = default;

bool CDesignEditGridDlg::ReadObject()
{
    RunCommand([&] {
        SHORT across = 0;
        SHORT down = 0;
        ThrowIfFailed(Edited()->GetAcross(&across));
        m_across = across;
        ThrowIfFailed(Edited()->GetDown(&down));
        m_down = down;
    });
    acrossEdit->setText(QString::number(m_across));
    downEdit->setText(QString::number(m_down));
    okButton->setEnabled(m_across >= 1 && m_down >= 1);
    return true;
}

bool CDesignEditGridDlg::Exchange()
{
    // Read into locals first: with "3" across and "abc" down, both members keep their old values.
    int across = 0;
    int down = 0;
    if (!ReadInt(acrossEdit, &across) || !ReadInt(downEdit, &down))
        return false;
    m_across = across;
    m_down = down;
    return true;
}

void CDesignEditGridDlg::UpdateOk()
{
    // A text that is no number changes neither the values nor OK.
    if (Exchange())
        okButton->setEnabled(m_across > 0 && m_down > 0);
}

void CDesignEditGridDlg::accept()
{
    // Each count is refused in words naming its box; the dialog stays open.
    int across = 0;
    int down = 0;
    if (!ReadWholeNumberBox(acrossEdit, across) || !ReadWholeNumberBox(downEdit, down))
        return;
    // UpdateOk ignores text that is no number, so the button can be out of date; the counts are
    // therefore taken and tested once more here.
    Exchange();
    if (m_across < 1 || m_down < 1)
        return;
    if (Edited()) {
        RunCommand([&] {
            // Beyond 16 bits the grid refuses the number rather than take a wrapped one.
            ThrowIfFailed(Edited()->SetAcross(SHORT(qBound(-32768, m_across, 32767))));
            // 70000 is passed on as 32767, where a plain cast to SHORT would give 4464.
            ThrowIfFailed(Edited()->SetDown(SHORT(qBound(-32768, m_down, 32767))));
        });
    }
    QDialog::accept();
}

bool EditGrid(QWidget* parent, const ImageObjectPtr& object)
{
    return RunObjectDialog<CDesignEditGridDlg>(parent, object);
}
