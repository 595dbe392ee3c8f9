/*
 * Fills a list with a thumbnail entry and one entry per size, each carrying its size in KB as user
 * data, so the answer comes from the item and not from its text. The selection drives the OK
 * button, and accepting, by button or double click, copies the selected item's number into the
 * result.
 */
#include "document/ui/imagepreviewdlg.h"
#include "controls/namedcontrol.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CImagePreviewDlg::CImagePreviewDlg(int current, const QList<int>& sizes, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Image Preview"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Size to use for previews"), this);
    m_list = Named(new QListWidget(this), IdSizes);
    label->setBuddy(m_list);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(m_buttons);

    auto* thumbnail = new QListWidgetItem(QStringLiteral("[thumbnail]"), m_list);
    thumbnail->setData(Qt::UserRole, 0);
    if (current == 0)
        m_list->setCurrentItem(thumbnail);
    for (int size : sizes) {
        auto* item = new QListWidgetItem(QStringLiteral("%1Kb").arg(size), m_list);
        item->setData(Qt::UserRole, size);
        if (size == current)
            m_list->setCurrentItem(item);
    }
    // A size the job does not keep leaves nothing chosen.
    if (!m_list->currentItem())
        m_list->clearSelection();

    connect(m_list, &QListWidget::itemSelectionChanged, this, &CImagePreviewDlg::UpdateOk);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CImagePreviewDlg::accept);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CImagePreviewDlg::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CImagePreviewDlg::reject);
    // The list was filled and preselected before its signals were connected, so the button's first
    // state has to be set here.
    UpdateOk();
}

void CImagePreviewDlg::UpdateOk()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_list->selectedItems().isEmpty());
}

// A disabled OK button does not stop a direct call, so an empty selection is turned away here and
// the dialog stays open.
void CImagePreviewDlg::accept()
{
    const QList<QListWidgetItem*> chosen = m_list->selectedItems();
    if (chosen.isEmpty())
        return;
    m_result = chosen.first()->data(Qt::UserRole).toInt();
    QDialog::accept();
}
