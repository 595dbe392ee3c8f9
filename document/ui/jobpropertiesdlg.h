#pragma once

// "File Properties": the sheet of a job file's properties, a "General" page (how the images
// are numbered, which image is primary by default, the job's workspace) and a "Bitmap sizes"
// page (the size imported pictures are stored at and the size of their previews). The
// caller fills it with the job's values and reads them back after OK; only "Set as default"
// acts at once, on the program's default preview size.

#include "document/store/documentdialogs.h"
#include "document/ui/propertysheet.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The "General" page (dialog 181).
class CPropertiesGeneralPpg : public QWidget {
public:
    enum : int {
        IdIndexed = 1401,
        IdSequential = 1402,
        IdLastImage = 1408,
        IdFirstImage = 1409,
        IdWorkspace = 3535,
        IdChange = 3536,
    };

    explicit CPropertiesGeneralPpg(QWidget* parent = nullptr);

    void Fill(const CJobFileProperties& properties);
    void Store(CJobFileProperties& properties) const;
    // "&Change": the workspace selection dialog over the page's code.
    void OnChange();

private:
    void ShowWorkspace();

    QRadioButton* m_sequential = nullptr;
    QRadioButton* m_indexed = nullptr;
    QRadioButton* m_lastImage = nullptr;
    QRadioButton* m_firstImage = nullptr;
    QLabel* m_workspace = nullptr;
    QPushButton* m_change = nullptr;
    CStringW m_workspaceCode;
};

// The "Bitmap sizes" page (dialog 182).
class CPropertiesSizesPpg : public QWidget {
public:
    enum : int {
        IdKeepOriginal = 1403,
        IdAdjust = 1404,
        IdImportSize = 1405,
        IdPreviewSize = 1406,
        IdSetDefault = 1407,
    };

    explicit CPropertiesSizesPpg(QWidget* parent = nullptr);

    void Fill(const CJobFileProperties& properties);
    // False, after saying so, when an edit holds no size; its text is then selected.
    bool Store(CJobFileProperties& properties);

private:
    void UpdateControls();
    void OnSetDefault();
    bool ReadSize(QLineEdit* edit, int& size);

    QRadioButton* m_keepOriginal = nullptr;
    QRadioButton* m_adjust = nullptr;
    QLineEdit* m_importSize = nullptr;
    QLineEdit* m_previewSize = nullptr;
};

class CPropertiesDlg : public CPropertySheet {
    Q_OBJECT

public:
    CPropertiesDlg(const CJobFileProperties& properties, QWidget* parent = nullptr);

    // The values as given, or as edited once the sheet ended with OK.
    const CJobFileProperties& GetProperties() const { return m_properties; }

public slots:
    void accept() override;

private:
    CJobFileProperties m_properties;
    CPropertiesGeneralPpg* m_general = nullptr;
    CPropertiesSizesPpg* m_sizes = nullptr;
};
