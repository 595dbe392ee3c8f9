#pragma once

// The tool bar of the mode frames and views. Its buttons come from a tool-bar description by
// number (kept in a table in alphatoolbar.cpp: version, image size and the command ids, 0 for a
// separator), its images from a strip of the commands' pictures side by side; a command has
// the same picture on every bar.
// From the normal images it derives the disabled (a brightened grey) and the hot (a darkened
// copy) pictures.

#include <QImage>
#include <QString>
#include <QToolBar>

#include <cstdint>
#include <optional>
#include <vector>

struct ToolBarDescription {
    uint16_t version = 1;
    uint16_t width = 0;
    uint16_t height = 0;
    // 0 for a separator.
    std::vector<uint16_t> commands;
};

// The description of the tool bar with that number; none when the program has no such bar.
std::optional<ToolBarDescription> FindToolBarDescription(int id);
// The resource path of the command's button picture; empty when it has none.
QString ToolBarPicture(int command);
// The strip of a description's pictures, one image a button (separators have none), scaled to
// the description's image size; null when a button has no picture.
QImage MakeToolBarStrip(const ToolBarDescription& description);
// The strip of tool bar `id`; null when there is no such bar.
QImage LoadToolBarStrip(int id);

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

    // Replaces the buttons with those of tool bar `id` (a command id is its action's data).
    // With alpha the hot and disabled pictures are derived (QIcon modes Active and Disabled).
    // False, with the buttons unchanged, when the description or its images are missing.
    bool LoadToolBar(int id, bool alpha = true);
    // The same for a description of the caller's (a frame that leaves out some of a bar's
    // buttons).
    bool LoadButtons(const ToolBarDescription& description, bool alpha = true);
    // The button of `command`; null when the bar has none.
    QAction* CommandAction(int command) const;
    // 4 without alpha; with alpha 32, or 24 when the strip has no alpha channel.
    int ColorDepth() const { return m_depth; }

private:
    int m_depth = 0;
};
