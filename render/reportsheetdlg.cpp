/*
 * Shows a preview of the pages of a print sheet and prints all of them or the current one, to a
 * printer or a PDF file. Rebuild makes the pages object from the description, items, template
 * choice and settings; each button of the Reset group edits one part of these and rebuilds.
 * Drawing a preview cell selects its page and starts a timer, whose ticks prepare the page in
 * steps and redraw the cell. Both print buttons end in Print, which settles the printer, opens it
 * and runs the page loop.
 */
#include "render/reportsheetdlg.h"

#include "controls/dialogunits.h"
#include "controls/namedcontrol.h"
#include "controls/numberbox.h"
#include "document/core/document.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "render/itemssetdlg.h"
#include "render/page.h"
#include "render/pageprint.h"
#include "render/printingdlg.h"
#include "render/printloop.h"
#include "render/renderdevice.h"
#include "render/sheetdesignsdlg.h"
#include "render/sheetpageitems.h"
#include "render/sheetsettingsdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace ovuImage;

namespace {

const QString kPageWord = QStringLiteral("Page"); // 1348
const QString kCannotOpenPrinter = QStringLiteral("Cannot open printer");
const TOvuSize kOwnFrame{UNITS_RELATIVE, 1.0, 1.0, 0};

const QString kNoSuchPrinter =
    QStringLiteral("The printer \"%1\" is not installed on this computer. Choose an installed printer or \"%2\".");
const QString kChoosePrinter = QStringLiteral("Choose a printer to print on.");

// Shared by all dialogs of the program. SetPrinterOpener keeps it from becoming null, since Print
// calls it without a check.
CReportSheetDlg::PrinterOpener g_opener = &OpenPrinter;

// A PDF file whose pages have the sheet's size.
std::unique_ptr<QPrinter> OpenPdfFile(const QString& file, const TOvuSize& pageFrame, int copies)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    // The copies box accepts 0, which becomes one copy here.
    printer->setCopyCount(copies > 0 ? copies : 1);
    FitPaperToPage(*printer, pageFrame);
    return printer;
}

