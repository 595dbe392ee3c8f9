// The comments & unpaid, group count and unphotographed subjects reports on jobs of both
// stores: what each gathers, and each printed to a PDF file with its columns, groups, totals
// and pages.

#include "reportpdf.h"
#include "reportsjob.h"

#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "reports/reportorderdlg.h"
#include "reports/reportsettings.h"
#include "reports/subjectreports.h"

using namespace reportstest;
using reporttest::PdfReports;

namespace {

COrderObject Subject(const CObjectID& id)
{
    return COrderObject(COrderObject::Subject, id);
}

// Folders named by their names, as without a folder field.
reports::FolderTextOf FolderNames(CTheDocument& document)
{
    // The returned function keeps a reference to the document, so it must not be used after the
    // job is gone.
    return [&document](const CObjectID& folder) { return QString::fromStdU16String(document.GetFolderName(folder)); };
}

// Prints the report to a PDF file of its own; the file.
QString PrintToPdf(CReportGenerator& report, PdfReports& pdf, bool landscape = false)
{
    CPrinterInfo printer(QStringLiteral("PDF"));
    PrinterRecord record;
    record.orientation = landscape ? PrinterRecord::Landscape : PrinterRecord::Portrait;
    // The surface opener of PdfReports takes the page orientation from this record, so the record
    // has to be set before printing. The printer's name is only noted there.
    printer.SetDevMode(record);
    EXPECT_TRUE(report.Print(printer, report.GetTitle()));
    // Opening the surface has already counted the job, so the newest file is one below the count:
    // after the first print Jobs() is 1 and the file is number 0.
    return pdf.File(pdf.Jobs() - 1);
}

// The words of the page's lines, single-spaced, so that a row reads as one text.
QStringList Lines(const QString& text)
{
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

class SubjectReports : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // The base class may have skipped the test without making a job, and everything below
        // needs one.
        if (IsSkipped())
            return;
        CPackages packages;
        // CY counts ten-thousandths of a currency unit, so 50000 is a price of 5.00.
        packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
        Document().SetPackages(packages);
        m_class1 = Job().AddFolder(QStringLiteral("Class 1"));
        // Lower case on purpose: the tests of the unphotographed report use it to show that
        // folders sort with upper case first.
        m_class2 = Job().AddFolder(QStringLiteral("class 2"));
    }

    void PreOrder(const CObjectID& subject, const char16_t* code)
    {
        // A failed assertion here leaves only this helper; the test that called it goes on.
        ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(subject), code, CStringW(), CObjectID()).IsEmpty());
    }
    void Paid(const CObjectID& subject, bool paid = true)
    {
        Document().SetObjectHasPaid(Subject(subject), paid, CStringW());
    }
    void Comment(const CObjectID& subject, const char16_t* text)
    {
        // The comment is passed by address, so it needs a variable of its own.
        const CStringW comment = text;
        Document().SetObjectPaymentComment(Subject(subject), &comment, CStringW());
    }
    QString JobName() { return QString::fromStdU16String(Document().GetJobName()); }

    // Being a member, it replaces the surface opener for the whole test, and whatever is printed
    // through a printer choice lands in its folder. Reports printed on a CRecordingReportSurface
    // do not pass through it.
    PdfReports m_pdf;
    CObjectID m_class1, m_class2;
};

// ---- comments & unpaid --------------------------------------------------------------------

