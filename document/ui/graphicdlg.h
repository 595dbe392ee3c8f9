#pragma once

// The dialog in which the user sets the picture of one Graphic detail value: picks a
// picture file, chooses what shows transparent (a colour clicked in the preview, or a mask
// picture), edits the picture in the external editor, or empties the value. The caller reads
// the result after OK: IsEmpty, else GetGraphicValue stored under GetSource.

#include "controls/ownerctl.h"
#include "document/store/graphictypes.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QPushButton;

// What the dialog asks of the rest of the program; a test answers instead of the user.
struct CGraphicDlgServices {
    // The "Open Graphic" file dialog in the folder: the chosen path, empty on Cancel.
    std::function<QString(QWidget* parent, const QString& folder)> chooseFile;
    // The mask dialog on the current mask: false on Cancel; on OK the mask (null: none).
    std::function<bool(QWidget* parent, ovuImage::ImagePtr& mask)> chooseMask;
    // The external editor on the file (when path is not empty) or else the picture: the
    // edited picture, null when nothing was edited.
    std::function<ovuImage::ImagePtr(QWidget* parent, const QString& path, const ovuImage::ImagePtr& bitmap)> edit;

    // The program's own: the file and mask dialogs and the editor of the options.
    static CGraphicDlgServices Program();
    // The "Set Mask" dialog belongs to the Images mode above this library; the program
    // installs it at start-up. Until then Program() offers no mask dialog.
    static void InstallMaskDialog(std::function<bool(QWidget* parent, ovuImage::ImagePtr& mask)> dialog);
};

class CGraphicDlg : public QDialog, public COwnerCtlOwner {
    Q_OBJECT

public:
    enum {
        IDD = 622,
        IDC_PREVIEW = 3157,
        IDC_NO_MASK = 3158,
        IDC_PICK_TEXT = 3159,
        IDC_SELECT_FILE = 3160,
        IDC_EMPTY = 3161,
        IDC_EDIT = 3162,
        IDC_SOURCE = 3163,
        IDC_MASK_FILE = 3252,
    };

    CGraphicDlg(const CGraphicNamedValue& value, QWidget* parent = nullptr,
                CGraphicDlgServices services = CGraphicDlgServices::Program());
    ~CGraphicDlg() override;

    // A fresh value (its key computed when asked): the bitmap with its colour, else with its
    // mask, the vector picture, or the empty value.
    CGraphicValue GetGraphicValue() const;
    CStringW GetSource() const { return m_source; }
    CStringW GetPath() const { return m_path; }
    bool IsEmpty() const { return m_kind == CGraphicValue::Empty; }
    LONG GetKind() const { return m_kind; }
    DWORD GetTransparencyColor() const { return m_color; }
    ovuImage::ImagePtr GetMask() const { return m_mask; }

    // The control by its id (the buttons, the two texts, the preview), or 1 OK and 2 Cancel.
    QWidget* control(int id) const;
    COwnerCtl* preview() const { return m_preview; }
    // Where the picture lies in the preview control; empty without a picture.
    QRect PreviewRect() const;

    void OnCtlPaint(COwnerCtl* ctl, QPainter& dc, const QRect& client, const QRect& update) override;
    void OnCtlLButtonDown(COwnerCtl* ctl, UINT flags, int x, int y) override;

public slots:
    void accept() override;

private:
    void OnSelectFile();
    void OnMaskFile();
    void OnNoMask();
    void OnEdit();
    void OnEmpty();
    void UpdateControls();
    // The picture, its transparency or its source changed: shown again and marked changed.
    void ShowChanged();
    QSize PictureSize() const;
    // The bitmap at the preview's size, without transparency, for reading clicked colours.
    bool MakePickCopy();

    CGraphicDlgServices m_services;
    LONG m_kind = CGraphicValue::Empty;
    CStringW m_path;
    CStringW m_source;
    bool m_changed = false;
    ovuImage::ImagePtr m_bitmap;
    QImage m_pickCopy; // null until the first click; dropped when the bitmap is replaced
    DWORD m_color = ovuImage::NO_COLOR;
    ovuImage::ImagePtr m_mask;
    ovuImage::VectorImagePtr m_vector;

    COwnerCtl* m_preview = nullptr;
    QLabel* m_sourceText = nullptr;
    QLabel* m_pickText = nullptr;
    QPushButton* m_selectFile = nullptr;
    QPushButton* m_maskFile = nullptr;
    QPushButton* m_noMask = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_empty = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