QPushButton* AddButton(const QString& text, int id, QWidget* parent)
{
    auto* button = Named(new QPushButton(text, parent), id);
    // A QDialog makes its push buttons auto-default, so Enter in the copies or printer box would
    // otherwise press one of them and could start a print.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Null puts OpenPrinter back. The previous opener is returned so that the caller can restore it.
CReportSheetDlg::PrinterOpener CReportSheetDlg::SetPrinterOpener(PrinterOpener opener)
{
    PrinterOpener previous = g_opener;
    g_opener = opener ? opener : &OpenPrinter;
    return previous;
}

CReportSheetDlg::CReportSheetDlg(CTheDocument* document, const QString& description, const CItemsSet& items,
                                 const SheetDesignChoice& choice, const SheetSettings& settings, QWidget* parent)
    : QDialog(parent), m_document(document), m_description(description), m_items(items), m_choice(choice),
      m_settings(settings)
{
    setWindowTitle(QStringLiteral("Print sheet"));
    auto* layout = new QGridLayout(this);

    auto* printerBox = new QGroupBox(QStringLiteral("&Printer"), this);
    auto* printerLayout = new QHBoxLayout(printerBox);
    m_printers = Named(new QComboBox(printerBox), IdPrinters);
    // Editable, so the current text can be a name that is not in the list; code that reads it must
    // not count on an installed printer.
    m_printers->setEditable(true);
    m_printers->setMinimumWidth(220);
    QPushButton* properties = AddButton(QStringLiteral("P&roperties"), IdProperties, printerBox);
    printerLayout->addWidget(m_printers, 1);
    printerLayout->addWidget(properties);

    auto* resetBox = new QGroupBox(QStringLiteral("Reset"), this);
    auto* resetLayout = new QHBoxLayout(resetBox);
    // "&Subjects|&Folders": the label is the part before the bar.
    QPushButton* subjects = AddButton(QStringLiteral("&Subjects|&Folders").section(QLatin1Char('|'), 0, 0), IdSubjects,
                                      resetBox);
    QPushButton* templ = AddButton(QStringLiteral("&Template"), IdTemplate, resetBox);
    QPushButton* settingsButton = AddButton(QStringLiteral("S&ettings"), IdSettings, resetBox);
    resetLayout->addWidget(subjects);
    resetLayout->addWidget(templ);
    resetLayout->addWidget(settingsButton);

    m_preview = new COwnerCellCtl(1, 1, 0, this);
    m_preview->Create(WS_VISIBLE | WS_VSCROLL, QRect(0, 0, 300, 360), this, IdPreview);
    m_preview->setObjectName(QString::number(IdPreview));
    m_preview->setMinimumSize(300, 360);
    m_status = Named(new QLabel(this), IdStatus);
    m_thumbnails = Named(new QCheckBox(QStringLiteral("Use &internal (thumbnail) images"), this), IdThumbnails);

    auto* printBox = new QGroupBox(QStringLiteral("Print"), this);
    auto* printLayout = new QHBoxLayout(printBox);
    QPushButton* all = AddButton(QStringLiteral("&All pages"), IdAllPages, printBox);
    m_copies = Named(new QLineEdit(printBox), IdCopies);
    // The validator still lets the box be left empty, so OnPrintCurrent checks the text and its
    // range again when it reads it.
    m_copies->setValidator(new QIntValidator(0, 9999, m_copies));
    m_copies->setMaximumWidth(60);
    auto* copiesLabel = new QLabel(QStringLiteral("copies &of"), printBox);
    copiesLabel->setBuddy(m_copies);
    QPushButton* current = AddButton(QStringLiteral("&Current page"), IdCurrentPage, printBox);
    printLayout->addWidget(all);
    printLayout->addStretch();
    printLayout->addWidget(m_copies);
    printLayout->addWidget(copiesLabel);
    printLayout->addWidget(current);
    QPushButton* done = AddButton(QStringLiteral("Done"), 2, this);

    layout->addWidget(printerBox, 0, 0);
    layout->addWidget(resetBox, 1, 0);
    layout->addWidget(m_preview, 2, 0);
    layout->addWidget(m_status, 3, 0);
    layout->addWidget(m_thumbnails, 4, 0);
    layout->addWidget(printBox, 5, 0);
    layout->addWidget(done, 6, 0, Qt::AlignRight);

    m_timer = new QTimer(this);
    // The ticks run on the dialog's own thread. Control returns to the event loop between two
    // steps, so clicks and paints get their turn while a page is being prepared.
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &CReportSheetDlg::OnTimer);
    connect(properties, &QPushButton::clicked, this, &CReportSheetDlg::OnProperties);
    connect(subjects, &QPushButton::clicked, this, &CReportSheetDlg::OnSubjects);
    connect(templ, &QPushButton::clicked, this, &CReportSheetDlg::OnTemplate);
    connect(settingsButton, &QPushButton::clicked, this, &CReportSheetDlg::OnSettings);
    connect(all, &QPushButton::clicked, this, &CReportSheetDlg::OnPrintAll);
    connect(current, &QPushButton::clicked, this, &CReportSheetDlg::OnPrintCurrent);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);

    // The reports' printer is preselected when it is installed, else the system's default;
    // its settings are the choice under its name even when it is not listed.
    m_printers->addItems(ListPrinters());
    // A combo box makes its first entry current when it is filled, so on a machine without
    // printers this entry becomes the choice.
    m_printers->addItem(kPrintToPdfFile);
    const CPrinterInfo stored = GetReportPrinter();
    const int index = m_printers->findText(stored.GetName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_printers->setCurrentIndex(index);
    if (!stored.GetName().isEmpty())
        m_choices[stored.GetName()] = stored;
    m_thumbnails->setChecked(CPrintSettings::Get().UseDraftsSheets);
    // A PDF file has no driver to ask.
    const auto enableProperties = [this, properties] {
        properties->setEnabled(!IsPrintToPdfFile(m_printers->currentText()));
    };
    connect(m_printers, &QComboBox::currentTextChanged, this, enableProperties);
    // Called once directly, because the preselection above ran before the signal was connected.
    enableProperties();
    // Must come last: it uses the timer, the preview, the status line and the copies box made
    // above.
    Rebuild();
}

CReportSheetDlg::~CReportSheetDlg() = default;

// Each call makes a new object from the choices of the moment. Rebuild keeps one for the preview;
// OnPrintAll makes another that lasts for a single run.
std::unique_ptr<CSheetPageItems> CReportSheetDlg::BuildPagesObject() const
{
    return std::make_unique<CSheetPageItems>(m_document, m_description, m_items, m_choice, m_settings);
}

