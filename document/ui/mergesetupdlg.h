#pragma once

// "Merge setup": the three choices of a merge and the set that incoming orders without a set
// go to.

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QRadioButton;
struct FileMergeSettings;

class CFileMergeSetupDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids of the dialog; each control carries its id as its object name.
    static constexpr int IdDifferentFirst = 3129;    // 4 buttons
    static constexpr int IdPrimaryImageFirst = 3395; // 3 buttons
    static constexpr int IdOrderFirst = 3398;        // 3 buttons
    static constexpr int IdNamedSet = 3410;
    static constexpr int IdSetName = 3411;
    static constexpr int IdDefaultSet = 3412;

    // OK writes the choices into the settings given (not into the profile).
    CFileMergeSetupDlg(FileMergeSettings& settings, QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    void UpdateSetName();

    FileMergeSettings& m_settings;
    QButtonGroup* m_different;
    QButtonGroup* m_primaryImage;
    QButtonGroup* m_order;
    QRadioButton* m_defaultSet;
    QRadioButton* m_namedSet;
    QLineEdit* m_setName;
};

// Runs the dialog on the program's merge settings; true after OK.
bool RunFileMergeSetup(QWidget* parent);
