#pragma once

// The setups of the picture imports: "Images From Hot Source Setup" (506) and "Images From
// Disk Setup" (169). Both edit the processing of the pictures an import takes in (a quarter
// turn, mirrors, a look-up table of the import's own list, sharpening); the disk setup also
// chooses whether only a preview is kept and whether the file's path is remembered.

#include <QDialog>
#include <QString>

class CLUTList;
class CMenuList;
class QAbstractButton;
class QComboBox;
class QLineEdit;
struct CSharpenValues;

// The processing fields of a settings record that a setup edits.
struct ImportProcessingFields {
    int& rotate;
    bool& flipVertical;
    bool& flipHorizontal;
    QString& lut;
    CLUTList& luts;
    CSharpenValues& sharpen;
};

class CImportProcessingDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IdRotate0 = 1622,
        IdRotate90 = 1623,
        IdRotate270 = 1624,
        IdRotate180 = 1625,
        IdFlipVertical = 1702,
        IdFlipHorizontal = 1703,
        IdLutList = 1813,
        IdLuts = 1814,
        IdSharpen = 1824,
        IdKernel = 1825,
        IdStrength = 1826,
    };

    // The control by its id; 1 OK and 2 Cancel.
    QWidget* Control(int id) const;
    // Fills the table list ("[name]", then each entry's description) and chooses the entry
    // with the id (compared with case), else "[name]".
    void FillLutList(const QString& id);
    // The LUTs dialog on the import's list, from the chosen entry; after OK the list is
    // filled again with the entry it answers.
    void OnLuts();

public slots:
    void accept() override;

protected:
    CImportProcessingDlg(const ImportProcessingFields& fields, const QString& title, QWidget* parent);
    // Builds the processing controls under the controls a setup puts above them and fills
    // them from the record.
    void BuildControls(QWidget* above);
    // Called on OK once the values are valid, before the processing is stored.
    virtual void StoreOwnValues() {}
    void UpdateStates();
    virtual void UpdateOwnStates() {}

private:
    QString SelectedLutId() const;

    ImportProcessingFields m_fields;
    QComboBox* m_lutList = nullptr;
    CMenuList* m_kernel = nullptr;
    QLineEdit* m_strength = nullptr;
};

class CImagesFromHotSetupDlg : public CImportProcessingDlg {
    Q_OBJECT

public:
    enum { IDD = 506 };
    // On the hot-source settings.
    explicit CImagesFromHotSetupDlg(QWidget* parent = nullptr);
};

class CImagesFromDiskSetupDlg : public CImportProcessingDlg {
    Q_OBJECT

public:
    enum : int { IDD = 169, IdReference = 1827, IdKeepPath = 3154, IdDiscardPath = 3155, IdSearchNote = 3156 };
    // On the import-from-disk settings; an SQL job keeps only previews, so its choice is
    // shown checked and left as it is.
    CImagesFromDiskSetupDlg(QWidget* parent, bool sqlJob);

protected:
    void StoreOwnValues() override;
    void UpdateOwnStates() override;

private:
    bool m_sqlJob;
};
