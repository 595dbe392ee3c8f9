#pragma once

// The filter bar across the top of the Orders view: which orders the pages list (all, paper
// orders, one pre-order set, online orders, orders from ZurodOzu), how they are sorted and
// whether completed retouching requests show. The state lives with the application options
// (and the chosen set with the orders filter); the bar changes it and announces each change
// through the document's event source.

#include "document/ui/filterbar.h"
#include "foundation/objectid.h"

#include <vector>

class CMenuList;
class QAbstractButton;
class QCheckBox;
class QRadioButton;

class COrdersFilterDlg : public CFilterBar {
    Q_OBJECT

public:
    enum : int {
        IdLine = 4082,
        IdAll = 4083,
        IdPaper = 4084,
        IdFromSet = 4085,
        IdSetList = 4086,
        IdOnline = 4087,
        IdZurodOzu = 4088,
        IdSortDate = 4164,
        IdSortKey = 4165,
        IdSortCustomer = 4166,
        IdDescending = 4167,
        IdShowCompleted = 4315,
    };

    COrdersFilterDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~COrdersFilterDlg() override;

    // The height of the bar's template, 17 dialog units.
    static int TemplateHeight();
    // The template's height, or what the controls need at this width: a group of controls
    // that does not fit goes to a row of its own.
    int BarHeight(int width) const;

    // Checks the filter button of the option OrdersFilter.
    void UpdateFilterButtons();
    // Enables every control with the state, and the set choices only where the job has sets.
    void ApplyEnabled(bool enabled);
    void EnableShowCompleted(bool enabled);

    QAbstractButton* Button(int id) const;
    CMenuList& SetList() const { return *m_setList; }
    bool IsSetListOutOfDate() const { return m_setsOutOfDate; }

    long OnEvent(EventSource* source, Event& event) override;

protected:
    void OnActiveChange(bool active) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int ControlWidth(QWidget* widget);
    // Places the groups in rows across the width (when applying) and returns the height.
    int LayOutControls(int width, bool apply);
    void OnFilterClicked(int kind);
    void OnSetPicked();
    void OnSortClicked();
    void OnShowCompletedClicked();
    void RebuildOrderSets();
    void ApplyOrderSet();
    bool SupportsOrderSets();

    QRadioButton* m_filter[5] = {};
    CMenuList* m_setList;
    QRadioButton* m_sort[3] = {};
    QCheckBox* m_descending;
    QCheckBox* m_showCompleted;
    bool m_enabled = true;
    bool m_setsOutOfDate = true; // filled when the bar first becomes active
    std::vector<CObjectID> m_setIds;
    std::vector<std::vector<QWidget*>> m_groups;
};
