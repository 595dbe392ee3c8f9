#pragma once

// The file dialogs shared by the file, details, group-names and graphics commands: a save
// dialog for text exports and an open dialog for text imports, each with a "&Setup" button
// whose work the using command supplies by overriding OnSetup, and an open dialog for
// graphic files with the two reference options of the graphics settings below the standard
// controls. The controls added carry their ids as object names.

#include <QFileDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// A file dialog of the program's own (never the platform's), with room below its standard
// controls for the controls a kind adds.
class CFileDialogBase : public QFileDialog {
    Q_OBJECT

public:
    CFileDialogBase(const QString& title, const QString& folder, QWidget* parent, const QStringList& filters);

protected:
    // Puts the widget below the standard controls, across the dialog.
    void AddBelow(QWidget* widget);
};

// The "&Setup" row of the text dialogs: the button and its hint.
class CFileSetupDialogBase : public CFileDialogBase {
    Q_OBJECT

public:
    CFileSetupDialogBase(const QString& title, const QString& folder, QWidget* parent, const QStringList& filters,
                         int setupId, const QString& hint);
    QPushButton* SetupButton() const { return m_setup; }

protected:
    // Opens the using command's parameter dialog while the file dialog stays open.
    virtual void OnSetup() = 0;

private:
    QPushButton* m_setup = nullptr;
};

// Save dialog of a text export: "Text Files" (*.txt) and "All Files", default suffix "txt",
// asking before it replaces a file.
class CFileExportOpenDlg : public CFileSetupDialogBase {
    Q_OBJECT

public:
    enum : int { IdSetup = 3333 };
    CFileExportOpenDlg(const QString& title, const QString& folder, QWidget* parent = nullptr);
};

// Open dialog of a text import: "Text Files" (*.txt, *.csv) and "All Files"; the file must
// exist.
class CFileImportOpenDlg : public CFileSetupDialogBase {
    Q_OBJECT

public:
    enum : int { IdSetup = 1507 };
    CFileImportOpenDlg(const QString& title, const QString& folder, QWidget* parent = nullptr);
};

// Open dialog of a graphic file, with "open as a reference" and, under it, whether the
// file's path is kept. The two choices go to the graphics settings when the dialog goes,
// whether it was accepted or not.
class CFileGraphicOpenDlg : public CFileDialogBase {
    Q_OBJECT

public:
    enum : int { IdReference = 1827, IdKeepPath = 3154, IdDiscardPath = 3155, IdSearchHint = 3156 };
    CFileGraphicOpenDlg(const QString& title, const QString& folder, QWidget* parent = nullptr);
    ~CFileGraphicOpenDlg() override;

private:
    void UpdateStates();

    QCheckBox* m_reference = nullptr;
    QRadioButton* m_keepPath = nullptr;
    QRadioButton* m_discardPath = nullptr;
    QLabel* m_hint = nullptr;
};
