#pragma once

// The export wizard: eight pages that fill one export object and the "Export" settings,
// skipping the pages the chosen export type does not ask for. The export type page, the
// lab, name and ID, grouping and paths pages are here; the subjects page and the two
// school-field pages have headers of their own.

#include "foundation/objectid.h"

#include <QWizard>
#include <QWizardPage>

#include <functional>
#include <vector>

class CExport;
class CExportType;
class CTheDocument;
struct CExportCategory;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CExportWizard : public QWizard {
    Q_OBJECT

public:
    enum PageIndex : int {
        PageWhat,
        PageLabInfo,
        PageNameId,
        PageGrouping,
        PageItemsSet,
        PageSchoolFields,
        PageSchoolFields2,
        PagePaths,
        PageCount
    };

    class PAGE;

    CExportWizard(CTheDocument& document, CExport& exportObject, QWidget* parent = nullptr);
    ~CExportWizard() override;

    CTheDocument& Document() const { return m_document; }
    CExport& Export() const { return m_export; }

    // True for every page here; the command's wizard asks the chosen type.
    virtual bool IsPageShown(int index) const;
    // The first shown page after (before) the index; -1 when there is none.
    int NextShownPage(int index) const;
    int PreviousShownPage(int index) const;

    // The pages report leaving and becoming active, as the wizard moves in either direction.
    void OnCurrentChanged(int id);

private:
    CTheDocument& m_document;
    CExport& m_export;
    int m_current = -1;
};

class CExportWizard::PAGE : public QWizardPage {
    Q_OBJECT

public:
    PAGE(CExportWizard& wizard, int dialog);

    int Dialog() const { return m_dialog; }
    int nextId() const override;

    // Called when the page becomes the current one, and when it is left in either direction.
    virtual void OnSetActive() {}
    virtual void OnKillActive() {}

protected:
    CExportWizard& Wizard() const { return m_wizard; }
    int Index() const;

private:
    CExportWizard& m_wizard;
    int m_dialog;
};

// The type lookup of the settings "TypeCategory" and "TypeIndex"; none when either is out of
// the lists.
const CExportType* FindExportType(const std::vector<CExportCategory>& categories, int category, int index);

// The command's wizard: its eight pages, and the shown test asks the type the settings
// choose at the moment.
class CExportCommandWizard : public CExportWizard {
    Q_OBJECT

public:
    CExportCommandWizard(CTheDocument& document, CExport& exportObject,
                         const std::vector<CExportCategory>& categories, QWidget* parent = nullptr);

    bool IsPageShown(int index) const override;
    const CExportType* ChosenType() const;

private:
    const std::vector<CExportCategory>& m_categories;
};

class CExportWhatPpg : public CExportWizard::PAGE {
    Q_OBJECT

public:
    CExportWhatPpg(CExportWizard& wizard, const std::vector<CExportCategory>& categories);

    bool isComplete() const override;
    bool validatePage() override;
    void OnSetActive() override;

    QComboBox* CategoryBox() const { return m_category; }
    QListWidget* TypeList() const { return m_types; }
    QComboBox* ImagesBox() const { return m_images; }
    QComboBox* ViewBox() const { return m_view; }
    QCheckBox* GreyscaleBox() const { return m_greyscale; }
    QCheckBox* LargerBox() const { return m_larger; }
    QCheckBox* DosNamesBox() const { return m_dosNames; }
    QCheckBox* TransparencyBox() const { return m_transparency; }
    QCheckBox* DraftsBox() const { return m_drafts; }
    QCheckBox* Utf8Box() const { return m_utf8; }
    QLabel* SourceLabel() const { return m_source; }

private:
    const CExportType* SelectedType() const;
    void FillTypes();
    void UpdateControls();
    void ShowColour();

    const std::vector<CExportCategory>& m_categories;
    QComboBox* m_category;
    QListWidget* m_types;
    QComboBox* m_images;
    QComboBox* m_view;
    QCheckBox* m_greyscale;
    QCheckBox* m_larger;
    QCheckBox* m_dosNames;
    QCheckBox* m_transparency;
    QPushButton* m_colour;
    QCheckBox* m_drafts;
    QCheckBox* m_utf8;
    QLabel* m_source;
    bool m_greyscaleChoice = false; // the user's choice while the box shows the type's
    unsigned m_colourRef = 0;
};

class CExportLabInfoPpg : public CExportWizard::PAGE {
    Q_OBJECT

public:
    explicit CExportLabInfoPpg(CExportWizard& wizard);
    void OnKillActive() override;

    QLineEdit* Edit(int index) const { return m_edits[size_t(index)]; }

private:
    std::vector<QLineEdit*> m_edits;
};

class CExportNameIDPpg : public CExportWizard::PAGE {
    Q_OBJECT

public:
    // needsId: the chosen type's answer whether subjects must have an ID; without it the
    // user ticks "Subjects have an ID".
    CExportNameIDPpg(CExportWizard& wizard, std::function<bool()> needsId);

    bool isComplete() const override;
    bool validatePage() override;
    void OnSetActive() override;

    QRadioButton* TwoFields() const { return m_two; }
    QRadioButton* OneField() const { return m_one; }
    QLabel* NameLabel() const { return m_nameLabel; }
    QListWidget* NameList() const { return m_names; }
    QListWidget* FirstList() const { return m_firsts; }
    QListWidget* IdList() const { return m_ids; }
    QCheckBox* HasIdBox() const { return m_hasId; }

private:
    void UpdateStates();

    std::function<bool()> m_needsId;
    QRadioButton* m_two;
    QRadioButton* m_one;
    QLabel* m_nameLabel;
    QListWidget* m_names;
    QLabel* m_firstLabel;
    QListWidget* m_firsts;
    QCheckBox* m_hasId;
    QLabel* m_idLabel;
    QListWidget* m_ids;
};

class CExportGroupingPpg : public CExportWizard::PAGE {
    Q_OBJECT

public:
    explicit CExportGroupingPpg(CExportWizard& wizard);

    bool isComplete() const override;
    void OnKillActive() override;

    QRadioButton* ByFolder() const { return m_byFolder; }
    QRadioButton* ByField() const { return m_byField; }
    QListWidget* FieldList() const { return m_fields; }

private:
    QRadioButton* m_byFolder;
    QRadioButton* m_byField;
    QListWidget* m_fields;
};

class CExportPathsPpg : public CExportWizard::PAGE {
    Q_OBJECT

public:
    explicit CExportPathsPpg(CExportWizard& wizard);

    bool validatePage() override;

    QLineEdit* PathEdit() const { return m_path; }
    QLineEdit* FolderEdit() const { return m_folder; }

private:
    QLineEdit* m_path;
    QLineEdit* m_folder;
};

// A read-only list of the job's subject fields: names shown, field ids as row data.
void FillSubjectFieldList(CTheDocument& document, QListWidget& list);
// The id of the selected row; empty without a selection.
CObjectID SelectedFieldId(const QListWidget& list);
