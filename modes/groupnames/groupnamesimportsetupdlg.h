#pragma once

// "Setup group names import": how the group-names import cuts a line into fields and which
// field holds what. OK stores the values into the import settings, Cancel leaves them.

#include <QDialog>
#include <QMap>

class CMenuList;
class CTheDocument;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CGroupNamesImportSetupDlg : public QDialog {
    Q_OBJECT

public:
    // Control numbers; each control carries its number as its object name.
    enum : int {
        IdFixed = 2001,
        IdDelimited = 2002,
        IdDelimiter = 2003,
        IdByTab = 2004,
        IdByCharacter = 2005,
        IdSkipFirstLine = 2006,
        IdInOneField = 3638,
        IdInTwoFields = 3639,
        IdHaveNamed = 4183,
        IdHaveRowNames = 4190,
        IdMatchField = 3150,
    };

    CGroupNamesImportSetupDlg(CTheDocument& document, QWidget* parent = nullptr);

    // The edit of a field position by its control number (3626 to 3637, 4184 to 4186,
    // 4191 to 4193).
    QLineEdit* PositionEdit(int id) const { return m_positions.value(id); }

public slots:
    void accept() override;

private:
    void ApplyEnabling();

    CTheDocument& m_document;
    QRadioButton* m_fixed;
    QRadioButton* m_delimited;
    QRadioButton* m_byTab;
    QRadioButton* m_byCharacter;
    QLineEdit* m_delimiter;
    QCheckBox* m_skipFirstLine;
    QRadioButton* m_inOneField;
    QRadioButton* m_inTwoFields;
    QCheckBox* m_haveNamed;
    QCheckBox* m_haveRowNames;
    QMap<int, QLineEdit*> m_positions;
    CMenuList* m_matchField;
};
