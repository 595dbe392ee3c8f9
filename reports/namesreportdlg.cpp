/*
 * Builds the dialog shared by both names reports and turns its controls into NamesReportChoices.
 * The constructor creates the controls, connects them and only then fills the printer list,
 * because UpdateButtons runs on changes and reads the other controls. Edited printer records
 * collect in m_edited under the printer's name, and SelectedPrinterChoice looks there first.
 * accept writes the controls into m_choices, so Choices is to be read after OK, while
 * ChosenPrinter reads the controls themselves and serves after Cancel too.
 */
#include "reports/namesreportdlg.h"

#include "controls/dialogunits.h"
#include "controls/namedcontrol.h"
#include "controls/numberbox.h"
#include "document/core/document.h"
#include "controls/okcancel.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "reports/reportsurface.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

QIcon ImageOf(int image)
{
    switch (image) {
    case CReportGroupNamesDlg::ImageRoot:
        return QIcon(QStringLiteral(":/icons/16/folders"));
    case CReportGroupNamesDlg::ImageGroup:
        return QIcon(QStringLiteral(":/icons/16/image"));
    default:
        return QIcon(QStringLiteral(":/icons/16/folder"));
    }
}

} // namespace

CReportGroupNamesDlg::CReportGroupNamesDlg(CTheDocument& document, bool link, const NamesReportChoices& choices,
                                           QWidget* parent)
    : QDialog(parent), m_document(document), m_link(link), m_choices(choices)
{
    setWindowTitle(QStringLiteral("Report"));
    const DialogBaseUnits du = GetDialogBaseUnits();
    auto* layout = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(QStringLiteral("&Printer"), this);
    auto* printerLayout = new QHBoxLayout(printerBox);
    m_printers = Named(new QComboBox(printerBox), IdPrinters);
    m_properties = Named(new QPushButton(QStringLiteral("P&roperties"), printerBox), IdProperties);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press this one
    // instead of OK.
    m_properties->setAutoDefault(false);
    printerLayout->addWidget(m_printers, 1);
    printerLayout->addWidget(m_properties);
    layout->addWidget(printerBox);

    auto* middle = new QHBoxLayout;
    auto* treeColumn = new QVBoxLayout;
    auto* treeLabel = new QLabel(QStringLiteral("&Groups to print"), this);
    m_tree = Named(new QTreeWidget(this), IdTree);
    m_tree->setHeaderHidden(true);
    treeLabel->setBuddy(m_tree);
    treeColumn->addWidget(treeLabel);
    treeColumn->addWidget(m_tree, 1);
    middle->addLayout(treeColumn, 1);
    // An empty identifier stands for the root. The group image appears in the check dialog alone,
    // as the link sheet prints folders with or without a group page. The number is also stored
    // under ImageRole, where it can be read back from the item.
    const auto dress = [this](QTreeWidgetItem* item, const CObjectID& folder) {
        const int image = folder.IsEmpty()                                 ? ImageRoot
                          : !m_link && m_document.FolderHasGroup(folder) ? ImageGroup
                                                                         : ImageFolder;
        item->setData(0, ImageRole, image);
        item->setIcon(0, ImageOf(image));
    };
    // Made before the printer list, whose changes read the ticked folders.
    m_folders = new CFolderTicksTree(*m_tree, m_document, dress, [this] { UpdateButtons(); });

    auto* sideColumn = new QVBoxLayout;
    if (m_link) {
        auto* eachBox = new QGroupBox(QStringLiteral("For each, print"), this);
        auto* eachLayout = new QFormLayout(eachBox);
        m_rows = Named(new QLineEdit(QString::number(m_choices.rows), eachBox), IdRows);
        m_positions = Named(new QLineEdit(QString::number(m_choices.positions), eachBox), IdPositions);
        eachLayout->addRow(QStringLiteral("r&ows"), m_rows);
        eachLayout->addRow(QStringLiteral("po&sitions"), m_positions);
        sideColumn->addWidget(eachBox);
    }
    auto* extraLabel = new QLabel(m_link ? QStringLiteral("&Extra text lines") : QStringLiteral("&Extra check items"),
                                  this);
    m_extra = Named(new QPlainTextEdit(this), IdExtra);
    extraLabel->setBuddy(m_extra);
    sideColumn->addWidget(extraLabel);
    sideColumn->addWidget(m_extra, 1);
    middle->addLayout(sideColumn, 1);
    layout->addLayout(middle, 1);

    // Sets m_ok, which UpdateButtons dereferences, so it must come before the printer list is
    // filled: adding items to an empty combo box selects the first one and sends
    // currentIndexChanged.
    layout->addWidget(MakeOkCancel(this, &m_ok));
    connect(m_properties, &QPushButton::clicked, this, &CReportGroupNamesDlg::OnProperties);
    connect(m_printers, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { UpdateButtons(); });

    const QStringList installed = ListPrinters();
    const QStringList printers = ReportPrinterChoices(installed);
    m_printers->addItems(printers);
    const QString stored = m_choices.printer.GetName();
    // first() must not be called on an empty list, so without an installed printer an empty name
    // is passed.
    m_printers->setCurrentIndex(InitialReportPrinter(printers, stored, installed.isEmpty() ? QString() : installed.first()));
    // Entered as if edited, so that selecting the stored printer brings back its whole record and
    // not one made from the name alone.
    if (!stored.isEmpty())
        m_edited[stored] = m_choices.printer;

    // replace() changes the string in place, so it works on a copy and m_choices keeps its tabs.
    m_extra->setPlainText(QString(m_choices.extra).replace(QLatin1Char('\t'), QLatin1Char('\n')));

    resize(du.ToPixelsX(242), du.ToPixelsY(m_link ? 199 : 174));
    // Covers the case where filling the list sent no signal, as with an empty list.
    UpdateButtons();
}

