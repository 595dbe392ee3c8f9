// Reports on a machine without a printer: the report dialogs offer "Print to File (PDF)",
// the command asks for the file's name and writes the report there as text that pdftotext
// reads, landscape where the report is. A small job of each store with orders and payments
// is printed through its report commands and the totals read back from the files.

#include "reports/orderreportcommands.h"
#include "reports/reportorderdlg.h"
#include "reports/orderstatistics.h"
#include "reports/reportsettings.h"
#include "reports/subjectreports.h"
#include "reports/tablereports.h"

#include "reportjob.h"
#include "reportpdf.h"
#include "reportsjob.h"

#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "foundation/localehelpers.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace reportstest;
using reporttest::AcceptReportDialog;
using reporttest::PdfReports;
using reporttest::RunPoppler;
using testsupport::Control;

namespace {

// While it lives, the PDF file dialog is answered with the next name of the list (an empty
// name cancels it).
class AnswerPdfFile {
public:
    // The names are used up from the front, one for each dialog found. Once the list is empty, a
    // further dialog is cancelled just as an empty name cancels it, so an unexpected second
    // question cannot leave the test waiting.
    explicit AnswerPdfFile(QStringList names) : m_names(std::move(names))
    {
        // The file dialog runs a modal loop inside the command under test, so the test's own code
        // is blocked until it closes. Timer events still arrive in that loop, which is why the
        // answer comes from a timer.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Other modal windows fail this cast and are left alone, so this helper can run beside
            // AcceptReportDialog, which answers the report options dialog in the same way.
            if (!dialog)
                return;
            titles << dialog->windowTitle();
            const QString name = m_names.isEmpty() ? QString() : m_names.takeFirst();
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed as a user would: the dialog's own suggestion may still arrive after
            // selectFile while its folder loads.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // ASSERT_TRUE returns from this callback only, not from the test. The name has been
            // taken from the list by then, so with a single name the next tick finds the list
            // empty and cancels the dialog.
            ASSERT_TRUE(edit);
            edit->setText(name);
            // QFileDialog::accept is a protected slot, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        m_timer.start(10);
    }

    // One entry for each dialog found, noted before it is answered, so cancelled dialogs count
    // too. Tests use the size to check how often a name was asked for.
    QStringList titles;

private:
    QStringList m_names;
    // Declared last and so destroyed first: the callback uses the titles and the names, and no
    // tick can reach it once they are gone.
    QTimer m_timer;
};

// No printer installed, nothing stored.
class NoPrinters {
public:
    // SetPrinterList hands back the list it replaces. It is kept here because the setting is
    // static and would otherwise outlast the test.
    NoPrinters() : m_previous(CReportOrderDlg::SetPrinterList([] { return QStringList(); })) {}
    ~NoPrinters() { CReportOrderDlg::SetPrinterList(m_previous); }

private:
    CReportOrderDlg::PrinterList m_previous;
};

// Compares the page's width and height as pdfinfo prints them: 842 x 595 is landscape, 595 x 842
// is not. If the size line is missing, the expectation fails and both captured texts convert to 0,
// so the result is false.
bool IsLandscape(const QString& file)
{
    const QString info = RunPoppler(QStringLiteral("pdfinfo"), {file});
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
    const QRegularExpressionMatch match = size.match(info);
    EXPECT_TRUE(match.hasMatch()) << info.toStdString();
    return match.captured(1).toDouble() > match.captured(2).toDouble();
}

// The page's lines with their blanks squeezed, so that a row reads as one text.
QString Lines(const QString& file)
{
    // Only the first page is read. Squeezing also makes an empty column vanish from its row, so
    // expected rows list just the cells that have text.
    QStringList lines;
    for (const QString& line : PdfReports::Text(file, 1).split(QLatin1Char('\n'))) {
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    }
    return lines.join(QLatin1Char('\n'));
}

// Takes whole currency units. Expected amounts go through FormatCurrency so that no test spells
// out a currency symbol or a decimal mark.
QString Money(int units)
{
    return FormatCurrency(COleCurrency(units, 0));
}

} // namespace

