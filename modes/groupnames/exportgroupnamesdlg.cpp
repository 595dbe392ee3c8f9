#include "modes/groupnames/exportgroupnamesdlg.h"

#include "controls/dialogunits.h"
#include "controls/okcancel.h"
#include "document/core/document.h"
#include "modes/groupnames/groupnamessettings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CExportGroupNamesDlg::CExportGroupNamesDlg(CTheDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Export"));
    const DialogUnits du(font());
    auto* layout = new QVBoxLayout(this);
    auto* treeLabel = new QLabel(QStringLiteral("&Groups to export"), this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QString::number(IdTree));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumSize(du.x(150), du.y(120));
    treeLabel->setBuddy(m_tree);
    auto* extraLabel = new QLabel(QStringLiteral("&Extra exported items"), this);
    m_extra = new QPlainTextEdit(this);
    m_extra->setObjectName(QString::number(IdExtra));
    m_extra->setFixedHeight(du.y(50));
    extraLabel->setBuddy(m_extra);
    auto* buttons = MakeOkCancel(this, &m_ok);
    layout->addWidget(treeLabel);
    layout->addWidget(m_tree, 1);
    layout->addWidget(extraLabel);
    layout->addWidget(m_extra);
    layout->addWidget(buttons);

    m_extra->setPlainText(QString(GetGroupNamesExportState().Extra).replace(QLatin1Char('\t'), QLatin1Char('\n')));

    m_changing = true;
    m_root = new QTreeWidgetItem(m_tree, {QStringLiteral("All")});
    m_root->setFlags(m_root->flags() | Qt::ItemIsUserCheckable);
    m_root->setCheckState(0, Qt::Unchecked);
    AddChildren(m_root, CObjectID());
    m_root->setExpanded(true);
    m_changing = false;
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
    m_ok->setEnabled(false);
}

void CExportGroupNamesDlg::AddChildren(QTreeWidgetItem* parentItem, const CObjectID& parent)
{
    for (const CObjectID& folder : m_document.GetChildFolders(parent)) {
        auto* item = new QTreeWidgetItem(parentItem, {QString::fromStdU16String(m_document.GetFolderName(folder))});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        if (m_document.FolderHasGroup(folder)) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
        m_items.insert(folder.toQString(), item);
        m_ids.insert(item, folder);
        AddChildren(item, folder);
    }
    parentItem->sortChildren(0, Qt::AscendingOrder);
}

void CExportGroupNamesDlg::Tick(QTreeWidgetItem* item)
{
    item->setCheckState(0, Qt::Checked);
    if (m_ids.contains(item))
        m_folders.insert(m_ids.value(item));
    for (int i = 0; i < item->childCount(); ++i)
        Tick(item->child(i));
}

void CExportGroupNamesDlg::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_changing)
        return;
    m_changing = true;
    if (item->checkState(0) == Qt::Checked) {
        Tick(item);
    } else {
        if (item != m_root && m_root->checkState(0) == Qt::Checked)
            m_root->setCheckState(0, Qt::Unchecked);
        if (m_ids.contains(item))
            m_folders.erase(m_ids.value(item));
    }
    m_changing = false;
    m_ok->setEnabled(!m_folders.empty());
}

void CExportGroupNamesDlg::accept()
{
    QString extra = m_extra->toPlainText();
    extra.replace(QStringLiteral("\r\n"), QStringLiteral("\t")).replace(QLatin1Char('\n'), QLatin1Char('\t'));
    GetGroupNamesExportState().Extra = extra;
    QDialog::accept();
}