TEST_P(SubjectReports, CommentsListCommentedAndUnpaidSubjectsByName)
{
    const CObjectID bob = Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("baker"), m_class1);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), m_class2);
    const CObjectID cid = Job().AddSubject(QStringLiteral("Cid"), QStringLiteral("Cole"));
    const CObjectID dan = Job().AddSubject(QStringLiteral("Dan"), QStringLiteral("Dean"), m_class1);
    const CObjectID eve = Job().AddSubject(QStringLiteral("Eve"), QStringLiteral("Evans"));
    PreOrder(ann, u"B");
    Paid(ann);
    Comment(ann, u"cash");
    PreOrder(bob, u"B");
    Paid(bob, false); // an SQL job may assume payment
    // Cid is marked unpaid but has ordered nothing, so nothing is owed and he must not be listed.
    Paid(cid, false);    // no pre-order, no comment
    PreOrder(dan, u"B");
    // Dan has ordered and paid and has no comment, which leaves no reason to list him.
    Paid(dan);
    // Eve has no order at all; the comment alone is enough to list her.
    Comment(eve, u"call home");

    const QList<reports::CommentsRow> rows = reports::GatherCommentsUnpaid(Document(), FolderNames(Document()));
    QStringList names;
    for (const reports::CommentsRow& row : rows)
        names << row.name;
    // The names sort without regard to case: "baker" stands between "Archer" and "Evans", where a
    // plain character comparison would put it last.
    EXPECT_EQ(names, QStringList({"Archer, Ann", "baker, Bob", "Evans, Eve"}));
    // The rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].paid);
    EXPECT_EQ(rows[0].comment, QStringLiteral("cash"));
    EXPECT_EQ(rows[0].folder, QStringLiteral("class 2"));
    EXPECT_FALSE(rows[1].paid);
    EXPECT_EQ(rows[1].folder, QStringLiteral("Class 1"));
    EXPECT_FALSE(rows[1].ordered.isEmpty());
    EXPECT_EQ(rows[2].folder, QString());

    const QString title = JobName() + " - Comments & Unpaid Report";
    // The tab in the extra text separates its lines, so "Line two" is expected as a printed line
    // of its own.
    reports::CCommentsUnpaidReport report(Document(), FolderNames(Document()), title, QStringLiteral("Line one\tLine two"));
    const QString file = PrintToPdf(report, m_pdf, true);
    EXPECT_EQ(PdfReports::Pages(file), 1);
    const QStringList lines = Lines(PdfReports::Text(file, 1));
    EXPECT_TRUE(lines.contains(title)) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Line two")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Name ID Folder Ordered Value Paid Comments")))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Archer, Ann")).size(), 1);
    // value(0) gives an empty string when no line matches, so a missing row fails the check
    // without reading past the list.
    EXPECT_TRUE(lines.filter(QStringLiteral("Archer, Ann")).value(0).endsWith(QStringLiteral("cash")));
    EXPECT_TRUE(lines.filter(QStringLiteral("Cole")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("Dean")).isEmpty());
    PdfReports::SaveFirstPage(file, QStringLiteral("CommentsReport") + GetParam().name);
}

TEST_P(SubjectReports, ALongCommentIsCutAtItsColumnAndShortTextsAreNot)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), m_class1);
    const CObjectID bob = Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Baker"), m_class1);
    // The sentence with its trailing blank has 41 characters, so the repeated comment has 246, far
    // more than the column can show.
    const QString longComment = QString(QStringLiteral("Pays on collection day with two cheques. ")).repeated(6);
    Comment(ann, longComment.toStdU16String().c_str());
    Comment(bob, u"cash");
    reports::CCommentsUnpaidReport report(Document(), FolderNames(Document()), QStringLiteral("Comments"), QString());
    // This surface records each text with its rectangle and flags, which a PDF read back as plain
    // text could not show. The page is wider than it is high, like the landscape report.
    CRecordingReportSurface surface(600, 600, QSize(7016, 4961), QPoint(100, 100));
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    const ReportColumn& comments = report.GetColumns().back();
    int cut = 0;
    for (const auto& text : surface.Texts()) {
        // The report hands over the whole comment and leaves the cutting to the clip flag, so the
        // text can be recognised by comparing it in full.
        if (text.text == longComment) {
            ++cut;
            // Only the left edge and the width are fixed by this check; the top and the height are
            // taken from the text itself.
            EXPECT_EQ(text.rect, QRect(comments.x, text.rect.y(), comments.w, text.rect.height()));
            EXPECT_TRUE(text.flags & ReportClip) << "cut at its column";
            // Shows that the comment really is wider than its column, so the clip flag is needed
            // and not merely set.
            EXPECT_GT(surface.TextWidth(text.font, text.text), comments.w);
        } else {
            EXPECT_FALSE(text.flags & ReportClip) << text.text.toStdString();
        }
    }
    EXPECT_EQ(cut, 1);
}

