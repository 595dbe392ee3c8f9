/*
 * Sets out the columns of three table reports and installs the commands that build them. Each
 * constructor gathers its rows at once and hands them to CListReport, which walks through them
 * while printing and calls FillRow for one row at a time. The order of the columns in AddColumns
 * and the indexes in FillRow describe the same table, so they have to change together.
 * InstallSubjectReportCommands wraps each constructor in a build function, which runs when the
 * command is carried out and not when it is installed.
 */
#include "reports/subjectreports.h"

#include "foundation/commandids.h"
#include "reports/reportorderdlg.h"
#include "reports/reportsettings.h"
#include "reports/tablereports.h"

namespace reports {

namespace {

const QString kName = QStringLiteral("Name");
const QString kId = QStringLiteral("ID");
const QString kFolder = QStringLiteral("Folder");
const QString kOrdered = QStringLiteral("Ordered");
const QString kPaid = QStringLiteral("Paid");
const QString kValue = QStringLiteral("Value");
const QString kComments = QStringLiteral("Comments");
const QString kChecked = QStringLiteral("Checked");
const QString kExtra = QStringLiteral("Extra");
const QString kCompositeGroup = QStringLiteral("Composite Group");
const QString kTraditionalGroup = QStringLiteral("Traditional Group");

// Binds the chosen folder field to GetReportFolderText. The field identifier is copied, but the
// document is held by reference, so the returned function must not outlive it. The report
// constructors use it up while gathering and do not keep it.
FolderTextOf FolderTexts(CTheDocument& document, const QString& folderFieldId)
{
    return [&document, folderFieldId](const CObjectID& folder) {
        return GetReportFolderText(document, folderFieldId, folder);
    };
}

} // namespace

// Comments & unpaid: one list without groups or totals.

CCommentsUnpaidReport::CCommentsUnpaidReport(CTheDocument& document, const FolderTextOf& folderText,
                                             const QString& title, const QString& note)
    : CListReport(false, false, false, false)
{
    // SetRows makes a single group and selects it, so NextGroup is false from the start and the
    // rows are read without a heading.
    SetRows(GatherCommentsUnpaid(document, folderText));
    SetTitle(title);
    SetNote(note);
    AddColumns({{kName, 5, VT_BSTR},
                {kId, 2, VT_BSTR},
                {kFolder, 2, VT_BSTR},
                {kOrdered, 3, VT_BSTR},
                {kValue, 2, VT_CY},
                {kPaid, 1, VT_BOOL},
                {kComments, 8, VT_BSTR}});
}

// The seven indexes follow the order of AddColumns in the constructor: the value is at 4 and the
// paid flag at 5, although CommentsRow and the columns are declared separately.
void CCommentsUnpaidReport::FillRow(const CommentsRow& row, std::vector<VARIANT>& values) const
{
    values[0] = VariantFromQString(row.name);
    values[1] = VariantFromQString(row.id);
    values[2] = VariantFromQString(row.folder);
    values[3] = VariantFromQString(row.ordered);
    values[4] = VariantFromCy(row.value.m_cur);
    values[5] = VariantFromBool(row.paid);
    values[6] = VariantFromQString(row.comment);
}

// Adds a group only when it has entries. With neither, the list of groups stays empty, so
// NextGroup and NextRow both return false and no rows are printed.
CGroupCountReport::CGroupCountReport(CTheDocument& document, const FolderTextOf& folderText, const QString& title)
    : CListReport(true, false, true, true)
{
    const GroupCounts counts = GatherGroupCounts(document, folderText);
    if (counts.hasComposite)
        AddGroup(kCompositeGroup, counts.composite);
    if (counts.hasTraditional)
        AddGroup(kTraditionalGroup, counts.traditional);
    SetTitle(title);
    AddColumns(
        {{kFolder, 3, VT_BSTR}, {kOrdered, 1, VT_I4}, {kPaid, 1, VT_I4}, {kExtra, 1, VT_I4}, {kComments, 4, VT_BSTR}});
}

// Sets the first three columns only. Extra and Comments, indexes 3 and 4, stay as the caller
// passed them.
void CGroupCountReport::FillRow(const GroupCountRow& row, std::vector<VARIANT>& values) const
{
    values[0] = VariantFromQString(row.folder);
    values[1] = VariantFromI4(row.ordered);
    values[2] = VariantFromI4(row.paid);
}

CUnphotographedReport::CUnphotographedReport(CTheDocument& document, const FolderTextOf& folderText,
                                             const QString& title)
    : CListReport(true, false, false, false)
{
    // The groups come already ordered, each with its heading and names, and AddGroup keeps that
    // order.
    for (const UnphotographedGroup& group : GatherUnphotographed(document, folderText))
        AddGroup(group.heading, group.names);
    SetTitle(title);
    AddColumns({{kName, 4, VT_BSTR}, {kComments, 8, VT_BSTR}, {kChecked, 1, VT_BOOL}});
}

// Index 1, the comments column, is skipped on purpose of the layout: the row carries nothing but a
// name. Index 2 is set to false, so the box starts unticked.
void CUnphotographedReport::FillRow(const QString& name, std::vector<VARIANT>& values) const
{
    values[0] = VariantFromQString(name);
    values[2] = VariantFromBool(false);
}

void InstallSubjectReportCommands()
{
    TableReportCommand comments;
    comments.kind = KindComments;
    comments.dialogFlags = CReportOrderDlg::OfferExtraText;
    comments.orientation = TableReportCommand::Orientation::Landscape;
    comments.title = QStringLiteral("Comments & Unpaid Report");
    // The title is copied into the function because the local command is gone by the time it runs.
    // The extra text is read here, after the dialog was accepted, and not when the command is
    // installed.
    comments.build = [title = comments.title](CTheDocument& document, const QString& folderField) {
        return std::make_unique<CCommentsUnpaidReport>(document, FolderTexts(document, folderField),
                                                       ReportDocumentName(document, title),
                                                       GetReportSettings().GetExtraText(KindComments));
    };
    InstallTableReportCommand(DocumentCommand::Comments, comments);

    TableReportCommand groupCount;
    groupCount.kind = KindGroupCount;
    groupCount.title = QStringLiteral("Group Count Report");
    // Makes RunTableReportCommand process the pending pre-orders before the dialog opens, so the
    // counts are gathered afterwards. The other two commands here leave this off.
    groupCount.processPendingPreOrders = true;
    groupCount.build = [title = groupCount.title](CTheDocument& document, const QString& folderField) {
        return std::make_unique<CGroupCountReport>(document, FolderTexts(document, folderField),
                                                   ReportDocumentName(document, title));
    };
    InstallTableReportCommand(DocumentCommand::GroupCount, groupCount);

    TableReportCommand unphotographed;
    unphotographed.kind = KindUnphotographed;
    unphotographed.title = QStringLiteral("Unphotographed Report");
    unphotographed.build = [title = unphotographed.title](CTheDocument& document, const QString& folderField) {
        return std::make_unique<CUnphotographedReport>(document, FolderTexts(document, folderField),
                                                       ReportDocumentName(document, title));
    };
    InstallTableReportCommand(DocumentCommand::UnphotographedSubjects, unphotographed);
}

} // namespace reports
