#pragma once

// The dialog in which the office decides, for every item of the job's online orders that
// carries supplied data, which subject, family or folder of the job it is for. The left
// group lists the items ("Order entities") with their state; the right group ("Find")
// searches the job's entities with criteria filled from the current row. A proposal is
// computed per row when exactly one entity matches the supplied data; every decision is
// stored at once, so closing the dialog in any way loses nothing.
//
// The proposals and the finder's results arrive one per posted event, so a long table is
// worked while the user already acts in it.

#include "document/store/orderobject.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include <map>
#include <memory>
#include <vector>

class CTheDocument;
class COrderItemIdentifiyObject;
class COrderItemIdentifyIterator;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedLayout;
class QTableWidget;

// The find panel's criterion boxes: ticked by typing into their edit.
class OrdersItemsIdentifyDlgFindCheckbox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

public slots:
    void setCheckedTrue() { setChecked(true); }
    void setCheckedFalse() { setChecked(false); }
};

class OrdersItemsIdentifyDlgFindLineEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
};

class OrdersItemsIdentifyDlg : public QDialog {
    Q_OBJECT

public:
    // Row states of the "Identified" column; -1 when nothing is stored for the item.
    enum State { StateNone = -1, StateUnidentified = 0, StateIdentified = 1, StateDeferred = 2, StateVoided = 3 };
    // Columns of the items table.
    enum Column { ColOrder = 0, ColContact = 1, ColSupplied = 2, ColIdentified = 3 };
    // Pages of the finder.
    enum FindPage { PageSubject = 0, PageFamily = 1, PageFolder = 2 };

    OrdersItemsIdentifyDlg(CTheDocument& document, QWidget* parent);
    ~OrdersItemsIdentifyDlg() override;

    // Runs the dialog with its parent window disabled meanwhile.
    int RunModal();
    int exec() override;

    // Loads the rows of the job's orders and starts the proposals.
    void FillItems();

    // What a row shows.
    int RowState(int row) const;
    bool RowSuggested(int row) const;
    COrderObject RowReference(int row) const;
    const COrderItemIdentifiyObject& RowSupplied(int row) const;
    CStringW RowItemKey(int row) const;
    QString RowIcon(int row) const; // the name of the state icon, empty for none

    int FocusedRow() const;
    std::vector<int> SelectedRows() const;

    // Proposals.
    void SuggestRow(int row);
    COrderObject SuggestSubject(const COrderItemIdentifiyObject& supplied);
    COrderObject SuggestFamily(const COrderItemIdentifiyObject& supplied);
    COrderObject SuggestFolder(const COrderItemIdentifiyObject& supplied);
    static COrderObject UniqueMatch(COrderItemIdentifyIterator* iterator);

    // The finder.
    void FillFindFields(const COrderItemIdentifiyObject& supplied);
    void StartFind();
    QString CriterionText(int number) const;
    int CurrentFindPage() const { return m_findPage; }

    // Creating from supplied data.
    COrderObject CreateEntity(int row);
    CObjectID FindFolderByName(const CStringW& text);

    void UpdateActions();
    void GotoNext(bool unidentifiedOnly);
    void GotoPrevious(bool unidentifiedOnly);

    QTableWidget& ItemsTable() const;
    QTableWidget& FoundTable() const;
    QCheckBox& StateBox(int state) const; // StateUnidentified ... StateIdentified
    QCheckBox& KindBox(int type) const;   // 2 subject, 4 family, 1 folder
    QCheckBox& CriterionBox(int number) const;
    QLineEdit& CriterionEdit(int number) const;
    QLineEdit& SearchEdit() const;
    QPushButton& Button(const QString& text) const;

public slots:
    void searchItems(const QString& text);
    void searchItemsClear();
    void refilterItem(int row);
    void refilterItems();
    void subjectItemsOnly();
    void familyItemsOnly();
    void folderItemsOnly();
    void gotoNextItem();
    void gotoPreviousItem();
    void gotoNextUnidentifiedItem();
    void gotoPreviousUnidentifiedItem();
    void nextFound();
    void previousFound();
    void itemSelected(int row, int column, int previousRow, int previousColumn);
    void foundSelected(int row);
    void findChanged();
    void confirmAll();
    void confirm();
    void defer();
    void voided();
    void unidentify();
    void accept() override;
    void create();
    void identify();
    void resetState();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FoundTableWidget;
    struct Criterion {
        QString kind;
        QCheckBox* box;
        QLineEdit* edit;
    };

    QWidget* BuildItemsPanel();
    QWidget* BuildFindPanel();
    void LoadSettings();
    void SaveSettings();
    // Centred over the owner window, within the owner's screen.
    void PlaceOverOwner();
    void PostRefresh();
    void SuggestStep();
    void FindStep();
    void KindOnly(QCheckBox* own);
    void StepFound(bool forward);
    void FinishAction();
    // Gives the selected rows the state and its icon, with no entity.
    void MarkSelected(int state, const QString& icon);
    void Store(int row, int status, const COrderObject& reference);
    bool IsVisibleRow(int row) const;
    COrderObject FirstUnique(const std::vector<std::unique_ptr<COrderItemIdentifiyObject>>& patterns);

    CTheDocument& m_document;
    QSplitter* m_mainSplitter = nullptr;
    QCheckBox* m_stateBoxes[4] = {};
    QCheckBox* m_subjectsOnly = nullptr;
    QCheckBox* m_familiesOnly = nullptr;
    QCheckBox* m_foldersOnly = nullptr;
    QTableWidget* m_items = nullptr;
    QLabel* m_contactLabels[2] = {};
    QLineEdit* m_search = nullptr;
    std::map<QString, QPushButton*> m_buttons;
    int m_suggestCursor = 0;
    bool m_searching = false;

    QStackedLayout* m_findPages = nullptr;
    std::map<int, Criterion> m_criteria;
    std::map<QString, QSplitter*> m_pageSplitters;
    int m_findPage = PageSubject;
    FoundTableWidget* m_found = nullptr;
    std::unique_ptr<COrderItemIdentifyIterator> m_iterator;
};
