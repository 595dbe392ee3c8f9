/*
 * Measures the pages by jumping to each in turn, which moves the reader, so the chosen page must
 * be jumped to again at the end.
 */
#include "imaging/imagepages.h"

#include <QImageReader>

namespace {

qint64 Area(const QSize& size)
{
    // Widened before multiplying: 60000 x 60000 is 3,600,000,000, too much for a 32-bit int.
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

} // namespace

int SeekLargestPage(QImageReader& reader)
{
    const int pages = reader.imageCount();
    if (pages < 2)
        return 0;
    qint64 largest = Area(reader.size());
    int chosen = 0;
    for (int page = 0; page < pages; ++page) {
        // Pages after one that cannot be reached are not considered.
        if (!reader.jumpToImage(page))
            break;
        const qint64 area = Area(reader.size());
        if (area > largest) {
            largest = area;
            chosen = page;
        }
    }
    if (!reader.jumpToImage(chosen)) {
        // A reader that cannot go back reads its file from the start again.
        if (!reader.fileName().isEmpty())
            reader.setFileName(reader.fileName());
        return 0;
    }
    return chosen;
}
