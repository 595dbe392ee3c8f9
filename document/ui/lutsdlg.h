#pragma once

// The look-up table editor: the tables of one list in a grid, named in place, added,
// removed and reordered, and the curves of the chosen one in the editor beside it. OK puts
// the tables back into the list in grid order and answers the chosen table's id; Cancel
// leaves the list as it was.

#include "imaging/lut.h"

#include <QDialog>

#include <map>
#include <set>

class CGridCtrl;
class CLUTEditCtrl;
class QPushButton;
struct GridNotify;

class CLUTsDlg : public QDialog {
    Q_OBJECT

public:
    enum {
        IDD = 176,
        IDC_GRID = 2503,
        IDC_EDITOR = 2504,
        IDC_NEW = 2505,
        IDC_REMOVE = 2506,
        IDC_UP = 2507,
        IDC_DOWN = 2509,
    };

    // newKind: the kind new tables get (set for the image export, clear for the imports).
    CLUTsDlg(CLUTList& list, bool newKind, const CObjectID& selectId, QWidget* parent = nullptr);
    ~CLUTsDlg() override;

    // After OK: the id of the entry of the current row; empty when there was none.
    CObjectID GetSelectedId() const { return m_selectedId; }

    CGridCtrl* grid() const { return m_grid; }
    CLUTEditCtrl* editor() const { return m_editor; }
    // The control by its id, or 1 OK and 2 Cancel.
    QWidget* control(int id) const;
    // The grid row whose table the editor shows; -1 when none.
    int GetCurrentRow() const { return m_currentRow; }

public slots:
    void accept() override;

private:
    void StoreEditedLUT();
    void UpdateButtons();
    void OnGridNotify(const GridNotify& notify);
    void OnNew();
    void OnRemove();
    void OnMove(int by);
    CLUTEntry* EntryOf(int row);
    ovuImage::LookupTablePtr TableToEdit(CLUTEntry& entry);

    CLUTList& m_list;
    bool m_newKind;
    CObjectID m_selectId;
    CObjectID m_selectedId;
    int m_currentRow = -1;
    // The rows' entries, each under the key its row carries as data; a row's entry goes
    // with the row.
    std::map<int, CLUTEntry> m_entries;
    int m_nextKey = 1;
    // The tables of the caller's list, which the editor gets only as duplicates.
    std::set<const ovuImage::ILookupTable*> m_listTables;

    CGridCtrl* m_grid = nullptr;
    CLUTEditCtrl* m_editor = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
