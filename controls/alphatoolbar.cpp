#include "controls/alphatoolbar.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// A tool bar of the program: its description and, per button, the image of its strip.
struct ToolBarEntry {
    int id;
    ToolBarDescription description;
    std::vector<const char*> images;
};

// The cell-layout bars of the images view (135) and of the match view (539): arrangement
// off, arrangement on, the cell-size pop-up, the locked cell size.
const std::vector<ToolBarEntry>& ToolBars()
{
    static const std::vector<ToolBarEntry> bars = {
        {135,
         {1, 16, 16, {33012, 33013, 33014, 33015}},
         {":/icons/24/image", ":/icons/24/images", ":/icons/24/toolbox", ":/icons/24/link"}},
        {539,
         {1, 12, 12, {33701, 33702, 0, 33703, 33704}},
         {":/icons/24/image", ":/icons/24/images", ":/icons/24/toolbox", ":/icons/24/link"}},
    };
    return bars;
}

const ToolBarEntry* FindEntry(int id)
{
    for (const ToolBarEntry& entry : ToolBars())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

int Trunc255(double fraction)
{
    return int(255.0 * fraction);
}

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

std::optional<ToolBarDescription> FindToolBarDescription(int id)
{
    const ToolBarEntry* entry = FindEntry(id);
    return entry ? std::optional<ToolBarDescription>(entry->description) : std::nullopt;
}

QImage LoadToolBarStrip(int id)
{
    const ToolBarEntry* entry = FindEntry(id);
    if (!entry || entry->images.empty())
        return QImage();
    const int width = entry->description.width;
    const int height = entry->description.height;
    QImage strip(width * int(entry->images.size()), height, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < entry->images.size(); ++i) {
        const QImage image(QString::fromLatin1(entry->images[i]));
        if (image.isNull())
            return QImage();
        painter.drawImage(QRect(int(i) * width, 0, width, height), image);
    }
    return strip;
}

QRgb DisabledPixel(QRgb pixel)
{
    const double luminance = 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
    const int grey = Trunc255(std::pow(luminance / 255.0, 0.5));
    return qRgba(grey, grey, grey, qAlpha(pixel));
}

QRgb HotPixel(QRgb pixel)
{
    const auto channel = [](int c) { return Trunc255(std::pow(c / 255.0, 1.4)); };
    return qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), qAlpha(pixel));
}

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

bool CAlphaToolBar::LoadToolBar(int id, bool alpha)
{
    const std::optional<ToolBarDescription> description = FindToolBarDescription(id);
    if (!description)
        return false;
    const QImage strip = LoadToolBarStrip(id);
    int count = 0;
    for (uint16_t command : description->commands)
        count += command != 0;
    if (strip.isNull() || strip.width() < count * description->width || strip.height() < description->height)
        return false;

    const int depth = !alpha ? 4 : strip.hasAlphaChannel() ? 32 : 24;
    const ToolBarImages images = MakeToolBarImages(strip, description->width, description->height, count, depth);

    clear();
    m_depth = depth;
    const QSize imageSize(description->width, description->height);
    const QSize buttonSize(description->width + 8, description->height + 7);
    setIconSize(imageSize);
    size_t image = 0;
    for (uint16_t command : description->commands) {
        if (command == 0) {
            addSeparator();
            continue;
        }
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(images.normal[image]), QIcon::Normal);
        if (!images.hot.empty()) {
            icon.addPixmap(QPixmap::fromImage(images.hot[image]), QIcon::Active);
            icon.addPixmap(QPixmap::fromImage(images.disabled[image]), QIcon::Disabled);
        }
        ++image;
        QAction* action = addAction(icon, QString());
        action->setData(int(command));
        if (QWidget* button = widgetForAction(action))
            button->setFixedSize(buttonSize);
    }
    return true;
}
