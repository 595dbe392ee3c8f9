// Backgrounds named by a detail value of the subject an image is matched to: a value is a
// name in the graphics folders, never a path elsewhere on the disk.

#include "imagesjob.h"

#include "document/core/jobpaths.h"
#include "document/details/detailsfields.h"
#include "modes/images/graphicnames.h"
#include "platform/variant.h"

using namespace imagestest;

namespace {

// Points the program's graphics search paths at a temporary folder for one test and keeps a second
// folder for files that must stay out of reach. The paths are shared state, so SetUp copies them
// and TearDown puts the copy back; otherwise later tests in the same run would search a deleted
// folder.
class GraphicField : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_graphics.isValid() && m_outside.isValid());
        m_savedPaths = GraphicSearchPaths();
        GraphicSearchPaths()[0] = QStringList{m_graphics.path()};
        GraphicSearchPaths()[1] = QStringList();
        Picture(m_graphics.filePath(QStringLiteral("blue.png")), Qt::blue);
        Picture(m_outside.filePath(QStringLiteral("secret.png")), Qt::red);
        // QImage::save does not create folders, so inner has to exist before green.png is written
        // into it.
        QDir(m_graphics.path()).mkdir(QStringLiteral("inner"));
        Picture(m_graphics.filePath(QStringLiteral("inner/green.png")), Qt::green);
    }
    void TearDown() override { GraphicSearchPaths() = m_savedPaths; }

    // Returns void because ASSERT_TRUE leaves a function without a value. A failed save ends this
    // helper, not SetUp, but the recorded failure still keeps the test body from running.
    static void Picture(const QString& file, Qt::GlobalColor colour)
    {
        QImage pixels(40, 30, QImage::Format_RGB32);
        pixels.fill(colour);
        ASSERT_TRUE(pixels.save(file));
    }

    QTemporaryDir m_graphics;
    QTemporaryDir m_outside;
    SearchPathPair m_savedPaths;
};

struct NameCase {
    const char* name;
    QString value; // "%out" stands for the folder outside the graphics folders
    bool found;
};

TEST_F(GraphicField, OnlyNamesInsideTheGraphicsFoldersResolve)
{
    ImagesJob job(kJobFile);
    const QString outside = m_outside.path();
    // The two temporary folders share a parent, so "../" plus the outside folder's name leads to a
    // file that exists, and the refusal cannot come from a missing file. AbsolutePathInside also
    // names a real picture and is still refused: the form of the value decides, not just where it
    // leads.
    const NameCase cases[] = {
        {"PlainName", QStringLiteral("blue.png"), true},
        {"NameWithoutExtension", QStringLiteral("blue"), true},
        {"SubfolderName", QStringLiteral("inner/green.png"), true},
        {"AbsolutePathOutside", outside + QStringLiteral("/secret.png"), false},
        {"AbsolutePathInside", m_graphics.filePath(QStringLiteral("blue.png")), false},
        {"ClimbsOut", QStringLiteral("../") + QFileInfo(outside).fileName() + QStringLiteral("/secret.png"), false},
        {"ClimbsOutBackslashes", QStringLiteral("inner\\..\\..\\secret.png"), false},
        {"HomeFolder", QStringLiteral("~/secret.png"), false},
        {"Missing", QStringLiteral("nothing.png"), false},
        {"Empty", QString(), false},
    };
    for (const NameCase& c : cases) {
        const CStringW path = ResolveGraphicName(job.Document(), c.value.toStdU16String(), GraphicFolders());
        // An empty path is how ResolveGraphicName reports that nothing was found.
        EXPECT_EQ(!path.empty(), c.found) << c.name;
    }
}

TEST_F(GraphicField, BackgroundFromFieldSkipsValuesThatArePaths)
{
    ImagesJob job(kJobFile);
    CTheDocument& document = job.Document();
    const QList<CObjectID> images = job.AddImages(3);
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(u"backdrop"), QStringLiteral("Backdrop")));
    document.SetItemDetailFields(fields);
    const QString values[] = {QStringLiteral("blue"), m_outside.filePath(QStringLiteral("secret.png")),
                              QStringLiteral("blue")};
    for (int i = 0; i < 3; ++i) {
        const CObjectID subject = document.AddItemWithFlags(CObjectID(), false);
        document.SetItemDetailValue(subject, CObjectID(u"backdrop"), VariantFromQString(values[i]));
        // The match takes the image's number, counted from 1, while images and values are indexed
        // from 0.
        document.MatchToItem(i + 1, subject);
    }
    job.ShowView(3, 1);
    job.View().OnCommand(EditCommand::SelectAll);

    // The result counts the images that got a background: the first and the third of the three
    // selected.
    EXPECT_EQ(job.View().SetFromField(false, QStringLiteral("Backdrop")), 2);
    const CObjectID first = document.GetImageBackgroundId(images.at(0));
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_TRUE(document.IsImageBackgroundOn(images.at(0)));
    // The value that is a path outside is never loaded.
    EXPECT_TRUE(document.GetImageBackgroundId(images.at(1)).IsEmpty());
    EXPECT_FALSE(document.IsImageBackgroundOn(images.at(1)));
    // One value loads once: both images share the background.
    EXPECT_EQ(document.GetImageBackgroundId(images.at(2)), first);
}

} // namespace
