#pragma once

// The "Color Management" sheet: "Basics" edits whether colour management is on and the
// rendering intent; "Bitmaps" shows and changes the source colour space of the open job's
// individual images (none, a built-in space, an installed RGB profile, or a profile file
// the job then stores) and can make a choice the default of new jobs.

#include "document/ui/propertysheet.h"
#include "imaging/icm/profiledescription.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class CTheDocument;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

// One entry of the Bitmaps list.
struct CColorSpaceChoice {
    enum : int { KindProfile = -2, KindNone = -1, KindOther = 0 };
    // -2 a profile file, -1 none, 1 to 9 a built-in space, 0 a separator or "Load...".
    int kind = KindOther;
    // Relative to the colour directory when the file lies in it; empty for the job's own.
    QString path;
    ProfileDescription texts;

    bool IsSeparator() const { return kind == KindOther && texts.description.isEmpty() && path.isEmpty(); }
};

class CColorManagementBasicsPpg : public QWidget {
    Q_OBJECT

public:
    enum { IDD = 656, IDC_ENABLE = 3300, IDC_FAITHFUL = 3301, IDC_PROOF = 3302, IDC_INTENT = 3303 };

    explicit CColorManagementBasicsPpg(QWidget* parent = nullptr);

    void SetValues(bool enabled, bool softProofing, int intent);
    bool IsEnabledChecked() const;
    bool IsProofingChecked() const;
    int Intent() const;
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified);

signals:
    void modified();

private:
    void UpdateEnabling();

    QCheckBox* m_enable;
    QRadioButton* m_faithful;
    QRadioButton* m_proof;
    QComboBox* m_intent;
    bool m_modified = false;
};

class CColorManagementBitmapsPpg : public QWidget {
    Q_OBJECT

public:
    enum {
        IDD = 658,
        IDC_STATUS = 3306,
        IDC_ICON = 3307,
        IDC_LIST = 3308,
        IDC_DESCRIPTION = 3309,
        IDC_PATH = 3310,
        IDC_SET_DEFAULT = 3312,
    };
    // AddProfile's failures.
    enum : int { ErrMemory = -3, ErrTooLong = -4, ErrUnreadable = -5, ErrNotAProfile = -6, ErrNotRgbSource = -7 };

    explicit CColorManagementBitmapsPpg(QWidget* parent = nullptr);

    // The job's current choice for its individual images; a failure marks a read error.
    void ReadDocumentSpace(CTheDocument& document);
    // Fills the list and selects the current choice.
    void BuildList();

    // The profile file at the end of the list or at `index`; its position, or one of the
    // failures above. classFilter off accepts every device class.
    int AddProfile(int index, const QString& path, bool classFilter, bool filters);
    // Selects the first choice of the kind (and path); a profile file not in the list is
    // added. -1 for a profile without path, -6 for another kind not in the list.
    int SelectChoice(int kind, const QString& path, bool classFilter, bool filters);

    const std::vector<CColorSpaceChoice>& Choices() const { return m_choices; }
    const CColorSpaceChoice& Current() const { return m_current; }
    bool HasReadError() const { return m_readError; }
    int Selection() const { return m_selection; }
    QListWidget* List() const { return m_list; }

    // OnApply's findings.
    int SelectedKind() const { return m_selectedKind; }
    const QString& SelectedPath() const { return m_selectedPath; }
    bool IsChanged() const { return m_changed; }
    void TakeSelection();

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

signals:
    void modified();

private:
    int InsertChoice(int position, CColorSpaceChoice choice);
    void OnSelectionChanged(int row);
    void Select(int row);
    void OnLoad(int previous);
    void OnSetDefault();
    void UpdateTexts();
    void UpdateStatus();
    const CColorSpaceChoice* Selected() const;

    QListWidget* m_list;
    QLabel* m_description;
    QLabel* m_path;
    QLabel* m_icon;
    QLabel* m_status;
    QPushButton* m_setDefault;
    std::vector<CColorSpaceChoice> m_choices;
    int m_selection = -1;
    CColorSpaceChoice m_current;
    bool m_readError = false;
    int m_selectedKind = 0;
    QString m_selectedPath;
    bool m_changed = false;
    bool m_modified = false;
};

class CColorManagementDlg : public CPropertySheet {
    Q_OBJECT

public:
    CColorManagementDlg(CTheDocument& document, QWidget* parent = nullptr);

    // Gives the pages their values, then runs the sheet.
    int DoModal();
    // Called by each page's apply with its index (0 Basics, 1 Bitmaps); 1 when a later page
    // still has changes (it applies everything), else the success of the write to the job.
    int Apply(int page);

    CColorManagementBasicsPpg* Basics() const { return m_basics; }
    CColorManagementBitmapsPpg* Bitmaps() const { return m_bitmaps; }
    QAbstractButton* ApplyButton() const;

public slots:
    void accept() override;

private:
    // Every page's apply, in order; false when a write to the job failed.
    bool ApplyPages();
    bool WriteJobSpace(int kind, const QString& path);

    CTheDocument& m_document;
    CColorManagementBasicsPpg* m_basics;
    CColorManagementBitmapsPpg* m_bitmaps;
};

// The command "Color management ...": true when the sheet ended with OK.
bool OnColorManagement(QWidget* parent, CTheDocument& document);

// The open-file dialog for a profile: the path in and out; false when cancelled. Tests
// install their own chooser.
bool BrowseColorProfile(QString& path, QWidget* parent);
void SetColorProfileBrowser(std::function<bool(QString& path, QWidget* parent)> browser);
