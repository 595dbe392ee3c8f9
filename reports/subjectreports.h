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

// A report of rows gathered when it is built: one list, or groups with a heading each. A
// report names its groups (or its one list) and says how a row fills the columns.
template <typename Row>
class CListReport : public CReportGenerator {
protected:
    using CReportGenerator::CReportGenerator;

    void SetRows(const QList<Row>& rows)
    {
        m_groups = {{QString(), rows}};
        m_group = 0;
    }
    void AddGroup(const QString& heading, const QList<Row>& rows) { m_groups.append({heading, rows}); }
    virtual void FillRow(const Row& row, std::vector<VARIANT>& values) const = 0;

    bool NextGroup() override { return m_group + 1 < m_groups.size(); }
    bool GetGroupHeading(QString& heading) override
    {
        heading = m_groups.at(++m_group).heading;
        m_next = 0;
        return true;
    }
    bool NextRow() override { return m_group >= 0 && m_next < m_groups.at(m_group).rows.size(); }
    bool GetRow(std::vector<VARIANT>& values) override
    {
        FillRow(m_groups.at(m_group).rows.at(m_next++), values);
        return true;
    }

private:
    struct Group {
        QString heading;
        QList<Row> rows;
    };
    QList<Group> m_groups;
    int m_group = -1;
    int m_next = 0;
};

class CCommentsUnpaidReport : public CListReport<CommentsRow> {
public:
    CCommentsUnpaidReport(CTheDocument& document, const FolderTextOf& folderText, const QString& title,
                          const QString& note);

protected:
    void FillRow(const CommentsRow& row, std::vector<VARIANT>& values) const override;
};

// A group each for composite and traditional photos, totalled.
class CGroupCountReport : public CListReport<GroupCountRow> {
public:
    CGroupCountReport(CTheDocument& document, const FolderTextOf& folderText, const QString& title);

protected:
    void FillRow(const GroupCountRow& row, std::vector<VARIANT>& values) const override;
};

// A group per folder, no totals.
class CUnphotographedReport : public CListReport<QString> {
public:
    CUnphotographedReport(CTheDocument& document, const FolderTextOf& folderText, const QString& title);

protected:
    void FillRow(const QString& name, std::vector<VARIANT>& values) const override;
};

// Commands 34503 "Comments ...", 34505 "Group count ..." and 35247 "Unphotographed
// subjects ..." on the document.
void InstallSubjectReportCommands();

} // namespace reports