void CReportGroupNamesDlg::UpdateButtons()
{
    const bool printer = m_printers->currentIndex() >= 0;
    m_ok->setEnabled(printer && !GetCheckedFolders().empty());
    m_properties->setEnabled(printer && !IsPrintToPdfFile(m_printers->currentText()));
}

CPrinterInfo CReportGroupNamesDlg::SelectedPrinterChoice() const
{
    // A record in m_edited wins over a new one, so property changes survive switching to another
    // printer and back. The callers make sure first that a printer is selected.
    const QString name = m_printers->currentText();
    const auto edited = m_edited.find(name);
    return edited != m_edited.end() ? edited->second : CPrinterInfo(name);
}

std::optional<CPrinterInfo> CReportGroupNamesDlg::ChosenPrinter() const
{
    if (m_printers->currentIndex() < 0)
        return std::nullopt;
    return SelectedPrinterChoice();
}

void CReportGroupNamesDlg::OnProperties()
{
    RunCommand([&] {
        // Repeats the condition that enables the button, because this method is public and can be
        // called without it.
        if (m_printers->currentIndex() < 0 || IsPrintToPdfFile(m_printers->currentText()))
            return;
        CPrinterInfo choice = SelectedPrinterChoice();
        // The edit works on a local object, and m_edited changes only when EditProperties returns
        // true.
        if (choice.EditProperties(this))
            m_edited[choice.GetName()] = choice;
    });
}

bool CReportGroupNamesDlg::ReadNumber(QLineEdit& edit, int& number)
{
    return ReadWholeNumberBox(&edit, number);
}

void CReportGroupNamesDlg::accept()
{
    // m_link is tested first because both edits are null in the check dialog. A number that can't
    // be read keeps the dialog open, and the || stops at the first one, so the user is told once.
    // The rows may already be stored when the positions fail.
    if (m_link && (!ReadNumber(*m_rows, m_choices.rows) || !ReadNumber(*m_positions, m_choices.positions)))
        return;
    // The reverse of the constructor's replacement: two lines "a" and "b" are stored as "a", a tab
    // and "b".
    m_choices.extra = m_extra->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('\t'));
    if (const auto printer = ChosenPrinter())
        m_choices.printer = *printer;
    QDialog::accept();
}

} // namespace reports
