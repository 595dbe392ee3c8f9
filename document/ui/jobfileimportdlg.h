#pragma once

// The questions of the import of a job file into the job database: what to do with the file
// when an SQL job it came from exists (`CImportWKZExistsDlg`) and when none does
// (`CImportWKZNotExistsDlg`). The dialog's result is the button the user pressed (its id),
// or IDCANCEL. The three check boxes write the remembered "File Merge" settings as they are
// clicked, so a click counts even when the dialog is cancelled afterwards.

#include <QDialog>

#include <initializer_list>

class QBoxLayout;
class QCheckBox;
struct FileMergeSettings;

class CImportWKZChoiceDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    static constexpr int IdMergeAssociated = 900;
    static constexpr int IdMergeCurrent = 901;
    static constexpr int IdNewJob = 902;
    static constexpr int IdNewPreserveKeys = 903;
    static constexpr int IdNewReallocateKeys = 904;
    static constexpr int IdMergeSetup = 1508;
    static constexpr int IdImportOffer = 1509;
    static constexpr int IdOfferSetup = 1510;
    static constexpr int IdImportAspectRatios = 1511;
    static constexpr int IdMatchImageKeys = 1512;

    // Closing the dialog answers IDCANCEL, as its Cancel button does.
    void reject() override;

protected:
    // A choice: its button, ending the dialog with the button's id, and what it does.
    struct Choice {
        int id;
        const char* button;
        const char* description;
    };

    // The merge setup button sits under the first choice. `merge` enables the choice of the
    // current job (and the merge setup when `mergeSetupByMerge`), `offer` the offer box.
    CImportWKZChoiceDlg(QWidget* parent, const char* question, std::initializer_list<Choice> choices,
                        const char* mergeSetup, bool merge, bool mergeSetupByMerge, bool offer);

private:
    // A check box showing the remembered value, which each click of the box stores.
    QCheckBox* AddCheckBox(QBoxLayout* layout, int id, const char* text, bool FileMergeSettings::*value);
    void OnMergeSetup();
    void OnOfferSetup();
};

// The file belongs to an SQL job of the database. Answers 900 (merge into that
// job), 901 (into the current job) or 902 (a new job with new keys).
class CImportWKZExistsDlg : public CImportWKZChoiceDlg {
    Q_OBJECT

public:
    CImportWKZExistsDlg(bool merge, bool offer, QWidget* parent = nullptr);
};

// No SQL job of the file exists. Answers 901 (merge into the current job), 903
// (a new job keeping the file's keys) or 904 (a new job with new keys).
class CImportWKZNotExistsDlg : public CImportWKZChoiceDlg {
    Q_OBJECT

public:
    CImportWKZNotExistsDlg(bool merge, bool offer, QWidget* parent = nullptr);
};

// Shows the dialog that fits the file modally and answers its result.
int RunJobFileImportDialog(QWidget* parent, bool associated, bool merge, bool offer);