TEST(ReportPrinterChoices, ThePdfFileIsAlwaysOfferedAndAFirstReportStartsOnTheDefaultPrinter)
{
    ReportsJob job(kJobFile);
    // The settings are shared by the whole process. Starting from fresh ones keeps a printer
    // chosen by an earlier test out of the dialog's first selection.
    GetReportSettings() = CReportSettings();
    {
        // The inner block ends this object's life before the next printer list is set. The
        // original list is back by then, so that is what the later call returns as the previous
        // one.
        NoPrinters none;
        CReportOrderDlg dialog(job.Document(), reports::KindComments, CReportOrderDlg::OfferExtraText, nullptr);
        ASSERT_EQ(Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)->count(), 1);
        EXPECT_EQ(Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)->currentText(),
                  QStringLiteral("Print to File (PDF)"));
        EXPECT_TRUE(Control<QPushButton>(dialog, IDOK)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(dialog, CReportOrderDlg::IdProperties)->isEnabled())
            << "a file has no driver properties";
        // The dialog is never shown; clicking OK on it is enough to store the choice in the shared
        // settings.
        Control<QPushButton>(dialog, IDOK)->click();
        EXPECT_EQ(GetReportSettings().Printer.GetName(), QStringLiteral("Print to File (PDF)"));
    }
    const auto previous = CReportOrderDlg::SetPrinterList([] { return QStringList{"Office", "Alpha"}; });
    // Clears the PDF choice that the click above stored, so that the second dialog also starts as
    // for a first report.
    GetReportSettings() = CReportSettings();
    {
        CReportOrderDlg dialog(job.Document(), reports::KindComments, 0, nullptr);
        EXPECT_EQ(Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)->currentText(), QStringLiteral("Office"))
            << "the system's default comes first";
        // Office is entry 0 and Alpha entry 1, in the order the list gives them and not sorted by
        // name, which puts the file at entry 2.
        EXPECT_EQ(Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)->itemText(2),
                  QStringLiteral("Print to File (PDF)"))
            << "after the printers";
        EXPECT_TRUE(Control<QPushButton>(dialog, CReportOrderDlg::IdProperties)->isEnabled());
    }
    CReportOrderDlg::SetPrinterList(previous);
    GetReportSettings() = CReportSettings();
}

// David ordered "A.3" (three copies of the 25.00 package A) and has not paid; Ann ordered A
// once, paid, and left a comment.
class ReportsToPdfFiles : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base class only returns from the base SetUp. Without this check the code
        // below would use a job that was never made.
        if (IsSkipped())
            return;
        CPackages packages;
        packages.AddPackage(u"A", u"Portraits", COleCurrency(25, 0));
        Document().SetPackages(packages);
        const CObjectID folder = Job().AddFolder(QStringLiteral("Class 1"));
        const CObjectID david = Job().AddSubject(QStringLiteral("David"), QStringLiteral("Dale"), folder);
        const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Able"), folder);
        for (const auto& [subject, code] : {std::pair{david, u"A.3"}, std::pair{ann, u"A"}})
            ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(subject), code, CStringW(), CObjectID()).IsEmpty());
        Document().SetObjectHasPaid(Subject(ann), true, CStringW());
        // Said outright instead of relying on what a store assumes about payment when nothing was
        // set.
        Document().SetObjectHasPaid(Subject(david), false, CStringW());
        const CStringW comment = u"Pays by cheque";
        Document().SetObjectPaymentComment(Subject(ann), &comment, CStringW());
        // The reports of an SQL job count orders, so its pre-orders have to become orders first.
        // This comes after the packages, codes and payments have been entered.
        if (GetParam().kind == CTheDocument::StoreSql)
            Document().Impl().ProcessPreOrders(u"*");
        // OnCommand reaches the reports through the handlers installed here, so they must be in
        // place before a test calls Run.
        reports::InstallTableReportCommands();
        reports::InstallSubjectReportCommands();
    }

    static COrderObject Subject(const CObjectID& id) { return COrderObject(COrderObject::Subject, id); }

    // Runs the command through its dialog on the PDF file; the file written.
    QString Run(int command, const QString& file)
    {
        const QString path = Job().Path(file);
        // Both answering helpers have to exist before the command starts: OnCommand does not
        // return until its dialogs are closed, and only their timers close them.
        AnswerPdfFile answer({path});
        AcceptReportDialog accept([](CReportOrderDlg& dialog) {
            EXPECT_EQ(Control<QComboBox>(dialog, CReportOrderDlg::IdPrinters)->currentText(),
                      QStringLiteral("Print to File (PDF)"));
            // With OK disabled the hook answers false and the options dialog is cancelled. The
            // checks on the file then fail, and the test does not hang.
            return Control<QPushButton>(dialog, IDOK)->isEnabled();
        });
        EXPECT_TRUE(Document().OnCommand(command, nullptr)) << command;
        EXPECT_EQ(accept.shown, 1) << command;
        EXPECT_EQ(answer.titles.size(), 1) << command << ": the file's name is asked once";
        EXPECT_TRUE(QFileInfo::exists(path)) << command;
        return path;
    }

    // As a member it is in force from before SetUp until after TearDown, so the PDF file is the
    // one choice the options dialog can offer.
    NoPrinters m_noPrinters;
};

