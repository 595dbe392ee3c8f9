#pragma once

// The view of the Group names mode: the group page of one folder with its rows of names.
// The rows grid lists the page's rows with their counts, the names grid the positions of the
// selected row, and the "Add name" box finds subjects by name, initials or a detail field
// and places them into the focused position; scanned subject codes do the same.
//
// The view edits a private working copy of the page's names and writes it back whole when
// its work is committed (the mode is left, another folder is chosen, the job is frozen,
// before printing and exports, the auto-copy box is clicked); it re-reads the page when
// someone else changes it. Refusals are plain beeps.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/common/commandtable.h"
#include "modes/groupnames/groupnamescommands.h"
#include "document/details/detailsfields.h"
#include "document/groups/groupnames.h"

#include <QMap>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class CGridCtrl;
class CMenuList;
class CPickList;
class CTheDocument;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
struct GridNotify;

class CGroupNamesDataView : public QWidget, public EventSink {
    Q_OBJECT

public:
    // Control numbers; each control carries its number as its object name.
    enum : int {
        IdTitle = 3349,
        IdRowsGrid = 3094,
        IdNamesGrid = 3095,
        IdAddBox = 3097,
        IdSearchKey = 3098,
        IdFind = 3096,
        IdPickList = 3099,
        IdAutoCopy = 4139,
        IdFormatLabel = 4078,
        IdFormat = 4079,
    };


    // One row of the working copy.
    struct Row {
        CStringW title;
        LONG type = 0;
        QList<CGroupNamePosition> positions;
    };

    // Subscribes to the document and to the application's events (scanned codes).
    CGroupNamesDataView(CTheDocument& document, EventSource* appEvents, QWidget* parent = nullptr);
    ~CGroupNamesDataView() override;

    // Commits the page shown so far, then shows the group page of the folder, making one
    // when the folder has none.
    void ShowFolderGroup(const CObjectID& folder);
    // Commits the working copy when it was changed; nothing when no page is shown.
    void SaveGroupNames();

    const CObjectID& GetCurrentFolder() const { return m_folder; }
    const CObjectID& GetCurrentPage() const { return m_page; }
    bool IsModified() const { return m_modified; }
    bool IsActive() const { return m_modeShown; }
    void SetActive(bool active) { m_modeShown = active; }

    bool OnCommand(int id);
    std::optional<bool> OnUpdateCommand(int id);
    // The view's commands; the mode's menus and tool bar take their looks from them.
    const CommandHandlers& CommandRows() const { return m_commands; }

    long OnEvent(EventSource* source, Event& event) override;

    // The working copy.
    const std::vector<Row>& Rows() const { return m_rows; }
    // How often a subject is placed in the working copy.
    int PlacedCount(const CObjectID& subject) const { return int(m_placed.count(subject)); }
    // How many times the view refused something with a beep.
    int GetBeeps() const { return m_beeps; }
    // True while the view is too small to show its controls.
    bool IsTooSmall() const { return m_tooSmall; }

    CGridCtrl& RowsGrid() const { return *m_rowsGrid; }
    CGridCtrl& NamesGrid() const { return *m_namesGrid; }
    CMenuList& SearchKeyList() const { return *m_searchKey; }
    QLineEdit& FindEdit() const { return *m_find; }
    CPickList& PickList() const { return *m_pickList; }
    QCheckBox& AutoCopyBox() const { return *m_autoCopy; }
    QLineEdit& FormatEdit() const { return *m_format; }
    QLabel& Title() const { return *m_title; }

    // Selects a row of the rows grid (grid row; 0 or the new-entry row: none), as a click does.
    void SelectRowsGridRow(int gridRow);
    // Places the current entry of the pick list (Enter, double click); beeps without one.
    void PlacePickedSubject();
    // Places the subject into the focused position of the selected row.
    void PlaceSubject(const CObjectID& subject);

signals:
    // The selection or the working copy changed: the commands' states may differ.
    void commandsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Upper-cased search text to subject, for the folder's subjects and for the others;
    // equal texts keep their order of insertion.
    struct SearchMaps {
        std::multimap<QString, CObjectID> folder;
        std::multimap<QString, CObjectID> others;
    };

    void SetUpGrids();
    void LoadGroupNames();
    void ClearView();
    void EnableSearch(bool on);

    // Working copy.
    CGroupNamePosition GetPosition(int row, int index);
    void SetPosition(int row, int index, const CGroupNamePosition& position);
    void ExtendTo(int row, int index = -1);
    int SetRowNameCount(int row, int count);
    void RebuildIndex();
    bool IsPlacedMoreThanOnce(const CObjectID& subject) const;
    void SetModified();

    // Display.
    int SelectedRow() const; // working-copy index of the selected row, -1 for none
    void ShowRowCount(int row);
    void FillNamesGrid();
    void FillNameCells(int index);
    void RenumberNames(int fromGridRow);
    void RefreshSubjectCells(const CObjectID& subject);
    void OnRowSelected(int gridRow);

    // Notifications.
    void OnRowsGridNotify(const GridNotify& notify);
    void OnNamesGridNotify(const GridNotify& notify);
    void OnRowsEdited(int gridRow, int column);
    void OnNamesEdited(int gridRow, int column);
    void OnAutoCopyClicked();

    // Commands (groupnamescommands.cpp).
    int NamesFocusRow() const;
    int RowsFocusRow() const;
    QList<int> SelectedNameRows() const;
    // The view's commands with their enabling.
    CommandHandlers ViewCommands();
    void OnInsertPosition();
    void OnDeletePositions();
    void OnEmptyPositions();
    void OnRemoveRow();
    void OnMoveName(bool up);
    void OnMoveRow(bool up);
    void OnFillRowWithMissing();

    // Subject search (groupnamessearch.cpp).
    void FillSearchKeyList();
    void ResetSubjectLists();
    void ResetFindData();
    void UpdatePickList();
    void OnScannedSubject(const QList<CObjectID>& found);

    void Beep();
    void BeepLater();
    void LayoutControls();

    CTheDocument& m_document;
    EventSource* m_appEvents;

    QLabel* m_title;
    CGridCtrl* m_rowsGrid;
    CGridCtrl* m_namesGrid;
    QGroupBox* m_addBox;
    QLabel* m_viaLabel;
    CMenuList* m_searchKey;
    QLabel* m_findLabel;
    QLineEdit* m_find;
    CPickList* m_pickList;
    QCheckBox* m_autoCopy;
    QLabel* m_formatLabel;
    QLineEdit* m_format;

    CObjectID m_page;
    CObjectID m_folder;
    bool m_pageCreated = false;
    bool m_importing = false;  // between the import's begin and end events
    CObjectID m_importedPage;  // the first page the import changed
    std::vector<Row> m_rows;
    std::multimap<CObjectID, std::pair<int, int>> m_placed;
    bool m_modified = false;
    bool m_saving = false;
    bool m_loading = false;
    bool m_modeShown = false;

    // Search.
    CDetailsFields m_subjectFields;
    QList<CObjectID> m_folderSubjects;
    QList<CObjectID> m_otherSubjects;
    std::unique_ptr<SearchMaps> m_maps;
    QList<CObjectID> m_pickIds;

    // Layout.
    bool m_layoutReady = false;
    bool m_tooSmall = true;

    const CommandHandlers m_commands = ViewCommands();
    QSize m_templateSize;
    QMap<QWidget*, QRect> m_childRects;

    int m_beeps = 0;
};
