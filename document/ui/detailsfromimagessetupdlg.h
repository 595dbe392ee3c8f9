#pragma once

// "Create %1 for unmatched images": which of the image's number, tag and file name go into
// which detail field of each new object, and whether images are grouped by face (also with
// existing objects). OK replaces the kind's details-from-images settings; the command that
// opened the dialog then runs over them.

#include "document/details/detailsfields.h"

#include <QDialog>

class CTheDocument;
class QCheckBox;
class CMenuList;
class QLabel;
class QPushButton;

class CDetailsFromImagesSetupDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    enum : int {
        IdOk = 1,
        IdCancel = 2,
        IdUseNumber = 3340,
        IdNumberField = 3341,
        IdNumberLabel = 3342,
        IdUseTag = 3343,
        IdTagLabel = 3344,
        IdTagField = 3345,
        IdUseFilename = 3346,
        IdFilenameLabel = 3347,
        IdFilenameField = 3348,
        IdMatchFaces = 3349,
        IdMatchExisting = 3350,
    };

    // Kinds 1 folders, 4 families, any other subjects.
    CDetailsFromImagesSetupDlg(CTheDocument& document, int kind, QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    // A source: its check box, its label and the menu of its field.
    struct Source {
        QCheckBox* use;
        QLabel* label;
        CMenuList* field;
    };

    void UpdateStates();
    // The chosen field's name key; empty for "[undefined]".
    QString FieldKey(const Source& source) const;

    int m_kind;
    CDetailsFields m_fields;
    Source m_sources[3];
    QCheckBox* m_matchFaces;
    QCheckBox* m_matchExisting;
    QPushButton* m_ok;
};