TEST_P(ReportsToPdfFiles, OrderStatisticsValueThePackagesCopiesAtTheirPrice)
{
    const QString file = Run(34501, QStringLiteral("statistics.pdf"));
    EXPECT_FALSE(IsLandscape(file));
    const QString text = Lines(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Order Statistics Report"))) << text.toStdString();
    // Four copies of A, one paid: 100.00 ordered, 25.00 received, in the group and in all.
    // An SQL job's orders came from pre-orders: on paper, none online.
    const bool sql = GetParam().kind == CTheDocument::StoreSql;
    // A job file's row reads "Class 1 4 1" and then the two amounts. An SQL job's row has one more
    // count in front, "Class 1 4 4 1".
    const QString row = QStringLiteral("Class 1 ") + (sql ? QStringLiteral("4 ") : QString()) + "4 1 "
                        + Money(100) + " " + Money(25);
    EXPECT_TRUE(text.contains(row)) << row.toStdString() << "\n" << text.toStdString();
    // With one folder in one group, the row, the group's total and the grand total show the same
    // pair of amounts, hence three times.
    EXPECT_EQ(text.count(Money(100) + " " + Money(25)), 3) << "row, group total and grand total\n" << text.toStdString();
    PdfReports::SaveFirstPage(file, QStringLiteral("report-pdf-file-statistics-") + GetParam().name);
}

TEST_P(ReportsToPdfFiles, TheUnpaidReportIsLandscapeAndValuesEachOrderAsTheStatisticsDo)
{
    const QString file = Run(34503, QStringLiteral("unpaid.pdf"));
    EXPECT_TRUE(IsLandscape(file)) << "the comments & unpaid report prints across the page";
    const QString text = Lines(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Comments & Unpaid Report"))) << text.toStdString();
    // 3 copies at 25.00 make 75.00, the same price per copy that the statistics use.
    EXPECT_TRUE(text.contains(Money(75))) << "David's three copies\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Dale, David"))) << text.toStdString();
    // Ann has paid, so it is her comment alone that puts her on this report.
    EXPECT_TRUE(text.contains(QStringLiteral("Pays by cheque"))) << text.toStdString();
    PdfReports::SaveFirstPage(file, QStringLiteral("report-pdf-file-unpaid-") + GetParam().name);
}

