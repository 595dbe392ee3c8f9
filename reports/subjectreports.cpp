#include "reports/subjectreports.h"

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
    : CReportGenerator(false, false, false, false), m_rows(GatherCommentsUnpaid(document, folderText))
{
    SetTitle(title);
    SetNote(note);
    AddColumn(kName, 5, VT_BSTR);
    AddColumn(kId, 2, VT_BSTR);
    AddColumn(kFolder, 2, VT_BSTR);
    AddColumn(kOrdered, 3, VT_BSTR);
    AddColumn(kValue, 2, VT_CY);
    AddColumn(kPaid, 1, VT_BOOL);
    AddColumn(kComments, 8, VT_BSTR);
}

bool CCommentsUnpaidReport::NextRow()
{
    return m_next < m_rows.size();
}

bool CCommentsUnpaidReport::GetRow(std::vector<VARIANT>& values)
{
    const CommentsRow& row = m_rows.at(m_next++);
    values[0] = VariantFromQString(row.name);
    values[1] = VariantFromQString(row.id);
    values[2] = VariantFromQString(row.folder);
    values[3] = VariantFromQString(row.ordered);
    values[4] = VariantFromCy(row.value.m_cur);
    values[5] = VariantFromBool(row.paid);
    values[6] = VariantFromQString(row.comment);
    return true;
}

// Group count: a group each for composite and traditional photos, totalled.

CGroupCountReport::CGroupCountReport(CTheDocument& document, const FolderTextOf& folderText, const QString& title)
    : CReportGenerator(true, false, true, true), m_counts(GatherGroupCounts(document, folderText))
{
    SetTitle(title);
    AddColumn(kFolder, 3, VT_BSTR);
    AddColumn(kOrdered, 1, VT_I4);
    AddColumn(kPaid, 1, VT_I4);
    AddColumn(kExtra, 1, VT_I4);
    AddColumn(kComments, 4, VT_BSTR);
}

bool CGroupCountReport::NextGroup()
{
    if (m_state == 0)
        m_state = 1;
    if (m_state == 1 && !m_counts.hasComposite)
        m_state = 2;
    if (m_state == 2 && !m_counts.hasTraditional)
        m_state = 3;
    return m_state < 3;
}

bool CGroupCountReport::GetGroupHeading(QString& heading)
{
    if (m_state == 1) {
        heading = kCompositeGroup;
        m_rows = m_counts.composite;
    } else {
        heading = kTraditionalGroup;
        m_rows = m_counts.traditional;
    }
    ++m_state;
    m_next = 0;
    return true;
}

bool CGroupCountReport::NextRow()
{
    return m_next < m_rows.size();
}

bool CGroupCountReport::GetRow(std::vector<VARIANT>& values)
{
    const GroupCountRow& row = m_rows.at(m_next++);
    values[0] = VariantFromQString(row.folder);
    values[1] = VariantFromI4(row.ordered);
    values[2] = VariantFromI4(row.paid);
    return true;
}

// Unphotographed subjects: a group per folder, no totals.

CUnphotographedReport::CUnphotographedReport(CTheDocument& document, const FolderTextOf& folderText,
                                             const QString& title)
    : CReportGenerator(true, false, false, false), m_groups(GatherUnphotographed(document, folderText))
{
    SetTitle(title);
    AddColumn(kName, 4, VT_BSTR);
    AddColumn(kComments, 8, VT_BSTR);
    AddColumn(kChecked, 1, VT_BOOL);
}

bool CUnphotographedReport::NextGroup()
{
    return m_group + 1 < m_groups.size();
}

bool CUnphotographedReport::GetGroupHeading(QString& heading)
{
    const UnphotographedGroup& group = m_groups.at(++m_group);
    heading = group.heading;
    m_rows = group.names;
    m_next = 0;
    return true;
}

bool CUnphotographedReport::NextRow()
{
    return m_next < m_rows.size();
}

bool CUnphotographedReport::GetRow(std::vector<VARIANT>& values)
{
    values[0] = VariantFromQString(m_rows.at(m_next++));
    values[2] = VariantFromBool(false);
    return true;
}

void InstallSubjectReportCommands()
{
    TableReportCommand comments;
    comments.kind = KindComments;
    comments.dialogFlags = CReportOrderDlg::OfferExtraText;
    comments.orientation = TableReportCommand::Orientation::Landscape;
    comments.title = QStringLiteral("Comments & Unpaid Report");
    comments.build = [title = comments.title](CTheDocument& document, const QString& folderField) {
        return std::make_unique<CCommentsUnpaidReport>(document, FolderTexts(document, folderField),
                                                       ReportDocumentName(document, title),
                                                       GetReportSettings().GetExtraText(KindComments));
    };
    InstallTableReportCommand(34503, comments);

    TableReportCommand groupCount;
    groupCount.kind = KindGroupCount;
    groupCount.title = QStringLiteral("Group Count Report");
    groupCount.processPendingPreOrders = true;
    groupCount.build = [title = groupCount.title](CTheDocument& document, const QString& folderField) {
        return std::make_unique<CGroupCountReport>(document, FolderTexts(document, folderField),
                                                   ReportDocumentName(document, title));
    };
    InstallTableReportCommand(34505, groupCount);

    TableReportCommand unphotographed;
    unphotographed.kind = KindUnphotographed;
    unphotographed.title = QStringLiteral("Unphotographed Report");
    unphotographed.build = [title = unphotographed.title](CTheDocument& document, const QString& folderField) {
        return std::make_unique<CUnphotographedReport>(document, FolderTexts(document, folderField),
                                                       ReportDocumentName(document, title));
    };
    InstallTableReportCommand(35247, unphotographed);
}

} // namespace reports
