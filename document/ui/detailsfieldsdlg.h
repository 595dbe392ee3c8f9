#pragma once

// "Detail Fields": the detail fields of a job (or of the defaults of new jobs) and their
// tags, one page per kind of object. The sheet edits copies: its caller fills it with a
// setup, shows it and after OK reads the setup back; the image fields and image tags have
// no page and come back as they went in.

#include "document/details/details.h"

#include <QDialog>
#include <QVector>

class CGridCtrl;
class QPushButton;
class QTabWidget;
struct GridNotify;

class CDetailsFieldsDlg;

// One page: the fields of a kind in a grid of name, type and special kind, with the kind's
// tags behind "As tags ...". The page builds its list from the rows when it is left, on OK
// and before the tags dialog opens; duplicate names or special kinds keep the user on it.
class CDetailsFieldsPpg : public QWidget {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    static constexpr int IdGrid = 3001;
    static constexpr int IdAdd = 3002;
    static constexpr int IdRemove = 3003;
    static constexpr int IdUp = 3004;
    static constexpr int IdDown = 3005;
    static constexpr int IdAsTags = 3032;

    // `tags` null: the kind has no tags (the button is hidden). `kinds`: the special kinds
    // offered, in their order; none gives the Special column no width.
    CDetailsFieldsPpg(CDetailsFieldsDlg* sheet, const QString& caption, const QVector<LONG>& kinds,
                      CDetailsFields* fields, CDetailsTagSet* tags);

    QString Caption() const { return m_caption; }
    CGridCtrl* Grid() const { return m_grid; }
    bool IsInitialised() const { return m_initialised; }

    void OnInitDialog();
    // False when the rows do not make a list: the page must stay.
    bool OnKillActive();
    bool OnOK();
    // The list the rows make, into `fields` (emptied first); false, with the user told and
    // the focus on the offending cell, for a repeated name or special kind.
    bool BuildFields(CDetailsFields& fields);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();
    void OnGridNotify(const GridNotify& notify);
    void OnAdd();
    void OnRemove();
    void OnMove(int by);
    void OnAsTags();
    void SetUpGrid();
    int AddRow(const CDetailsField* field);

    CDetailsFieldsDlg* m_sheet;
    QString m_caption;
    QVector<LONG> m_kinds;
    CDetailsFields* m_fields;
    CDetailsTagSet* m_tags;
    CDetailsTagSet m_tagCopy;
    bool m_initialised = false;

    CGridCtrl* m_grid;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_asTags;
};

class CDetailsFieldsDlg : public QDialog {
    Q_OBJECT

public:
    explicit CDetailsFieldsDlg(QWidget* parent = nullptr);

    // The lists and tag sets the sheet edits; the pages work on them.
    void SetSetup(const CDetailsSetup& setup) { m_setup = setup; }
    const CDetailsSetup& GetSetup() const { return m_setup; }

    // The pages in order: subjects, families, folders, the job's own.
    CDetailsFieldsPpg* Page(int index) const { return m_pages.value(index); }
    QTabWidget* Tabs() const { return m_tabs; }

public slots:
    void accept() override;

private:
    void OnPageChanged(int index);

    CDetailsSetup m_setup;
    QTabWidget* m_tabs;
    QVector<CDetailsFieldsPpg*> m_pages;
    int m_current = 0;
};