TEST_P(ReportsToPdfFiles, TheOrdersListTheirPackagesPerSubject)
{
    const bool sql = GetParam().kind == CTheDocument::StoreSql;
    // Folder orders list an SQL job's orders; a job file's ordered packages are on the
    // checked & delivered list.
    const QString file = Run(sql ? 34502 : 34504, QStringLiteral("orders.pdf"));
    // The two reports differ in orientation: folder orders print landscape, checked & delivered
    // portrait. The store therefore decides both the command and the expected page.
    EXPECT_EQ(IsLandscape(file), sql);
    const QString text = Lines(file);
    EXPECT_TRUE(text.contains(sql ? QStringLiteral("Folder Orders Report") : QStringLiteral("Checked & Delivered Report")))
        << text.toStdString();
    for (const char* name : {"Able, Ann", "Dale, David"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Portraits"))) << text.toStdString();
}

TEST_P(ReportsToPdfFiles, ACancelledFileDialogPrintsNothingAndSaysNothing)
{
    AnswerPdfFile cancel({QString()});
    AcceptReportDialog accept;
    EXPECT_TRUE(Document().OnCommand(34501, nullptr));
    // Exactly one title shows that the command does not ask again after the cancel. It still
    // reports itself as handled.
    EXPECT_EQ(cancel.titles.size(), 1);
    EXPECT_TRUE(QDir(Job().Folder()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, ReportsToPdfFiles, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// One price for a package's copies: the pre-order's price, the order made from it (an SQL
// job's item cost) and the statistics' value agree for every order code.
class PackageCopiesPrice : public ReportsTest {};

TEST_P(PackageCopiesPrice, ThePreOrderTheOrderAndTheStatisticsAgree)
{
    struct Case {
        const char16_t* code;
        int units;
    };
    // The package costs 25.00. "A.3" is three copies, 3 x 25 = 75; "A.2//A" adds two copies and
    // one, again 75; in "A.3/P1" the second part adds nothing to the price.
    const Case cases[] = {{u"A", 25}, {u"A.3", 75}, {u"A.2//A", 75}, {u"A.3/P1", 75}};
    CPackages packages;
    packages.AddPackage(u"A", u"Portraits", COleCurrency(25, 0));
    Document().SetPackages(packages);
    const bool sql = GetParam().kind == CTheDocument::StoreSql;
    std::vector<CObjectID> subjects;
    for (const Case& c : cases) {
        const QString code = QString::fromStdU16String(c.code);
        // Each code gets a folder named after it, so the statistics have one row per code and the
        // row can be found by the code.
        const CObjectID subject = Job().AddSubject(code, QStringLiteral("Pupil"), Job().AddFolder(code));
        const COrderObject object(COrderObject::Subject, subject);
        ASSERT_FALSE(Document().AddPreOrderFromCode(object, c.code, CStringW(), CObjectID()).IsEmpty());
        EXPECT_EQ(FormatCurrency(Document().GetPreOrderPrice(object, CStringW())), Money(c.units)) << code.toStdString();
        Document().SetObjectHasPaid(object, false, CStringW());
    }
    if (sql)
        Document().Impl().ProcessPreOrders(u"*");
    const auto report = reports::MakeOrderStatisticsReport(Document(), QString());
    // The recorded lines join their cells with "|", which the searches below depend on.
    const QStringList lines = reporttest::ReportLines(*report);
    for (const Case& c : cases) {
        const QString code = QString::fromStdU16String(c.code);
        // The bar after the code matters: a search for "A" alone would also accept the rows of
        // "A.3" and "A.2//A".
        const auto row = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(code + QLatin1Char('|'));
        });
        ASSERT_NE(row, lines.end()) << code.toStdString() << "\n" << lines.join('\n').toStdString();
        // Takes the last cell but one, the value ordered; the last cell is the value received.
        EXPECT_EQ(row->section(QLatin1Char('|'), -2, -2), Money(c.units)) << row->toStdString();
    }
    if (sql) {
        // Adding up the costs of all items avoids depending on how many items a code turns into.
        // The expected sum is 25 + 75 + 75 + 75 = 250.
        COleCurrency costs(0, 0);
        for (const CStringW& key : Document().GetOrders()) {
            for (const COrderItem& item : Document().GetOrder(key).Items)
                costs += item.Cost;
        }
        EXPECT_EQ(FormatCurrency(costs), Money(25 + 75 + 75 + 75)) << "the items cost what their pre-orders did";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, PackageCopiesPrice, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });
