/*
 * Declares the three concrete table pages that share CDetailsDataPage as their base. Each one
 * supplies, through overrides, the ids its scope covers, how an object is created or duplicated,
 * its folder marker and its own events. The subjects page goes furthest, with commands of its own,
 * extra column kinds and hooks around reading and writing cells. The folders page also filters the
 * scope it is given, so the same Show call can leave it on different contents from the other two.
 */
#pragma once

// The three pages of the details data view: subjects, families and folders.

#include "modes/details/detailscolumns.h"
#include "modes/details/detailsdatapage.h"

class CDetailsDataItemsPage : public CDetailsDataPage {
    Q_OBJECT

public:
    CDetailsDataItemsPage(CTheDocument& document, const CActive* viewActive, QWidget* parent);

    bool IsDoubleEntry() const { return m_doubleEntry; }
    void ToggleDoubleEntry();
    std::vector<const CommandHandlers*> Rows() const override
    {
        // The base's tables come first and the page's own last. The last entry points at a member,
        // so the list must not outlive the page.
        std::vector<const CommandHandlers*> rows = CDetailsDataPage::Rows();
        rows.push_back(&m_itemCommands);
        return rows;
    }

protected:
    QList<CObjectID> ScopeIds() override;
    CObjectID CreateObject(const QString& name) override;
    CObjectID DuplicateObject(const CObjectID& id) override;
    bool SupportsColumnKind(int kind) const override
    {
        // Adds two kinds to those the base accepts; the base still decides about every other kind.
        return kind == ColumnLabel || kind == ColumnSortOrder || CDetailsDataPage::SupportsColumnKind(kind);
    }
    bool HasNameColumn() const override { return false; }
    // ScopeNone is the one scope without a row for new entries.
    bool WantsNewEntryRow() const override { return GetScope() != ScopeNone; }
    void BeforeRefresh() override;
    int FolderMarker(const CObjectID& id) override;
    void FillOwnCells(int row) override;
    bool WriteOwnColumn(int row, const QString& key) override;
    VARIANT ShownFieldValue(const CObjectID& id, const CObjectID& field, const VARIANT& stored) override;
    void WriteFieldValue(int row, int column, const CObjectID& id, const CObjectID& field, const VARIANT& value) override;
    bool OnKindEvent(Event& event) override;
    std::optional<bool> UpdateKindCommand(int id) override;
    bool RunKindCommand(int id) override;

private:
    // The subjects' own commands with their enabling.
    CommandHandlers ItemCommands();
    // 1 home, 2 member, 3 related in scope 3; 0 otherwise.
    int Relation(const CObjectID& id);
    void SetHomeFolder();
    void SyncFamilyMembers();
    void SetResponsible();

    std::map<CObjectID, std::set<CObjectID>> m_reentered;
    int m_sortOrderWidth = 0;
    // Built while the page is being constructed, after the two members above it, so ItemCommands
    // must not read state that the constructor body sets up later.
    const CommandHandlers m_itemCommands = ItemCommands();
};

class CDetailsDataFamiliesPage : public CDetailsDataPage {
    Q_OBJECT

public:
    CDetailsDataFamiliesPage(CTheDocument& document, const CActive* viewActive, QWidget* parent);

protected:
    QList<CObjectID> ScopeIds() override;
    CObjectID CreateObject(const QString& name) override;
    CObjectID DuplicateObject(const CObjectID& id) override;
    int FolderMarker(const CObjectID& id) override;
    bool OnKindEvent(Event& event) override;
};

class CDetailsDataFoldersPage : public CDetailsDataPage {
    Q_OBJECT

public:
    CDetailsDataFoldersPage(CTheDocument& document, const CActive* viewActive, QWidget* parent);

    // A family's scope keeps the folders' scope and rows.
    void Show(Scope scope, const CObjectID& id = CObjectID()) override
    {
        // With folder A shown, a call for a family returns without reaching the base, so A stays
        // in place until a call with another scope arrives.
        if (scope != ScopeFamily)
            CDetailsDataPage::Show(scope, id);
    }

protected:
    QList<CObjectID> ScopeIds() override;
    CObjectID CreateObject(const QString& name) override;
    CObjectID DuplicateObject(const CObjectID& id) override;
    int FolderMarker(const CObjectID& id) override;
    QString FolderHeading() const override { return QStringLiteral("Parent"); }
    void FireSelection(const CObjectID& id) override;
    bool OnKindEvent(Event& event) override;

private:
    QList<CObjectID> Descendants(const CObjectID& folder);
};
