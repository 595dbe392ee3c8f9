#pragma once

// An ordered list of texts edited in a grid, one row a text, with buttons to move the focus
// row up and down, append a row, remove the focus row and, where the list holds folders,
// browse for the focus row's folder. The search folders of the options, the group rows, a
// workspace's template folders and a job database's folders are edited with it. Controls
// carry their ids as object names.

#include <QStringList>
#include <QWidget>

class CGridCtrl;
struct GridNotify;

class CTextListEditor : public QWidget {
    Q_OBJECT

public:
    struct Ids {
        int grid = 0;
        int up = 0;
        int down = 0;
        int add = 0;
        int remove = 0;
        int browse = 0; // 0: no "..." button
    };

    CTextListEditor(const Ids& ids, QWidget* parent = nullptr);

    void SetTexts(const QStringList& texts);
    // The rows' texts in row order, empty rows included.
    QStringList Texts() const;

    CGridCtrl* Grid() const { return m_grid; }
    // A control by its id; null for one the editor does not have.
    QWidget* Control(int id) const;

    void OnNew();
    void OnRemove();
    void OnMove(int by);
    void OnBrowse();

signals:
    // A row was added, removed, moved or edited.
    void Changed();

private:
    void UpdateButtons();
    void OnGridNotify(const GridNotify& notify);
    int FocusRow() const;

    Ids m_ids;
    CGridCtrl* m_grid = nullptr;
};
