#pragma once

// The "Set Bitmap Mask" dialog: sets the transparency of one picture, by a clicked colour,
// a mask picture from the "Set Mask" dialog, or none. It previews on a copy and changes the
// picture itself only on OK; only the last choice counts.

#include "imaging/ovuimage.h"

#include <QDialog>

#include <functional>

class QPushButton;

class CBitmapMaskDlg : public QDialog {
    Q_OBJECT

public:
    enum Mode : int { Nothing = 0, Colour = 1, FromFile = 2, Reset = 3 };

    // Without a picture, or when no copy of it can be made, exec answers Rejected at once.
    explicit CBitmapMaskDlg(ovuImage::ImagePtr picture, QWidget* parent = nullptr);

    int exec() override;
    void accept() override;

    int GetMode() const { return m_mode; }
    ovuImage::COLORREF GetMaskColor() const { return m_maskColor; }
    ovuImage::ImagePtr GetPreviewPicture() const { return m_preview; }
    QWidget* PreviewControl() const;
    // The preview area inside the control: where the picture is drawn and clicks pick.
    QRect PreviewArea() const;

    // Runs the "Set Mask" dialog on the current mask picture; replaceable for tests.
    using MaskChooser = std::function<bool(ovuImage::ImagePtr& mask, QWidget* parent)>;
    void SetMaskChooser(MaskChooser chooser) { m_chooseMask = std::move(chooser); }

    // A click on the preview control at a point of it.
    void PickAt(const QPoint& point);
    void ChooseFromFile();
    void ResetMask();

private:
    class Control;
    void MakeSampleBitmap();

    ovuImage::ImagePtr m_picture;
    ovuImage::ImagePtr m_preview;
    QImage m_sample; // the picture resampled to the preview area
    int m_mode = Nothing;
    ovuImage::COLORREF m_maskColor = ovuImage::NO_COLOR;
    ovuImage::ImagePtr m_maskPicture;
    Control* m_control = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_valid = false;
    MaskChooser m_chooseMask;
};
