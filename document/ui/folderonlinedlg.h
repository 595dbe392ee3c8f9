#pragma once

// "Folder exclude/present online": what a folder is left out of online (everything, or the
// subject, family and folder lists and the image browsing one by one, and whether its
// subfolders follow), and for what its present switch is shown. The caller stores both
// values after OK.

#include "platform/wintypes.h"

#include <QDialog>

class QCheckBox;

class CFolderOnlineDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    enum : int {
        IdOk = 1,
        IdCancel = 2,
        IdEverything = 4317,
        IdSubjectList = 4318,
        IdFamilyList = 4319,
        IdFolderList = 4320,
        IdImages = 4321,
        IdSubfolders = 4322,
        IdPresentSelf = 4327,
        IdPresentContents = 4328,
    };

    CFolderOnlineDlg(DWORD excludeOnline, DWORD presentOnline, QWidget* parent = nullptr);

    // The edited values after OK; the given ones otherwise.
    DWORD ExcludeOnline() const { return m_exclude; }
    DWORD PresentOnline() const { return m_present; }

public slots:
    void accept() override;

private:
    void UpdateStates();

    DWORD m_exclude;
    DWORD m_present;
    QCheckBox* m_everything;
    QCheckBox* m_parts[4];
    QCheckBox* m_subfolders;
    QCheckBox* m_self;
    QCheckBox* m_contents;
};
