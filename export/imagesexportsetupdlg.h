#pragma once

// "Images Export Setup": how the image export names its files (per owner kind: the
// original file name, a detail field or the owner's name, or a text with fields; prefix and
// postfix; the home folder) and what it writes (type, depth, size, resolution, LUT,
// sharpening, transparency colour). OK stores everything into the export settings.

#include "export/imageexportsettings.h"

#include <QDialog>

#include <array>

class CMenuList;
class CMyTabCtrl;
class CTheDocument;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class CImagesExportSetupDlg : public QDialog {
    Q_OBJECT

public:
    CImagesExportSetupDlg(CTheDocument& document, QWidget* parent = nullptr);

    // The controls, for tests and screenshots.
    // One page a kind; the naming controls sit in the page of the current kind.
    CMyTabCtrl* KindTabs() const { return m_tabs; }
    QWidget* NamingControls() const { return m_namingControls; }
    QButtonGroup* NamingGroup() const { return m_naming; }
    QButtonGroup* HomeFolderGroup() const { return m_homeFolder; }
    QButtonGroup* SizeGroup() const { return m_size; }
    QLineEdit* PrefixEdit() const { return m_prefix; }
    QLineEdit* PostfixEdit() const { return m_postfix; }
    QLineEdit* TextEdit() const { return m_text; }
    QLineEdit* ExtensionEdit() const { return m_extension; }
    QLineEdit* WidthEdit() const { return m_width; }
    QLineEdit* HeightEdit() const { return m_height; }
    QLineEdit* DpiEdit() const { return m_dpi; }
    CMenuList* FieldList() const { return m_field; }
    QComboBox* TypeList() const { return m_type; }
    QComboBox* LutList() const { return m_lut; }
    QCheckBox* SharpenBox() const { return m_sharpen; }
    CMenuList* KernelList() const { return m_kernel; }
    QCheckBox* TransparencyBox() const { return m_transparency; }

public slots:
    void accept() override;

private:
    // The naming choices of one kind as the dialog holds them until OK.
    struct KindValues {
        int naming = 1; // 0 original, 1 field, 2 text
        QString prefix;
        QString postfix;
        QString text;
        QString field;
    };

    void FillFieldList(int kind);
    void FillLutList(const QString& id);
    void UpdateNameControls();
    void UpdateEnabled();
    void TakeKindValues();
    void ShowKindValues();
    int CurrentKind() const;

    CTheDocument& m_document;
    std::array<KindValues, 3> m_kinds;
    int m_currentTab = 0;
    DWORD m_colour = 0;

    QButtonGroup* m_homeFolder = nullptr;
    QLineEdit* m_extension = nullptr;
    CMyTabCtrl* m_tabs = nullptr;
    QWidget* m_namingControls = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_postfix = nullptr;
    QButtonGroup* m_naming = nullptr;
    CMenuList* m_field = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox* m_type = nullptr;
    QButtonGroup* m_colourDepth = nullptr;
    QButtonGroup* m_size = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_dpi = nullptr;
    QCheckBox* m_transparency = nullptr;
    QPushButton* m_colourButton = nullptr;
    QComboBox* m_lut = nullptr;
    QToolButton* m_lutButton = nullptr;
    QCheckBox* m_sharpen = nullptr;
    CMenuList* m_kernel = nullptr;
    QLineEdit* m_strength = nullptr;
};