TEST_P(SubjectReports, CommentsOfAJobWhereEveryoneHasPaidPrintNoPage)
{
    const CObjectID dan = Job().AddSubject(QStringLiteral("Dan"), QStringLiteral("Dean"), m_class1);
    PreOrder(dan, u"B");
    Paid(dan);
    CRecordingReportSurface surface;
    reports::CCommentsUnpaidReport report(Document(), FolderNames(Document()), QStringLiteral("t"), QString());
    EXPECT_TRUE(report.Print(surface, QStringLiteral("t")));
    // With no rows the report starts no page, yet printing counts as successful and the surface is
    // still ended.
    EXPECT_EQ(surface.PagesStarted(), 0);
    EXPECT_TRUE(surface.Ended());
}

// ---- unphotographed -----------------------------------------------------------------------

TEST_P(SubjectReports, UnphotographedSubjectsPrintFolderByFolderWithoutFolderFirst)
{
    const CObjectID staff = Job().AddFolder(QStringLiteral("Staff"));
    // Tom shares a folder with two unphotographed subjects, so the folder stays on the report
    // while he himself must be missing from it.
    const CObjectID taken = Job().AddSubject(QStringLiteral("Tom"), QStringLiteral("Taken"), m_class1);
    Job().AddSubject(QStringLiteral("Zoe"), QStringLiteral("Zane"), m_class1);
    Job().AddSubject(QStringLiteral("Amy"), QStringLiteral("Abel"), m_class1);
    Job().AddSubject(QStringLiteral("Nat"), QStringLiteral("Nobody"));
    Job().AddSubject(QStringLiteral("Kim"), QStringLiteral("King"), m_class2);
    const CObjectID sam = Job().AddSubject(QStringLiteral("Sam"), QStringLiteral("Staff"), staff);
    Job().Photograph(taken);
    Job().Photograph(sam);

    const QList<reports::UnphotographedGroup> groups =
        reports::GatherUnphotographed(Document(), FolderNames(Document()));
    ASSERT_EQ(groups.size(), 3) << "Staff has everyone photographed";
    EXPECT_EQ(groups[0].heading, QString());
    EXPECT_EQ(groups[0].names, QStringList({"Nobody, Nat"}));
    EXPECT_EQ(groups[1].heading, QStringLiteral("Class 1")) << "upper case sorts before lower case";
    // Amy was added after Zoe but comes first: the names within a folder are sorted and do not
    // keep the order of entry.
    EXPECT_EQ(groups[1].names, QStringList({"Abel, Amy", "Zane, Zoe"}));
    EXPECT_EQ(groups[2].heading, QStringLiteral("class 2"));

    // A folder text orders the groups; the heading stays the folder's name.
    const auto reversed = [this](const CObjectID& folder) {
        // Class 1 gets "b" and the others "a", which turns the order round. Staff gets "a" as well
        // but does not appear, having nobody left to photograph.
        return folder == m_class1 ? QStringLiteral("b") : QStringLiteral("a");
    };
    const QList<reports::UnphotographedGroup> byText = reports::GatherUnphotographed(Document(), reversed);
    ASSERT_EQ(byText.size(), 3);
    EXPECT_EQ(byText[1].heading, QStringLiteral("class 2"));
    EXPECT_EQ(byText[2].heading, QStringLiteral("Class 1"));

    const QString title = JobName() + " - Unphotographed Report";
    reports::CUnphotographedReport report(Document(), FolderNames(Document()), title);
    const QString file = PrintToPdf(report, m_pdf);
    EXPECT_EQ(PdfReports::Pages(file), 1);
    const QStringList lines = Lines(PdfReports::Text(file, 1));
    EXPECT_TRUE(lines.contains(title));
    EXPECT_TRUE(lines.contains(QStringLiteral("Name Comments Checked"))) << lines.join('\n').toStdString();
    // The subject without a folder has no heading, so the name stands above the first folder's
    // heading.
    EXPECT_LT(lines.indexOf(QStringLiteral("Nobody, Nat")), lines.indexOf(QStringLiteral("Class 1")));
    EXPECT_LT(lines.indexOf(QStringLiteral("Class 1")), lines.indexOf(QStringLiteral("Abel, Amy")));
    EXPECT_LT(lines.indexOf(QStringLiteral("Zane, Zoe")), lines.indexOf(QStringLiteral("class 2")));
    EXPECT_TRUE(lines.filter(QStringLiteral("Taken")).isEmpty());
    // "Staff" is both the folder's name and Sam's last name, so one search covers the heading and
    // the row.
    EXPECT_TRUE(lines.filter(QStringLiteral("Staff")).isEmpty());
    PdfReports::SaveFirstPage(file, QStringLiteral("UnphotographedReport") + GetParam().name);
}

