#pragma once

// The export wizard's two school-field pages: for each of three school columns a box and a
// list of the subject fields (and the folder's name and fields), and the school name.

#include "export/exportwizard.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QListWidget;

class CExportSchoolFieldsPpg : public CExportWizard::PAGE {
    Q_OBJECT

public:
    // The first page holds home room, period and teacher; the second track, department and
    // title.
    CExportSchoolFieldsPpg(CExportWizard& wizard, bool second);

    bool isComplete() const override;
    void OnSetActive() override;
    void OnKillActive() override;

    QCheckBox* Box(int column) const { return m_boxes[size_t(column)]; }
    QListWidget* List(int column) const { return m_lists[size_t(column)]; }
    QLineEdit* SchoolName() const { return m_schoolName; }

private:
    void UpdateStates();

    int m_first; // the school field of the first column
    std::array<QCheckBox*, 3> m_boxes{};
    std::array<QListWidget*, 3> m_lists{};
    QLineEdit* m_schoolName;
};

// The second page has its own class name for the wizard's page table.
class CExportSchoolFields2Ppg : public CExportSchoolFieldsPpg {
    Q_OBJECT

public:
    explicit CExportSchoolFields2Ppg(CExportWizard& wizard) : CExportSchoolFieldsPpg(wizard, true) {}
};
