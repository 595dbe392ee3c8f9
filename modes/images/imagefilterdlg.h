#pragma once

// The strip of filter controls above the images: which images the view shows. The panel
// filters nothing itself: it writes the settings into the options and announces each
// change with ImageFilterEvent; the view reads them (imagefilter.h). The folder and family
// restrictions live in the panel only, and never both at once.

#include "document/ui/filterbar.h"
#include "foundation/objectid.h"
#include "modes/images/imagefilter.h"

#include <map>
#include <vector>

class CMenuList;
class QCheckBox;
class QLabel;
class QRadioButton;

class CImageFilterDlg : public CFilterBar {
    Q_OBJECT

public:
    explicit CImageFilterDlg(CTheDocument& document, QWidget* parent = nullptr);

    // The options' settings with the panel's restrictions.
    ImageFilterSettings GetFilter() const;
    const CObjectID& GetFolderRestriction() const { return m_folder; }
    const CObjectID& GetFamilyRestriction() const { return m_family; }

    long OnEvent(EventSource* source, Event& event) override;

    // The controls, by their role, for the frame's tests and screenshots.
    QRadioButton* ModeRadio(int mode) const;
    QCheckBox* NotCheck() const { return m_not; }
    QCheckBox* PrimaryCheck() const { return m_primary; }
    QCheckBox* PosesCheck() const { return m_poses; }
    QCheckBox* DefaultCheck() const { return m_orDefault; }
    QCheckBox* MatchedCheck(int bit) const;
    CMenuList* PoseList() const { return m_poseList; }
    CMenuList* FolderList() const { return m_folderList; }
    CMenuList* FamilyList() const { return m_familyList; }

    // Folder and family choices as the lists pick them (index 0: no restriction).
    void PickFolder(int index);
    void PickFamily(int index);
    void PickPose(const QString& pose);

protected:
    // The frame shows (true) or hides the mode; refills asked for meanwhile wait for it.
    void OnActiveChange(bool active) override;

private:
    void ShowSettings();
    void FireFilter();
    QString FolderLabel(const CObjectID& folder, std::map<CObjectID, QString>& labels);
    // A fill asked for while the mode is hidden waits, marked pending, until the panel shows
    // again: true when it is put off.
    bool PutOffWhileHidden(bool& pending);
    void FillFolders();
    void FillFamilies();
    void FillPoses();
    void OnMatchedChecks();

    std::map<int, QRadioButton*> m_radios;
    QCheckBox* m_not = nullptr;
    QCheckBox* m_primary = nullptr;
    QCheckBox* m_poses = nullptr;
    QCheckBox* m_orDefault = nullptr;
    QCheckBox* m_subjects = nullptr;
    QCheckBox* m_folders = nullptr;
    QCheckBox* m_families = nullptr;
    QLabel* m_open = nullptr;
    QLabel* m_close = nullptr;
    CMenuList* m_poseList = nullptr;
    CMenuList* m_folderList = nullptr;
    CMenuList* m_familyList = nullptr;
    std::vector<CObjectID> m_folderIds;
    std::vector<CObjectID> m_familyIds;
    CObjectID m_folder;
    CObjectID m_family;
    bool m_posesPending = false;
    bool m_foldersPending = false;
    bool m_familiesPending = false;
    // A list filled at each change, or once at the end of a batch of changes.
    struct BatchedFill {
        // Whether to fill the list now, given whether the event begins a batch, ends one or
        // changes what the list shows.
        bool FillNow(bool begin, bool end, bool change);
        bool batch = false;
        bool changed = false;
    };
    BatchedFill m_matchFill;
    BatchedFill m_folderFill;
    BatchedFill m_familyFill;
    bool m_showing = false;
};