TEST_P(SubjectReports, EveryonePhotographedPrintsNoPage)
{
    const CObjectID tom = Job().AddSubject(QStringLiteral("Tom"), QStringLiteral("Taken"), m_class1);
    Job().Photograph(tom);
    CRecordingReportSurface surface;
    reports::CUnphotographedReport report(Document(), FolderNames(Document()), QStringLiteral("t"));
    EXPECT_TRUE(report.Print(surface, QStringLiteral("t")));
    // With everyone photographed there are no groups left, and the report succeeds without
    // starting a page.
    EXPECT_EQ(surface.PagesStarted(), 0);
}

// The three commands after their options dialog: the orientation, the print job's name and
// the title, and the comments report's extra text as its note.
TEST_P(SubjectReports, TheCommandsPrintAfterTheirDialogOnTheReportPrinter)
{
    // The printer and the extra text are changed in settings shared by the whole process, so a
    // copy is kept to put back later.
    const CReportSettings saved = GetReportSettings();
    const CObjectID bob = Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Baker"), m_class1);
    PreOrder(bob, u"B/CX");
    Paid(bob, false);
    CReportOrderDlg::SetPrinterList([] { return QStringList{QStringLiteral("Lab")}; });
    PrinterRecord record;
    record.name = QStringLiteral("Lab");
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Lab"));
    GetReportSettings().Printer.SetDevMode(record);
    // Index 3 is the comments report. The other two commands do not get this text.
    GetReportSettings().ExtraText[3] = QStringLiteral("Call before Friday");
    reports::InstallSubjectReportCommands();
    struct Command {
        int id;
        bool landscape;
        const char* title;
        const char* row;
    };
    // An SQL job counts its orders, which a pre-order only becomes with an offer.
    const bool sql = GetParam().kind == CTheDocument::StoreSql;
    const Command commands[] = {{34503, true, "Comments & Unpaid Report", "Baker, Bob"},
                                {34505, false, "Group Count Report", sql ? "Folder Ordered Paid" : "Composite Group"},
                                {35247, false, "Unphotographed Report", "Baker, Bob"}};
    for (const Command& command : commands) {
        // A new helper for each command, so that its counter starts at 0 and one dialog per
        // command can be checked.
        reporttest::AcceptReportDialog accept;
        EXPECT_TRUE(Document().OnCommand(command.id, nullptr)) << command.id;
        EXPECT_EQ(accept.shown, 1) << command.id;
    }
    // The printer list, the command handlers and the settings are put back before the assertion
    // below, because a failed ASSERT leaves the test at once and would carry them into later
    // tests.
    CReportOrderDlg::SetPrinterList(nullptr);
    for (int id : {34503, 34505, 35247})
        CTheDocument::SetCommandHandler(id, nullptr);
    GetReportSettings() = saved;

    ASSERT_EQ(m_pdf.Jobs(), 3);
    // The jobs were numbered in the order the commands ran, so file n belongs to commands[n].
    for (int n = 0; n < 3; ++n) {
        const Command& command = commands[n];
        // All three commands start from the same printer record, so the difference in orientation
        // comes from the commands themselves.
        EXPECT_EQ(m_pdf.Landscape(n), command.landscape) << command.id;
        const QString text = Lines(PdfReports::Text(m_pdf.File(n), 1)).join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(JobName() + " - " + command.title)) << command.id << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(command.row))) << command.id << text.toStdString();
    }
    EXPECT_TRUE(PdfReports::Text(m_pdf.File(0), 1).contains(QStringLiteral("Call before Friday")));
}

