/*
 * Builds the options dialog a report shows before printing, fills it from the shared report
 * settings and writes the choices back on OK. The constructor lists printers and folder fields,
 * then OnPrinterChanged switches the buttons to fit the selected printer. Edits made through
 * OnProperties collect in m_edited, keyed by printer name, and reach the settings only when
 * accept() asks ChoiceFor for the printer selected at that moment. Only the record in memory
 * changes here, not the profile.
 */
#include "reports/reportorderdlg.h"

#include "controls/dialogunits.h"
#include "controls/namedcontrol.h"
#include "controls/okcancel.h"
#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "reports/reportsettings.h"
#include "reports/reportsurface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stands for the folder's own name at the top of the folder fields.
const QString kNameEntry = QStringLiteral("[name]");

CReportOrderDlg::PrinterList& Printers()
{
    static CReportOrderDlg::PrinterList list = &ListPrinters;
    return list;
}

} // namespace

CReportOrderDlg::PrinterList CReportOrderDlg::SetPrinterList(PrinterList list)
{
    // The moved-from function is left in an unspecified state, so the next line must give it a
    // value; a null list brings back ListPrinters.
    PrinterList previous = std::move(Printers());
    Printers() = list ? std::move(list) : PrinterList(&ListPrinters);
    return previous;
}

