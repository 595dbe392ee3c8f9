/*
 * Builds the dialog with a folder tree to tick and a text box of extra items, keeps OK enabled
 * only while a folder is ticked, and stores the extra items on acceptance. The constructor takes
 * the items from the shared export state and accept() puts them back, so cancelling leaves the
 * state as it was. In that state the items are one tab-separated string, while the box shows one
 * item per line.
 */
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

    // Works on a copy of the stored text: "A<tab>B" is shown as the two lines A and B.
    m_extra->setPlainText(QString(GetGroupNamesExportState().Extra).replace(QLatin1Char('\t'), QLatin1Char('\n')));

    // The folders with a group page stand out in bold.
    const auto dress = [this](QTreeWidgetItem* item, const CObjectID& folder) {
        if (!folder.IsEmpty() && m_document.FolderHasGroup(folder)) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
    };
    m_folders = new CFolderTicksTree(*m_tree, m_document, dress, [this] { m_ok->setEnabled(!GetFolders().empty()); });
    // Nothing is ticked yet, so OK starts disabled; the tick callback above decides from then on.
    m_ok->setEnabled(false);
}

void CExportGroupNamesDlg::accept()
{
    QString extra = m_extra->toPlainText();
    // The pair "\r\n" goes first, so that such a line end gives one tab and leaves no stray "\r".
    extra.replace(QStringLiteral("\r\n"), QStringLiteral("\t")).replace(QLatin1Char('\n'), QLatin1Char('\t'));
    GetGroupNamesExportState().Extra = extra;
    QDialog::accept();
}
