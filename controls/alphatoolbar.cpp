#include "controls/alphatoolbar.h"

#include "foundation/commandids.h"
#include "resources/qtresources.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <map>

namespace {

// Each command has one picture wherever its button appears.
const std::map<int, const char*>& Pictures()
{
    static const std::map<int, const char*> pictures = {
        {WindowCommand::FileNew, ":/icons/24/job_new"},
        {WindowCommand::FileOpen, ":/icons/24/job_open"},
        {WindowCommand::FileSave, ":/icons/24/job_save"},
        {32811, ":/symbol/delete"},
        {33001, ":/icons/24/images_add"},
        {33002, ":/icons/24/file_export"},
        {33003, ":/symbol/edit"},
        {33004, ":/icons/24/cursor"},
        {33005, ":/icons/24/cursor_crop"},
        {33025, ":/icons/24/cursor_chromakey"},
        {33031, ":/icons/24/image_heights"},
        {33034, ":/icons/24/subject"},
        // The cell-layout commands of the images and the match view.
        {33012, ":/icons/24/image"},
        {33013, ":/icons/24/images"},
        {33014, ":/icons/24/toolbox"},
        {33015, ":/icons/24/link"},
        {33701, ":/icons/24/image"},
        {33702, ":/icons/24/images"},
        {33703, ":/icons/24/toolbox"},
        {33704, ":/icons/24/link"},
        // Details.
        {33501, ":/icons/24/folder_new"},
        {34921, ":/icons/24/folder_add"},
        {34003, ":/icons/24/folder_configure"},
        {33504, ":/icons/24/family_new"},
        {34002, ":/icons/24/file_import"},
        {34004, ":/icons/24/file_export"},
        {34407, ":/icons/16/order"},
        // Match.
        {33708, ":/symbol/arrow_right"},
        {33709, ":/symbol/arrow_left"},
        {33710, ":/buttons/arrow_right_up"},
        {33711, ":/buttons/arrow_left_up"},
        {33712, ":/icons/24/link_add"},
        {33713, ":/icons/24/link_remove"},
        // Group names.
        {33901, ":/icons/24/folders"},
        {35440, ":/symbol/accept"},
        {35438, ":/icons/24/subjects"},
        {33801, ":/symbol/add"},
        {33802, ":/symbol/remove"},
        {33803, ":/symbol/erase"},
        // Orders.
        {34923, ":/icons/24/uploaded"},
        {35406, ":/icons/24/upload"},
    };
    return pictures;
}

// The program's tool-bar resources by number, as stored: version, image size and the command
// of each button. The views' cell-layout bars are loaded from here; a mode frame builds its bar
// from its command rows.
const std::map<int, ToolBarDescription>& ToolBars()
{
    constexpr uint16_t New = WindowCommand::FileNew;
    constexpr uint16_t Open = WindowCommand::FileOpen;
    constexpr uint16_t Save = WindowCommand::FileSave;
    static const std::map<int, ToolBarDescription> bars = {
        {135, {1, 16, 16, {33012, 33013, 33014, 33015}}},
        {507, {1, 16, 16, {New, Open, Save, 0, 32811, 0, 33501, 34921, 34003, 33504, 0, 34002, 34004, 0, 34407}}},
        {532, {1, 16, 16, {New, Open, Save, 0, 32811, 0, 33001, 33002, 33003, 0, 33004, 33005, 33025, 33031, 33034}}},
        {533, {1, 16, 16, {New, Open, Save, 0, 33709, 33708, 33711, 33710, 0, 33712, 33713}}},
        {539, {1, 12, 12, {33701, 33702, 0, 33703, 33704}}},
        {594, {1, 16, 16, {New, Open, Save, 0, 33901, 35440, 35438, 0, 33801, 33802, 33803}}},
        {721, {1, 16, 16, {New, Open, Save, 0, 33003}}},
        {820, {1, 16, 16, {New, Open, Save, 0, 32811, 0, 33002, 33003, 34923}}},
    };
    return bars;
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
    const auto found = ToolBars().find(id);
    return found != ToolBars().end() ? std::optional<ToolBarDescription>(found->second) : std::nullopt;
}

QString ToolBarPicture(int command)
{
    const auto found = Pictures().find(command);
    return found != Pictures().end() ? QString::fromLatin1(found->second) : QString();
}

QImage MakeToolBarStrip(const ToolBarDescription& description)
{
    // The pictures are compiled in; a program or test that has not registered them yet would
    // otherwise find none.
    InitQtResources();
    const int width = description.width;
    const int height = description.height;
    std::vector<QImage> pictures;
    for (uint16_t command : description.commands) {
        if (command == 0)
            continue;
        const QString path = ToolBarPicture(command);
        QImage picture = path.isEmpty() ? QImage() : QImage(path);
        if (picture.isNull())
            return QImage();
        pictures.push_back(picture);
    }
    if (pictures.empty())
        return QImage();
    QImage strip(width * int(pictures.size()), height, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < pictures.size(); ++i)
        painter.drawImage(QRect(int(i) * width, 0, width, height), pictures[i]);
    return strip;
}

QImage LoadToolBarStrip(int id)
{
    const std::optional<ToolBarDescription> description = FindToolBarDescription(id);
    return description ? MakeToolBarStrip(*description) : QImage();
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
    return description && LoadButtons(*description, alpha);
}

bool CAlphaToolBar::LoadButtons(const ToolBarDescription& description, bool alpha)
{
    const QImage strip = MakeToolBarStrip(description);
    int count = 0;
    for (uint16_t command : description.commands)
        count += command != 0;
    if (strip.isNull() || strip.width() < count * description.width || strip.height() < description.height)
        return false;

    const int depth = !alpha ? 4 : strip.hasAlphaChannel() ? 32 : 24;
    const ToolBarImages images = MakeToolBarImages(strip, description.width, description.height, count, depth);

    clear();
    m_depth = depth;
    const QSize imageSize(description.width, description.height);
    const QSize buttonSize(description.width + 8, description.height + 7);
    setIconSize(imageSize);
    size_t image = 0;
    for (uint16_t command : description.commands) {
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

QAction* CAlphaToolBar::CommandAction(int command) const
{
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    return nullptr;
}
