/*
 * Turns a tool bar description into actions with icons. LoadButtons has MakeToolBarStrip join the
 * pictures into one strip, MakeToolBarImages cut it up again and derive the hot and disabled
 * copies pixel by pixel, and then adds one action for each command. Separators take no place in
 * the strip, so images are counted apart from buttons throughout. The bar itself is touched only
 * after every image is ready.
 */
#include "controls/alphatoolbar.h"

#include "resources/qtresources.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// Cuts the fraction off instead of rounding: 0.5 gives 127.5 and so 127.
int Trunc255(double fraction)
{
    return int(255.0 * fraction);
}

// Works on a 32-bit copy, where each pixel is one QRgb; scanLine detaches shared data, so the
// caller's image stays as it was. With keepMask, pixels of exactly the opaque mask colour are
// passed over.
QImage Derived(const QImage& image, QRgb (*derive)(QRgb), bool keepMask)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if (!(keepMask && line[x] == kToolBarMaskColor))
                line[x] = derive(line[x]);
    }
    return result;
}

// The alpha bits are forced on for the comparison only, so the mask colour matches whatever its
// alpha. A match becomes 0, which is fully transparent.
QImage MaskedOut(const QImage& image)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] | 0xFF000000) == kToolBarMaskColor)
                line[x] = 0;
    }
    return result;
}

} // namespace

QImage MakeToolBarStrip(const ToolBarDescription& description)
{
    // The pictures are compiled in; a program or test that has not registered them yet would
    // otherwise find none.
    InitQtResources();
    const int width = description.width;
    const int height = description.height;
    std::vector<QImage> pictures;
    for (const ToolBarButton& button : description.buttons) {
        if (button.command == 0)
            continue;
        // An empty path counts as a missing picture, and one missing picture gives up the whole
        // strip.
        QImage picture = button.picture.isEmpty() ? QImage() : QImage(button.picture);
        if (picture.isNull())
            return QImage();
        pictures.push_back(picture);
    }
    if (pictures.empty())
        return QImage();
    // A new QImage holds undefined pixels, so it is cleared before the pictures are painted over
    // it.
    QImage strip(width * int(pictures.size()), height, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Picture i is stretched into its own cell, without keeping its proportions: at width 16 the
    // third one covers x 32 to 47.
    for (size_t i = 0; i < pictures.size(); ++i)
        painter.drawImage(QRect(int(i) * width, 0, width, height), pictures[i]);
    return strip;
}

// The exponent 0.5 brightens the middle tones while black stays black: a grey of 64 becomes
// trunc(255 * sqrt(64 / 255)) = 127.
QRgb DisabledPixel(QRgb pixel)
{
    const double luminance = 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
    const int grey = Trunc255(std::pow(luminance / 255.0, 0.5));
    return qRgba(grey, grey, grey, qAlpha(pixel));
}

// The exponent 1.4 darkens the middle tones and leaves 0 and 255 alone: a channel of 128 becomes
// 97.
QRgb HotPixel(QRgb pixel)
{
    const auto channel = [](int c) { return Trunc255(std::pow(c / 255.0, 1.4)); };
    return qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), qAlpha(pixel));
}

// Image i is cut at x = i * width, so the lists follow the order of the strip. At a depth other
// than 32 or 24, hot and disabled stay empty, which LoadButtons tests for.
ToolBarImages MakeToolBarImages(const QImage& strip, int width, int height, int count, int depth)
{
    ToolBarImages images;
    for (int i = 0; i < count; ++i) {
        const QImage image = strip.copy(i * width, 0, width, height).convertToFormat(QImage::Format_ARGB32);
        if (depth == 32) {
            images.normal.push_back(image);
            images.disabled.push_back(Derived(image, DisabledPixel, false));
            images.hot.push_back(Derived(image, HotPixel, false));
            continue;
        }
        images.normal.push_back(MaskedOut(image));
        if (depth == 24) {
            // The mask colour stays as it is, so it is still transparent in the derived ones.
            images.disabled.push_back(MaskedOut(Derived(image, DisabledPixel, true)));
            images.hot.push_back(MaskedOut(Derived(image, HotPixel, true)));
        }
    }
    return images;
}

CAlphaToolBar::CAlphaToolBar(QWidget* parent) : QToolBar(parent) {}

// A description with nothing but separators gives a null strip and therefore false, as a missing
// picture does.
bool CAlphaToolBar::LoadButtons(const ToolBarDescription& description, bool alpha)
{
    const QImage strip = MakeToolBarStrip(description);
    int count = 0;
    for (const ToolBarButton& button : description.buttons)
        count += button.command != 0;
    // The strip must hold a full cell for each command, since the cuts below do not check their
    // bounds.
    if (strip.isNull() || strip.width() < count * description.width || strip.height() < description.height)
        return false;

    const int depth = !alpha ? 4 : strip.hasAlphaChannel() ? 32 : 24;
    const ToolBarImages images = MakeToolBarImages(strip, description.width, description.height, count, depth);

    // Nothing can fail from here on, so the old buttons are given up only now.
    clear();
    m_depth = depth;
    m_buttons = description.buttons;
    const QSize imageSize(description.width, description.height);
    // The button is 8 pixels wider and 7 taller than its image: a 24 x 24 image gets a 32 x 31
    // button.
    const QSize buttonSize(description.width + 8, description.height + 7);
    setIconSize(imageSize);
    // Index into the image lists; it moves on for commands only, so a separator does not shift the
    // pictures after it.
    size_t image = 0;
    for (const ToolBarButton& button : description.buttons) {
        if (button.command == 0) {
            addSeparator();
            continue;
        }
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(images.normal[image]), QIcon::Normal);
        // Without derived pictures QIcon makes up the other modes from the normal one.
        if (!images.hot.empty()) {
            icon.addPixmap(QPixmap::fromImage(images.hot[image]), QIcon::Active);
            icon.addPixmap(QPixmap::fromImage(images.disabled[image]), QIcon::Disabled);
        }
        ++image;
        QAction* action = addAction(icon, QString());
        action->setData(button.command);
        if (QWidget* button = widgetForAction(action))
            button->setFixedSize(buttonSize);
    }
    return true;
}

// Separators are skipped because they carry no data, which toInt would read as 0. With a repeated
// command the first action wins.
QAction* CAlphaToolBar::CommandAction(int command) const
{
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    return nullptr;
}

// Searches the description kept by the last successful LoadButtons, not the actions.
QString CAlphaToolBar::CommandPicture(int command) const
{
    for (const ToolBarButton& button : m_buttons)
        if (button.command != 0 && button.command == command)
            return button.picture;
    return QString();
}