CReportOrderDlg::CReportOrderDlg(CTheDocument& document, int kind, unsigned flags, QWidget* parent)
    : QDialog(parent), m_document(document), m_kind(kind), m_flags(flags)
{
    setWindowTitle(QStringLiteral("Report"));
    const DialogUnits du(font());
    CReportSettings& settings = GetReportSettings();

    auto* printerGroup = new QGroupBox(QStringLiteral("&Printer"), this);
    m_printers = Named(new QComboBox(printerGroup), IdPrinters);
    m_properties = Named(new QPushButton(QStringLiteral("P&roperties"), printerGroup), IdProperties);
    auto* printerRow = new QHBoxLayout(printerGroup);
    printerRow->addWidget(m_printers, 1);
    printerRow->addWidget(m_properties);

    auto* fieldLabel = new QLabel(QStringLiteral("&Folder field to use"), this);
    m_folderField = Named(new QComboBox(this), IdFolderField);
    fieldLabel->setBuddy(m_folderField);
    m_pageBreak = Named(new QCheckBox(QStringLiteral("Page &break"), this), IdPageBreak);
    auto* extraLabel = new QLabel(QStringLiteral("&Extra text to include on report"), this);
    m_extra = Named(new QPlainTextEdit(this), IdExtra);
    m_extra->setLineWrapMode(QPlainTextEdit::NoWrap);
    extraLabel->setBuddy(m_extra);

    QDialogButtonBox* buttons = MakeOkCancel(this, &m_ok, Qt::Vertical);
    m_ok->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(printerGroup, 0, 0, 1, 2);
    grid->addWidget(fieldLabel, 1, 0, 1, 2);
    grid->addWidget(m_folderField, 2, 0);
    grid->addWidget(m_pageBreak, 2, 1);
    grid->addWidget(extraLabel, 3, 0, 1, 2);
    grid->addWidget(m_extra, 4, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(grid, 1);
    outer->addWidget(buttons);
    resize(du.x(243), du.y(150));

    // Printers: sorted, then the PDF file; the stored one selected when it is still there,
    // the system's default when none is stored yet.
    const QStringList installed = Printers()();
    // installed keeps its own order, because its first entry serves as the system default after
    // the sort. For installed B, A the list reads A, B, PDF file, and B at index 1 is selected
    // when none is stored.
    const QStringList printers = ReportPrinterChoices(installed);
    m_printers->addItems(printers);
    m_printers->setCurrentIndex(
        InitialReportPrinter(printers, settings.Printer.GetName(), installed.isEmpty() ? QString() : installed.first()));

    // Folder fields in the job's order, "[name]" at the top for the folder's own name.
    const CDetailsFields fields = m_document.GetFolderDetailFields();
    const QString stored = settings.GetFolderField(m_kind);
    // Index 0 is "[name]" and also means no match yet, so the first of several matching fields
    // wins. With fields A and B and a stored "b", selected becomes 2; a stored name no longer
    // among the fields leaves 0.
    int selected = 0;
    m_folderField->addItem(kNameEntry);
    for (int i = 0; i < fields.GetCount(); ++i) {
        const QString name = fields.GetAt(i).Name;
        m_folderField->addItem(name);
        if (selected == 0 && !stored.isEmpty() && name.compare(stored, Qt::CaseInsensitive) == 0)
            selected = m_folderField->count() - 1;
    }
    m_folderField->setCurrentIndex(selected);
    m_folderField->setEnabled(m_folderField->count() > 1);

    // Without this entry, choosing the stored printer would give ChoiceFor a bare CPrinterInfo and
    // lose the stored properties.
    if (!settings.Printer.GetName().isEmpty())
        m_edited[settings.Printer.GetName()] = settings.Printer;

    // GetExtraText hands back a copy, so turning tabs into lines here leaves the stored text
    // alone.
    if (m_flags & OfferExtraText)
        m_extra->setPlainText(settings.GetExtraText(m_kind).replace(QLatin1Char('\t'), QLatin1Char('\n')));
    m_extra->setEnabled(m_flags & OfferExtraText);
    if (m_flags & OfferPageBreak)
        m_pageBreak->setChecked(settings.GetPageBreak(m_kind));
    m_pageBreak->setEnabled(m_flags & OfferPageBreak);

    // Connected after the list is filled, so the filling triggers no calls; the direct call below
    // sets the buttons for the initial selection.
    connect(m_printers, qOverload<int>(&QComboBox::currentIndexChanged), this, &CReportOrderDlg::OnPrinterChanged);
    connect(m_properties, &QPushButton::clicked, this, &CReportOrderDlg::OnProperties);
    OnPrinterChanged();
}

void CReportOrderDlg::OnPrinterChanged()
{
    // The index is -1 when the stored printer is gone, and OK then waits until the user picks
    // another.
    const bool chosen = m_printers->currentIndex() >= 0;
    m_ok->setEnabled(chosen);
    // A PDF file has no driver to ask.
    m_properties->setEnabled(chosen && !IsPrintToPdfFile(m_printers->currentText()));
}

CPrinterInfo CReportOrderDlg::ChoiceFor(const QString& printer) const
{
    const auto edited = m_edited.find(printer);
    return edited != m_edited.end() ? edited->second : CPrinterInfo(printer);
}

void CReportOrderDlg::OnProperties()
{
    const QString printer = m_printers->currentText();
    if (m_printers->currentIndex() < 0 || IsPrintToPdfFile(printer))
        return;
    // Editing works on a local copy, so a false answer from EditProperties keeps the earlier
    // choice.
    CPrinterInfo choice = ChoiceFor(printer);
    if (choice.EditProperties(this))
        m_edited[printer] = choice;
}

// Options whose flag is not set are skipped, so their stored values survive a dialog that did not
// offer them. The printer is shared by all kinds; the other values go under m_kind.
void CReportOrderDlg::accept()
{
    if (m_printers->currentIndex() < 0)
        return;
    CReportSettings& settings = GetReportSettings();
    if (m_flags & OfferExtraText)
        settings.ExtraText[m_kind] = m_extra->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('\t'));
    if (m_flags & OfferPageBreak)
        settings.PageBreak[m_kind] = m_pageBreak->isChecked();
    const QString printer = m_printers->currentText();
    if (!printer.isEmpty())
        settings.Printer = ChoiceFor(printer);
    // Empty stands for the folder's own name, so the label at index 0 is not stored.
    settings.FolderField[m_kind] = m_folderField->currentIndex() <= 0 ? QString() : m_folderField->currentText();
    QDialog::accept();
}
