/*
 * Checks the images built into the Qt resources against hand-kept name lists. ExpectedImages turns
 * the lists into resource paths with pixel sizes, and the tests all start from that result. One
 * loads each path, one compares the resource tree with the list in both directions and looks at
 * the stored bytes, and one compares the decoded pixels. The fixture registers the resources
 * before the first lookup.
 */
#include "resources/qtresources.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QResource>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The images as the program's parts know them: name(size) for the icons.
const char kIcons[] =
    "folder_closed(16), family(16), family(24), link(24), cursor_chromakey(24), cursor_chromakey(16), print(24), "
    "family_remove(24), folder_configure(24), job(16), job(24), images_add(24), job_properties(24), "
    "uploaded_remove(24), families(16), families(24), file_import(24), job_new(24), family_new(24), folder_red(24), "
    "uploaded(24), upload(24), filter_off(24), subjects(24), subjects(16), image_disk(16), subject_new(24), "
    "folder_blue(24), image(16), image(24), bullet_ball_grey(16), folder_new(24), job_open(24), toolbox(16), "
    "toolbox(24), link_add(24), cursor_crop(16), cursor_crop(24), cursor(24), cursor(16), order(16), filter(24), "
    "folder(16), folder(24), subject(16), subject(24), folder_add(24), folders(24), folders(16), "
    "uploaded_refresh(24), link_remove(24), notebook(24), notebook(16), subject_remove(24), images(24), "
    "folder_green(24), folder_remove(24), job_save(24), file_export(24), image_heights(24)";
const char kSymbols[] = "add, new, edit, help, info, node, blank, erase, image, bullet_triangle_grey, node_expanded, "
                        "accept, cancel, delete, folder, arrow_down, arrow_left, remove, process, search, arrow_up, "
                        "arrow_right";
const char kButtons[] = "add, new, edit, help, info, next, previous, accept, delete, process";
const char kTwoStateButtons[] = "square_big, square_small, arrow_down, arrow_up, arrow_left, arrow_right, ball_yellow, "
                                "ball_blue, ball_red, ball_green, ball_cyan, ball_magenta, ball_cw, ball_ccw";

struct Expected {
    QString path;
    int size;
};

QStringList Names(const char* list)
{
    // The separator is comma plus space, so a list literal that continues on the next line must
    // end its first part with both, or two names run together.
    return QString::fromLatin1(list).split(QStringLiteral(", "));
}

QList<Expected> ExpectedImages()
{
    QList<Expected> images;
    // For example, "family(16)" gives the name family and the size 16, hence ":/icons/16/family"
    // at 16 pixels. An entry of another form is reported and left out, so the total falls short as
    // well.
    const QRegularExpression icon(QStringLiteral("^(\\w+)\\((16|24)\\)$"));
    for (const QString& entry : Names(kIcons)) {
        const QRegularExpressionMatch match = icon.match(entry);
        if (match.hasMatch())
            images << Expected{QStringLiteral(":/icons/%1/%2").arg(match.captured(2), match.captured(1)),
                               match.captured(2).toInt()};
        else
            ADD_FAILURE() << entry.toStdString();
    }
    for (const QString& name : Names(kSymbols))
        images << Expected{QStringLiteral(":/symbol/") + name, 16};
    for (const QString& name : Names(kButtons))
        images << Expected{QStringLiteral(":/buttons/") + name, 24};
    // Each name stands for two files: "ball_cw" gives ":/buttons/ball_cw_up" and
    // ":/buttons/ball_cw_down".
    for (const QString& name : Names(kTwoStateButtons)) {
        images << Expected{QStringLiteral(":/buttons/%1_up").arg(name), 24};
        images << Expected{QStringLiteral(":/buttons/%1_down").arg(name), 24};
    }
    return images;
}

class QtResourcesTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first test of the suite, not before each test.
    static void SetUpTestSuite() { InitQtResources(); }
};

TEST_F(QtResourcesTest, EveryImageLoadsFromItsPathAtItsSize)
{
    const QList<Expected> images = ExpectedImages();
    // 60 icons, 22 symbols, 10 buttons and 14 two-state buttons counted twice make 120; adding a
    // name to a list means raising this number.
    EXPECT_EQ(images.size(), 120);
    for (const Expected& image : images) {
        // The paths carry no file extension, so Qt recognises the format from the content.
        const QImage loaded(image.path);
        ASSERT_FALSE(loaded.isNull()) << image.path.toStdString();
        EXPECT_EQ(loaded.size(), QSize(image.size, image.size)) << image.path.toStdString();
    }
}

TEST_F(QtResourcesTest, TheResourceTreeHoldsTheseImagesAndNothingElseAllStoredAsTheyAre)
{
    QSet<QString> expected;
    for (const Expected& image : ExpectedImages())
        expected << image.path;
    QSet<QString> found;
    for (const char* folder : {":/icons", ":/symbol", ":/buttons"}) {
        QDirIterator it(QString::fromLatin1(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found << path;
            const QResource resource(path);
            // QResource::data() returns the bytes as stored, so the signature check below relies
            // on the entry being uncompressed.
            EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression) << path.toStdString();
            // The size is tested first because the comparison reads eight bytes straight from the
            // resource memory.
            EXPECT_TRUE(resource.data() && resource.size() > 8
                        && QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), 8)
                               == QByteArray("\x89PNG\r\n\x1a\n", 8))
                << path.toStdString();
        }
    }
    // Set equality fails for a listed image that is absent as well as for a file nobody listed.
    EXPECT_EQ(found, expected);
}

// Each image is drawn for its name: no two of a folder are alike, a button's two states
// differ, and only the blank symbol shows nothing.
TEST_F(QtResourcesTest, ImagesAreDistinctAndOnlyTheBlankSymbolIsEmpty)
{
    QHash<QByteArray, QString> seen;
    for (const Expected& image : ExpectedImages()) {
        // One common format makes equal pictures equal byte for byte, whatever their stored colour
        // type; at four bytes a pixel the rows have no padding.
        const QImage loaded = QImage(image.path).convertToFormat(QImage::Format_ARGB32);
        const QByteArray pixels(reinterpret_cast<const char*>(loaded.constBits()), int(loaded.sizeInBytes()));
        // Drops the file name: ":/icons/16/family" becomes ":/icons/16", so the same drawing may
        // appear in both icon sizes.
        const QString folder = image.path.section(QLatin1Char('/'), 0, -2);
        const QByteArray key = folder.toUtf8() + '\0' + pixels;
        EXPECT_FALSE(seen.contains(key)) << image.path.toStdString() << " looks like " << seen.value(key).toStdString();
        seen.insert(key, image.path);

        bool visible = false;
        for (int y = 0; y < loaded.height() && !visible; ++y) {
            for (int x = 0; x < loaded.width() && !visible; ++x)
                visible = qAlpha(loaded.pixel(x, y)) != 0;
        }
        // Checked both ways: the blank symbol must have no pixel with alpha above zero, and every
        // other image at least one.
        EXPECT_EQ(visible, image.path != QLatin1String(":/symbol/blank")) << image.path.toStdString();
    }
}

} // namespace