void CReportSheetDlg::Rebuild()
{
    // A timer left running would step the new object before OnDrawCell has selected a page in it
    // and called StartPreparing.
    m_timer->stop();
    m_pages = BuildPagesObject();
    m_preview->SetCells(m_pages->GetPageCount());
    m_status->clear();
    // Each rebuild writes the pages' own number of copies, so a number typed before a change of
    // subjects, template or settings is replaced.
    m_copies->setText(QString::number(m_pages->GetCopies()));
    m_preview->Redraw();
}

// Settings are kept by printer name, so switching to another printer and back finds the edited
// ones again. A name without an entry gives a choice with no record, which Print completes through
// Validate.
CPrinterInfo CReportSheetDlg::PrinterChoiceOfMoment()
{
    const QString name = m_printers->currentText();
    const auto found = m_choices.find(name);
    return found != m_choices.end() ? found->second : CPrinterInfo(name);
}

void CReportSheetDlg::OnProperties()
{
    RunCommand([&] {
        CPrinterInfo choice = PrinterChoiceOfMoment();
        if (IsPrintToPdfFile(choice.GetName()))
            return;
        // The dialog works on a copy, which is stored only after OK; cancelling leaves the
        // settings used so far.
        if (choice.EditProperties(this))
            m_choices[choice.GetName()] = choice;
    });
}

void CReportSheetDlg::OnSubjects()
{
    RunCommand([&] {
        CItemsSetDlg dialog(m_document, m_description, m_items, false, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_description = dialog.Description();
        m_items = dialog.Items();
        Rebuild();
    });
}

void CReportSheetDlg::OnTemplate()
{
    RunCommand([&] {
        CSheetDesignsDlg dialog(m_document, m_choice, false, this);
        // Compared with Rejected and not with Accepted, because this dialog has result codes of
        // its own, such as IdBack.
        if (dialog.exec() == QDialog::Rejected)
            return;
        m_choice = dialog.Choice();
        Rebuild();
    });
}

void CReportSheetDlg::OnSettings()
{
    RunCommand([&] {
        // The dialog writes through the pointer it is given, so it gets a copy; a cancelled edit
        // then leaves m_settings and the preview untouched.
        SheetSettings edited = m_settings;
        CSheetSettingsDlg dialog(*m_document, QList<SheetSettings*>{&edited}, false, this);
        if (dialog.exec() == QDialog::Rejected)
            return;
        m_settings = edited;
        Rebuild();
    });
}

// Painting also drives the preparation. A cell whose index differs from the current page selects
// that page, sets the status text and starts the timer; later paints of the same cell only draw
// what is ready by then. Without that comparison each redraw would start the preparation over.
bool CReportSheetDlg::OnDrawCell(COwnerCellCtl*, QPainter& dc, int index, const QRect& cell, const QRect&, int)
{
    dc.fillRect(cell, QColor(192, 192, 192));
    dc.setPen(Qt::white);
    dc.drawLine(cell.topLeft(), cell.topRight());
    dc.drawLine(cell.topLeft(), cell.bottomLeft());
    dc.setPen(QColor(64, 64, 64));
    dc.drawLine(cell.bottomLeft(), cell.bottomRight());
    dc.drawLine(cell.topRight(), cell.bottomRight());
    // A cell without a page gets only the grey background and its bevelled edges.
    if (index < 0 || !m_pages)
        return true;
    const DialogBaseUnits units = GetDialogBaseUnits();
    const QRect inner = cell.adjusted(units.ToPixelsX(5), units.ToPixelsY(5), -units.ToPixelsX(5), -units.ToPixelsY(5));
    try {
        if (m_pages->GetCurrentPage() != index) {
            m_pages->SetCurrentPage(index);
            // Indexes count from 0 and the text from 1: index 2 gives "Page3: " followed by the
            // page's title.
            m_status->setText(kPageWord + QString::number(index + 1) + QStringLiteral(": ")
                              + QString::fromStdU16String(m_pages->GetPageTitle()));
            m_pages->StartPreparing();
            m_timer->start();
        }
        // What is prepared so far: the rest follows with the timer's steps.
        DisplayDevice device(screen());
        DrawPagePreview(&dc, device, inner, *m_pages, kOwnFrame, 0, 2, 0);
    } catch (...) {
        // A paint cannot report; the page stays grey.
    }
    return true;
}

// The qualified name calls the control's own handler without virtual dispatch. The focus then
// moves to the preview, so that key presses go there after a click.
void CReportSheetDlg::OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    ctl->COwnerCellCtl::OnCellLButtonDown(index, cell, flags, x, y);
    ctl->setFocus();
}

