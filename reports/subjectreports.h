#pragma once

// Three table reports of the Reports menu on the report generator: comments & unpaid (a list
// of subjects with a payment comment or an unpaid pre-order), group count (composite and
// traditional group photos ordered and paid per folder) and unphotographed subjects (folder
// by folder, with a comments column and a box to tick). Each gathers everything when it is
// built and prints once.

#include "reports/reportgenerator.h"
#include "reports/subjectreportsdata.h"

class CTheDocument;

namespace reports {

class CCommentsUnpaidReport : public CReportGenerator {
public:
    CCommentsUnpaidReport(CTheDocument& document, const FolderTextOf& folderText, const QString& title,
                          const QString& note);

protected:
    bool NextRow() override;
    bool GetRow(std::vector<VARIANT>& values) override;

private:
    QList<CommentsRow> m_rows;
    int m_next = 0;
};

class CGroupCountReport : public CReportGenerator {
public:
    CGroupCountReport(CTheDocument& document, const FolderTextOf& folderText, const QString& title);

protected:
    bool NextGroup() override;
    bool GetGroupHeading(QString& heading) override;
    bool NextRow() override;
    bool GetRow(std::vector<VARIANT>& values) override;

private:
    GroupCounts m_counts;
    int m_state = 0; // 0 before, 1 composite, 2 traditional, 3 done
    QList<GroupCountRow> m_rows;
    int m_next = 0;
};

class CUnphotographedReport : public CReportGenerator {
public:
    CUnphotographedReport(CTheDocument& document, const FolderTextOf& folderText, const QString& title);

protected:
    bool NextGroup() override;
    bool GetGroupHeading(QString& heading) override;
    bool NextRow() override;
    bool GetRow(std::vector<VARIANT>& values) override;

private:
    QList<UnphotographedGroup> m_groups;
    int m_group = -1;
    QStringList m_rows;
    int m_next = 0;
};

// Commands 34503 "Comments ...", 34505 "Group count ..." and 35247 "Unphotographed
// subjects ..." on the document.
void InstallSubjectReportCommands();

} // namespace reports
