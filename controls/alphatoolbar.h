#pragma once

// The tool bar of the mode frames and views. Its buttons come from a tool-bar description
// (image size and each button's command, 0 for a separator, with the resource path of its
// picture), its images from a strip of the buttons' pictures side by side.
// From the normal images it derives the disabled (a brightened grey) and the hot (a darkened
// copy) pictures.

#include <QImage>
#include <QString>
#include <QToolBar>

#include <vector>

struct ToolBarButton {
    // 0 for a separator.
    int command = 0;
    // The resource path of the button's picture (":/icons/24/images_add").
    QString picture;
};

struct ToolBarDescription {
    int width = 16;
    int height = 16;
    std::vector<ToolBarButton> buttons;
};

// The strip of a description's pictures, one image a button (separators have none), scaled to
// the description's image size; null when a button has no picture.
QImage MakeToolBarStrip(const ToolBarDescription& description);

// In strips without alpha channel this colour is transparent.
constexpr QRgb kToolBarMaskColor = 0xFFC0C0C0;

// Disabled: grey trunc(255 * ((0.299 R + 0.587 G + 0.114 B) / 255) ^ 0.5); hot: each channel
// trunc(255 * (c / 255) ^ 1.4). Alpha is kept.
QRgb DisabledPixel(QRgb pixel);
QRgb HotPixel(QRgb pixel);

struct ToolBarImages {
    std::vector<QImage> normal;
    std::vector<QImage> hot;
    std::vector<QImage> disabled;
};

// Cuts a strip into `count` images of width x height. Depth 32 keeps the strip's alpha; depth
// 24 makes the mask colour transparent and leaves it out of the derived images; depth 4 gives
// only the normal images, with the mask colour transparent.
ToolBarImages MakeToolBarImages(const QImage& strip, int width, int height, int count, int depth);

class CAlphaToolBar : public QToolBar {
public:
    explicit CAlphaToolBar(QWidget* parent = nullptr);

    // Replaces the buttons with those of the description (a command id is its action's data).
    // With alpha the hot and disabled pictures are derived (QIcon modes Active and Disabled).
    // False, with the buttons unchanged, when a picture is missing.
    bool LoadButtons(const ToolBarDescription& description, bool alpha = true);
    // The button of `command`; null when the bar has none.
    QAction* CommandAction(int command) const;
    // The resource path of the picture the button of `command` shows; empty when the bar has
    // no such button.
    QString CommandPicture(int command) const;
    // 4 without alpha; with alpha 32, or 24 when the strip has no alpha channel.
    int ColorDepth() const { return m_depth; }

private:
    int m_depth = 0;
    std::vector<ToolBarButton> m_buttons;
};