void CReportSheetDlg::OnTimer()
{
    int prepared = 0;
    bool more = false;
    try {
        // One tick does one step. Without a pages object, more stays false and the timer stops.
        more = m_pages && m_pages->PrepareStep(&prepared);
    } catch (...) {
        more = false; // the preview shows what was prepared; printing reports the failure
    }
    // The redraw goes through OnDrawCell with the index that is already current, so it shows the
    // progress without starting the preparation again.
    if (more)
        m_preview->RedrawCell(m_pages->GetCurrentPage());
    else
        m_timer->stop();
}

// Works on a pages object of its own, so running through the pages does not move the preview's
// current page. The number of copies comes from the pages themselves; the copies box counts only
// for the current page.
void CReportSheetDlg::OnPrintAll()
{
    RunCommand([&] {
        std::unique_ptr<CSheetPageItems> pages = BuildPagesObject();
        if (!pages->BuildPages())
            return;
        Print(*pages, true, pages->GetCopies());
    });
}

void CReportSheetDlg::OnPrintCurrent()
{
    // Copies that are no number are said, not printed as none.
    int copies = 0;
    if (!ReadWholeNumberBox(m_copies, copies, QStringLiteral("copies"), 0, 9999))
        return;
    RunCommand([&] {
        if (!m_pages || m_pages->GetPageCount() == 0)
            return;
        // A current page below 0 means that none is selected; the first page, index 0, is printed
        // then.
        if (m_pages->GetCurrentPage() < 0)
            m_pages->SetCurrentPage(0);
        Print(*m_pages, false, copies);
    });
}

// Everything that can be cancelled or refused comes first: the PDF file's name, the check of the
// printer and its opening. An early return therefore happens before the image mode is set and the
// progress window appears.
void CReportSheetDlg::Print(CSheetPageItems& pages, bool all, int copies)
{
    CPrinterInfo choice = PrinterChoiceOfMoment();
    const TOvuSize frame = pages.GetPageFrame();
    const QString documentName = PrintDocumentName(QString::fromStdU16String(m_document->GetJobName()));
    std::unique_ptr<QPrinter> printer;
    if (IsPrintToPdfFile(choice.GetName())) {
        const QString file = AskPdfFileName(documentName);
        if (file.isEmpty())
            return; // the user cancelled the file dialog
        printer = OpenPdfFile(file, frame, copies);
    } else {
        // A record already kept for this printer is used as it stands. Otherwise Validate fills
        // one from the printer's defaults, and the dereference in the opener call below relies on
        // it having done so.
        if (!choice.GetDevMode() && !choice.Validate(this)) {
            // Both values go into one arg call, which replaces the markers in a single pass, so a
            // printer name that itself contains "%2" is shown as typed.
            AfxMessageBox(choice.GetName().isEmpty() ? kChoosePrinter : kNoSuchPrinter.arg(choice.GetName(), kPrintToPdfFile),
                          MB_ICONWARNING);
            return;
        }
        // The last argument is true for a page wider than high: 297 by 210 gives true, 210 by 297
        // and a square page give false.
        printer = g_opener(choice.GetName(), *choice.GetDevMode(), copies, frame.width > frame.height);
    }
    if (!printer) {
        AfxMessageBox(kCannotOpenPrinter, MB_OK);
        return;
    }
    printer->setDocName(documentName);
    // Mode 1 goes with the ticked thumbnail box, mode 2 with the empty one. The scope object lives
    // until Print returns and so covers the whole run.
    CPage::FinalImageModeScope scope(m_document, m_thumbnails->isChecked() ? 1 : 2);
    // Window-modal rather than disabling this dialog, which would disable its child window
    // and with it the Abort button.
    auto* progress = new CPrintingDlg(this);
    progress->setWindowModality(Qt::WindowModal);
    progress->show();
    // Paints at once instead of waiting for the event loop, so the window has its content before
    // the page loop takes over the thread.
    progress->repaint();
    const PrintRunResult result = PrintPages(*printer, pages, progress, all);
    const QString message = result.Message();
    // An empty message means there is nothing to tell. The progress window is deleted only after
    // the message box has returned.
    if (!message.isEmpty())
        AfxMessageBox(message, MB_ICONWARNING);
    delete progress;
}
