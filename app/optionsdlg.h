#pragma once

// "Options": the sheet over the application options. It works on a copy; nothing changes
// until OK, and Cancel discards everything except the default lists edited or imported on
// the "WKZ Default" page, which are saved at once. Controls carry their ids as object names.

#include "foundation/event.h"
#include "foundation/options.h"
#include "document/ui/propertysheet.h"
#include "foundation/optionsevents.h"
#include "sql/portalsettings.h"

#include <QDialog>

#include <vector>

class CTextListEditor;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

class COptionsDlg;

class COptionsPage : public QWidget {
public:
    explicit COptionsPage(COptionsDlg& sheet) : m_sheet(sheet) {}
    // Takes the page's values; false keeps the sheet open on the page.
    virtual bool Store() = 0;

protected:
    COptionsDlg& m_sheet;
};

class COptionsGeneralPpg : public COptionsPage {
public:
    enum : int { IdImperial = 1301, IdMetric = 1302, IdEditor = 1303, IdBrowse = 1305, IdHeight = 1306,
                 IdWidth = 1307, IdResize = 1312, IdResample = 1313 };
    explicit COptionsGeneralPpg(COptionsDlg& sheet);
    bool Store() override;

private:
    void ShowSizes(bool metric, float width, float height);
    // The shown text in the unit shown; false when it is no number.
    static bool ReadSize(const QLineEdit* edit, bool metric, float& inches);
    void OnUnitClicked();
    void OnBrowse();

    QRadioButton* m_imperial = nullptr;
    QRadioButton* m_metric = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_editor = nullptr;
    QRadioButton* m_resize = nullptr;
    QRadioButton* m_resample = nullptr;
    bool m_shownMetric = false;
};

class COptionsDefaultPpg : public COptionsPage {
public:
    enum : int { IdEditAspectRatios = 1308, IdImportAspectRatios = 1309, IdEditFields = 3060,
                 IdImportFields = 3061, IdEditPackages = 3411, IdImportPackages = 3412,
                 IdMatchTableLocked = 3817, IdPrimaryIsFirst = 3818 };
    explicit COptionsDefaultPpg(COptionsDlg& sheet);
    bool Store() override;
    // Reads the row's list from a job file chosen by the user into the default list.
    void Import(int row);

private:
    QCheckBox* m_matchTableLocked = nullptr;
    QCheckBox* m_primaryIsFirst = nullptr;
};

class COptionsPathsPpg : public COptionsPage {
    Q_OBJECT

public:
    enum : int { IdTabs = 3068, IdGrid = 3070, IdUp = 3071, IdDown = 3072, IdNew = 3073, IdRemove = 3074,
                 IdBrowse = 3173 };
    explicit COptionsPathsPpg(COptionsDlg& sheet);
    bool Store() override;
    QTabWidget* Tabs() const { return m_tabs; }
    // The editors of "Image Files", "Graphic Files" and "Template Files".
    CTextListEditor* Editor(int tab) const { return m_editors[std::size_t(tab)]; }

private:
    QTabWidget* m_tabs = nullptr;
    std::vector<CTextListEditor*> m_editors;
};

class COptionsGroupRowsPpg : public COptionsPage {
public:
    enum : int { IdGrid = 3377, IdUp = 3378, IdDown = 3379, IdNew = 3380, IdRemove = 3381 };
    explicit COptionsGroupRowsPpg(COptionsDlg& sheet);
    bool Store() override;
    CTextListEditor* Editor() const { return m_editor; }

private:
    CTextListEditor* m_editor = nullptr;
};

class COptionsImageCorrectPpg : public COptionsPage {
public:
    enum : int { IdDirectionKeys = 3661, IdUseKbd = 3662, IdDivide = 3663, IdMultiply = 3664, IdKey0 = 3665,
                 IdMinus = 3675, IdPlus = 3676, IdDot = 3677, IdSpins = 3686, IdUseDevice = 3708,
                 IdUseFaceDetect = 3729 };
    explicit COptionsImageCorrectPpg(COptionsDlg& sheet);
    bool Store() override;

private:
    void UpdateLists();

    QCheckBox* m_directionKeys = nullptr;
    QCheckBox* m_spins = nullptr;
    QCheckBox* m_useKbd = nullptr;
    QCheckBox* m_useDevice = nullptr;
    QCheckBox* m_useFaceDetect = nullptr;
    std::vector<QComboBox*> m_keys; // by keypad key
};

class COptionsDocumentTypesPpg : public COptionsPage {
public:
    enum : int { IdMainlySql = 4060, IdMainlyFiles = 4061, IdOnlySql = 4063, IdOnlyFiles = 4064,
                 IdSentToSql = 4105 };
    explicit COptionsDocumentTypesPpg(COptionsDlg& sheet);
    bool Store() override;

private:
    std::vector<QRadioButton*> m_types;
    QCheckBox* m_sentToSql = nullptr;
};

class COptionsPortalPpg : public COptionsPage {
public:
    enum : int { IdServer = 4016, IdUser = 4017, IdPassword = 4018 };
    explicit COptionsPortalPpg(COptionsDlg& sheet);
    bool Store() override;

private:
    QLineEdit* m_server = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

class COptionsDlg : public CPropertySheet {
    Q_OBJECT

public:
    // Selector 0 shows every page; 1 to 5, 7 and 8 one page alone. `events` hears of the
    // options that OK or Apply put into effect.
    COptionsDlg(COptions& options, int selector, QWidget* parent = nullptr, EventSource* events = nullptr);

    // The sheet's copy of the options, which OK and Apply copy back.
    COptions& Copy() { return m_copy; }
    sql::PortalSettings& PortalCopy() { return m_portal; }
    COptions& Options() { return m_options; }
    QWidget* Control(int id) const;

    // Takes every page's values into the options; false keeps the sheet open on the page that
    // refused them.
    void accept() override;
    // Puts the options taken into effect: the template libraries reloaded when their folders
    // changed, a restart asked for where a change needs one (once a change), OptionsChange
    // fired. OK leaves it to its caller; Apply does it at once.
    void PutIntoEffect();

protected:
    bool OnApply() override;

private:
    bool TakeValues();

    COptions& m_options;
    COptions m_copy;
    sql::PortalSettings m_portal;
    std::vector<COptionsPage*> m_pages;
    EventSource* m_events;
    // What the options in effect were when last taken, to tell what changed.
    QStringList m_templates;
    bool m_spins;
    int m_jobTypes;
};

// Runs the sheet over the options, whose OK and Apply put them into effect and fire
// OptionsChange through `events`. False after Cancel (what Apply took stays).
bool RunOptionsDlg(QWidget* parent, int selector, EventSource* events);