INSTANTIATE_TEST_SUITE_P(Stores, SubjectReports, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- group count --------------------------------------------------------------------------

QString CountRows(const QList<reports::GroupCountRow>& rows)
{
    // Writes each row as folder, ordered and paid, such as "Class 1 3/2". A row without a folder
    // starts with a blank, as in " 4/4".
    QStringList texts;
    for (const reports::GroupCountRow& row : rows)
        texts << QStringLiteral("%1 %2/%3").arg(row.folder).arg(row.ordered).arg(row.paid);
    return texts.join(QStringLiteral(", "));
}

// A suite of its own so that it can run on the job file alone. It inherits the fixture's set-up
// and helpers but none of the tests written for SubjectReports.
class GroupCountJobFile : public SubjectReports {};

TEST_P(GroupCountJobFile, CountsEachSubjectsGroupPhotosOnce)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), m_class1);
    const CObjectID bob = Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Baker"), m_class1);
    const CObjectID cy = Job().AddSubject(QStringLiteral("Cy"), QStringLiteral("Cole"), m_class2);
    Job().AddSubject(QStringLiteral("Dee"), QStringLiteral("Dean"), m_class2); // nothing ordered
    // Two order codes: the totals cover both and are counted once.
    PreOrder(ann, u"B/CX.2");
    PreOrder(ann, u"B/GY");
    Paid(ann);
    PreOrder(bob, u"B/CX");
    PreOrder(cy, u"B/GY.3");
    Paid(cy);

    const reports::GroupCounts counts = reports::GatherGroupCounts(Document(), FolderNames(Document()));
    // CX codes count as composite: Ann's 2 and Bob's 1 make 3 ordered, and only Ann has paid, so 2
    // are paid. Class 2 ordered none and gets no row.
    EXPECT_EQ(CountRows(counts.composite), QStringLiteral("Class 1 3/2"));
    // GY codes count as traditional: Ann's 1 in Class 1 and Cy's 3 in class 2, all of them paid.
    EXPECT_EQ(CountRows(counts.traditional), QStringLiteral("Class 1 1/1, class 2 3/3"));

    const QString title = JobName() + " - Group Count Report";
    reports::CGroupCountReport report(Document(), FolderNames(Document()), title);
    const QString file = PrintToPdf(report, m_pdf);
    EXPECT_EQ(PdfReports::Pages(file), 1);
    const QStringList lines = Lines(PdfReports::Text(file, 1));
    EXPECT_TRUE(lines.contains(title));
    EXPECT_TRUE(lines.contains(QStringLiteral("Folder Ordered Paid Extra Comments"))) << lines.join('\n').toStdString();
    // Each group ends with its total, printed without a label: 3 and 2, then 1 + 3 = 4 twice. The
    // last line adds the groups, 3 + 4 = 7 ordered and 2 + 4 = 6 paid.
    const QStringList expected = {"Composite Group", "Class 1 3 2", "3 2", "Traditional Group", "Class 1 1 1",
                                  "class 2 3 3", "4 4", "7 6"};
    // The comparison starts at the first group's heading, which leaves out the title and the
    // column headings above it.
    int at = lines.indexOf(QStringLiteral("Composite Group"));
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(at, expected.size()), expected) << lines.join('\n').toStdString();
    PdfReports::SaveFirstPage(file, QStringLiteral("GroupCountReportJobFile"));
}

TEST_P(GroupCountJobFile, NothingOrderedPrintsTheHeadingsAndAnEmptyTotal)
{
    Job().AddSubject(QStringLiteral("Dee"), QStringLiteral("Dean"), m_class2);
    CRecordingReportSurface surface;
    reports::CGroupCountReport report(Document(), FolderNames(Document()), QStringLiteral("t"));
    EXPECT_TRUE(report.Print(surface, QStringLiteral("t")));
    // Unlike the other two reports of these tests, this one starts a page even when there is
    // nothing to count.
    EXPECT_EQ(surface.PagesStarted(), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, GroupCountJobFile, ::testing::Values(kJobFile),
                         [](const auto& info) { return std::string(info.param.name); });

class GroupCountSql : public SubjectReports {
protected:
    // Offers one package with three products. The orders refer to them by key, and the product's
    // type decides where copies are counted: type 2 as composite, type 3 as traditional, type 1 in
    // neither.
    void GiveOffer()
    {
        COfferProduct composite;
        composite.Product.Key = u"PC";
        composite.Product.Type = 2;
        composite.Copies = 1;
        COfferProduct traditional;
        traditional.Product.Key = u"PT";
        traditional.Product.Type = 3;
        traditional.Copies = 1;
        COfferProduct print;
        print.Product.Key = u"PP";
        print.Product.Type = 1;
        print.Copies = 1;
        COffer offer;
        offer.Present = true;
        offer.Key = u"OF";
        offer.Code = u"OF";
        offer.Currency = u"EUR";
        offer.Packages = {COfferPackage{u"P-A", u"A", u"Alpha", {composite, traditional, print}}};
        ASSERT_TRUE(Document().SetOffer(offer, COfferScope{}));
    }

    static COrderComponent Component(const char16_t* product, int copies)
    {
        COrderComponent component;
        component.ProductKey = product;
        component.Copies = copies;
        return component;
    }

    void AddOrder(const char16_t* key, int source, const COrderObject& object, int targetKind,
                  const CStringW& targetKey, const QList<COrderComponent>& components)
    {
        // A source of 0 is a paper order and 1 an online one. The date is fixed, so the result
        // does not depend on the day of the run.
        COrder order(source, QDateTime(QDate(2024, 5, 6), QTime(9, 30), Qt::UTC), QDate(2024, 5, 6), key, CStringW(),
                     object);
        // The item's key is the order's key with "-1" added, such as "O1-1". The package's key,
        // code and name repeat those of the offer.
        COrderItem item(CStringW(key) + u"-1", key, targetKind, targetKey, u"P-A", u"A", u"Alpha", CStringW(),
                        CStringW(), 1, COleCurrency(5, 0), CObjectID());
        // The components have to be set before the next line, which puts a copy of the item into
        // the order.
        item.Components = components;
        order.Items = {item};
        Document().AddOrder(order);
    }
};

TEST_P(GroupCountSql, CountsTheGroupProductsOfTheOrders)
{
    // Comes first, so that the product keys in the orders below belong to products of the job's
    // offer.
    GiveOffer();
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), m_class1);
    const CObjectID bob = Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Baker"), m_class2);
    const CStringW annKey = Document().GetItemKey(ann);
    const CStringW bobKey = Document().GetItemKey(bob);
    // A paper order of an unpaid subject; an online one; one for a family (paid, no folder).
    AddOrder(u"O1", 0, Subject(ann), COrderItem::TargetSubject, annKey,
             {Component(u"PC", 2), Component(u"PT", 1), Component(u"PP", 5)});
    AddOrder(u"O2", 1, Subject(bob), COrderItem::TargetSubject, bobKey, {Component(u"PC", 1)});
    AddOrder(u"O3", 0, COrderObject(COrderObject::Family, CObjectID(u"1")), COrderItem::TargetFamily, u"KF",
             {Component(u"PT", 4), Component(u"PC", 0)});

    Paid(ann, false); // an SQL job may assume payment
    const reports::GroupCounts unpaid = reports::GatherGroupCounts(Document(), FolderNames(Document()));
    // The family's order has a composite product with 0 copies, which still makes a row, and
    // having no folder it comes first. Ann's 2 copies are unpaid, Bob's 1 is paid.
    EXPECT_EQ(CountRows(unpaid.composite), QStringLiteral(" 0/0, Class 1 2/0, class 2 1/1"));
    // The family's 4 copies count as paid, Ann's 1 does not. The 5 prints of her order appear in
    // neither list.
    EXPECT_EQ(CountRows(unpaid.traditional), QStringLiteral(" 4/4, Class 1 1/0"));

    // From here on Ann's copies count as paid, so ordered and paid are equal in every line of the
    // printed report.
    Paid(ann);
    const QString title = JobName() + " - Group Count Report";
    reports::CGroupCountReport report(Document(), FolderNames(Document()), title);
    const QString file = PrintToPdf(report, m_pdf);
    EXPECT_EQ(PdfReports::Pages(file), 1);
    const QStringList lines = Lines(PdfReports::Text(file, 1));
    // Rows without a folder begin with their numbers, as in "0 0" and "4 4". The totals are 0 + 2
    // + 1 = 3 and 4 + 1 = 5, together 8.
    const QStringList expected = {"Composite Group", "0 0", "Class 1 2 2", "class 2 1 1", "3 3", "Traditional Group",
                                  "4 4", "Class 1 1 1", "5 5", "8 8"};
    const int at = lines.indexOf(QStringLiteral("Composite Group"));
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(at, expected.size()), expected) << lines.join('\n').toStdString();
    PdfReports::SaveFirstPage(file, QStringLiteral("GroupCountReportSqlJob"));
}

INSTANTIATE_TEST_SUITE_P(Stores, GroupCountSql, ::testing::Values(kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
