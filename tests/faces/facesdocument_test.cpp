// The face engine at work in a job: subjects made from the unmatched images of the same and
// of different people, faces of an older engine detected again, the face checks of matched
// images comparing real templates, and the faces stored alike whether one thread or several
// analysed the pictures, on both stores.

#include "../document/core/sqljobmaker.h"
#include "../document/core/wkzjobmaker.h"

#include "app/busyapp.h"
#include "document/details/detailsbulksettings.h"
#include "document/store/busyindicator.h"
#include "document/images/imagetypes.h"
#include "document/match/matchobjects.h"
#include "faces/detailsfromimages.h"
#include "faces/facesdlib.h"
#include "faces/facetemplates.h"
#include "faces/imagefaces.h"
#include "faces/matchfaces.h"
#include "imaging/ovuimage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTransform>
#include "lighting.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// A file that cannot be read gives a null image here without an error, so a missing demo photo
// shows up only later, in the checks on faces.
QImage Sample(int number)
{
    return QImage(FacesEngine::ModelsFolder() + QStringLiteral("/demo/sample%1.jpg").arg(number));
}

// The portrait around the face of the sample photo whose capture centre is nearest x.
QImage Portrait(int sample, double x)
{
    const QImage image = Sample(sample);
    const FacesPtr faces = FacesEngine::Create();
    CImageFace nearest;
    // Capture positions are fractions of the picture, so no face lies as far as 2 from x and the
    // first one found is taken until a nearer one turns up.
    double distance = 2;
    for (const CImageFace& face : faces->analyseFaces(image, {0, 50.0})) {
        if (std::fabs(face.CaptureX - x) < distance) {
            distance = std::fabs(face.CaptureX - x);
            nearest = face;
        }
    }
    // The frame is three face widths wide and centred on the face; it starts 1.2 face heights
    // above the centre and leaves 1.8 below. In a picture 800 wide, a face at 0.5 with a width of
    // 0.125 gives a left edge of 250 and a width of 300, so its middle is at 400.
    const QRect area(int((nearest.CaptureX - 1.5 * nearest.CaptureCX) * image.width()),
                     int((nearest.CaptureY - 1.2 * nearest.CaptureCY) * image.height()),
                     int(3 * nearest.CaptureCX * image.width()), int(3 * nearest.CaptureCY * image.height()));
    // Copying an area beyond the picture's edge would fill the rest with blank pixels, so the
    // frame is clipped to the picture first.
    return image.copy(area.intersected(image.rect()));
}

// Puts the real engine behind the program's face service for one test. Both the service maker and
// the settings for subjects outlast a test, so the destructor puts them back even when an
// assertion ended the body early.
class FacesInAJob : public ::testing::Test {
protected:
    // Setting a maker returns the one it replaces, which is kept for the destructor.
    FacesInAJob() : m_previous(SetFacesServiceMaker(&FacesEngine::Create)) {}
    ~FacesInAJob() override
    {
        SetFacesServiceMaker(m_previous);
        SetDetailsFromImagesSettings(DetailsKindSubjects, DetailsFromImagesSettings());
    }

    // An individual image of the picture, as a JPEG file imports.
    CObjectID AddImage(const QString& name, const QImage& picture)
    {
        // The picture goes through a JPEG file, so the engine sees compressed pixels and not the
        // exact ones the test made.
        const QString path = maker.Dir() + QLatin1Char('/') + name + QStringLiteral(".jpg");
        // The function returns an id, which rules out ASSERT; a failed step is recorded and the
        // import goes on.
        EXPECT_TRUE(picture.save(path, "JPEG", 92));
        CNewImageInfo info;
        EXPECT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK);
        EXPECT_EQ(info.Bitmap->LoadFile(path, 24), S_OK);
        info.Path = (name + QStringLiteral(".jpg")).toStdU16String();
        return document.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }

    // The key is empty for an image that is matched to nothing. Tests check for that before
    // comparing two keys, because two unmatched images would otherwise count as equal.
    CObjectID MatchedTo(const CObjectID& image) { return match::GetImageMatchObject(document.Impl(), image).key; }

    WkzJobMaker maker;
    // Refers into the maker, so the maker has to be declared before it.
    CTheDocument& document = maker.Document();
    FacesServiceMaker m_previous;
};

TEST_F(FacesInAJob, SubjectsFromImagesGroupThePicturesOfOnePerson)
{
    const QImage anna = Portrait(3, 0.83);
    const CObjectID a = AddImage(QStringLiteral("anna"), anna);
    // Mirrored and shrunk to 0.8, the second picture shares no pixels in place with the first, so
    // only the face can bring the two together.
    const CObjectID b = AddImage(
        QStringLiteral("anna-again"),
        anna.mirrored(true, false).scaled(anna.size() * 0.8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const CObjectID c = AddImage(QStringLiteral("bea"), Portrait(6, 0.19));
    DetailsFromImagesSettings settings;
    // Grouping by face has to be switched on; the destructor returns the settings to their
    // defaults.
    settings.MatchFaces = true;
    SetDetailsFromImagesSettings(DetailsKindSubjects, settings);

    DetailsFromImagesManager(document.Impl()).CreateItemsFromImages(CObjectID(), {a, b, c});

    EXPECT_EQ(document.GetItems().size(), 2);
    ASSERT_FALSE(MatchedTo(a).IsEmpty());
    EXPECT_EQ(MatchedTo(a), MatchedTo(b));
    ASSERT_FALSE(MatchedTo(c).IsEmpty());
    EXPECT_NE(MatchedTo(c), MatchedTo(a));
    // Making the subjects also leaves the detected face stored with each image, marked with this
    // engine's template type.
    for (const CObjectID& image : {a, b, c}) {
        const QList<CImageFace> faces = document.GetImageFaces(image);
        ASSERT_EQ(faces.size(), 1);
        EXPECT_EQ(faces[0].TemplateType, FacesEngine::kTemplateType);
    }
}

// Three pictures of each of three people as a lab takes them: the mirror image (the head
// turned the other way), tilted, closer, smaller, in more or less light. Each person becomes
// one subject of their three pictures.
TEST_F(FacesInAJob, SubjectsFromImagesMakeOneSubjectOfEachPersonAcrossPosesAndLight)
{
    const QImage carla = Portrait(3, 0.61);
    const QImage anna = Portrait(3, 0.83);
    const QImage bea = Portrait(6, 0.19);
    // The first picture of each person is the plain portrait and the others are altered copies.
    // Carla's third loses a tenth at the left, top and right but nothing at the bottom, which
    // makes her face larger in the frame.
    const QList<QList<QImage>> people = {
        {carla, Lit(carla.mirrored(true, false), 1.3),
         Lit(carla.copy(carla.rect().adjusted(carla.width() / 10, carla.height() / 10, -carla.width() / 10, 0)), 0.7)},
        {anna, anna.mirrored(true, false), Lit(anna.transformed(QTransform().rotate(10), Qt::SmoothTransformation), 1.4)},
        {bea, Lit(bea.scaled(bea.size() * 0.7, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 0.6),
         bea.mirrored(true, false)},
    };
    QList<QList<CObjectID>> images;
    // The same ids twice: in one flat list for the call, and by person for the checks after it.
    QList<CObjectID> all;
    for (int p = 0; p < people.size(); ++p) {
        images << QList<CObjectID>();
        for (int i = 0; i < people[p].size(); ++i) {
            images[p] << AddImage(QStringLiteral("person%1-%2").arg(p).arg(i), people[p][i]);
            all << images[p].last();
        }
    }
    DetailsFromImagesSettings settings;
    settings.MatchFaces = true;
    SetDetailsFromImagesSettings(DetailsKindSubjects, settings);

    DetailsFromImagesManager(document.Impl()).CreateItemsFromImages(CObjectID(), all);

    EXPECT_EQ(document.GetItems().size(), 3);
    // Each picture is compared with the first of its person, and the first pictures with each
    // other, in the pairs 0-1, 0-2 and 1-2. Together these show that no two people share a
    // subject.
    for (int p = 0; p < images.size(); ++p) {
        ASSERT_FALSE(MatchedTo(images[p][0]).IsEmpty()) << "person " << p;
        for (const CObjectID& image : images[p])
            EXPECT_EQ(MatchedTo(image), MatchedTo(images[p][0])) << "person " << p;
        for (int q = p + 1; q < images.size(); ++q)
            EXPECT_NE(MatchedTo(images[q][0]), MatchedTo(images[p][0])) << "persons " << p << " and " << q;
    }
}

// A stored face counts only if its template type is the service's own. The test first shows that a
// foreign face is kept out of the comparison, then that detecting again replaces it and lets the
// comparison see two people.
TEST_F(FacesInAJob, FacesOfAnotherEngineAreDetectedAgainAndNeverCompared)
{
    const CObjectID a = AddImage(QStringLiteral("anna"), Portrait(3, 0.83));
    CImageFace old;
    // Any type other than the engine's own would do. The 300 equal bytes are no template of this
    // engine, so passing them to it would be wrong.
    old.TemplateType = 2460234;
    old.TemplateValue = FaceTemplateToStored(QByteArray(300, 'x'));
    old.CaptureX = old.CaptureY = 0.5;
    old.CaptureCX = old.CaptureCY = 0.3;
    document.SetImageFaces(a, {old});
    const FacesPtr faces = AcquireFacesService(-1);
    ASSERT_TRUE(faces);
    EXPECT_TRUE(ImageFaces::NeedsDetecting(document.Impl(), *faces, a));

    // The checks leave such faces alone rather than hand their bytes to the engine.
    const CObjectID b = AddImage(QStringLiteral("bea"), Portrait(6, 0.19));
    // Only the second picture is detected here, so the subject holds one foreign face and one
    // current one when it is first checked.
    ImageFaces::DetectFacesInImages(document.Impl(), *faces, {b}, {});
    document.MatchToItem(1, CObjectID(u"S1"));
    document.MatchToItem(2, CObjectID(u"S1"));
    const CObjectRef subject(COrderObject::Subject, CObjectID(u"S1"));
    // False does not mean that the faces agree, only that there are no two comparable templates to
    // disagree.
    EXPECT_FALSE(MatchFaces::IsObjectMismatched(document.Impl(), subject, faces));

    CCropScale whole;
    // This call detects because the stored type is foreign, and it stores what it finds: the next
    // two checks read the document again and see the new face.
    const QList<CImageFace> found = ImageFaces::GetImageFacesDetecting(document.Impl(), *faces, a, whole);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].TemplateType, FacesEngine::kTemplateType);
    EXPECT_FALSE(ImageFaces::NeedsDetecting(document.Impl(), *faces, a));
    EXPECT_TRUE(MatchFaces::IsObjectMismatched(document.Impl(), subject, faces)) << "two people under one subject";
}

// Two pictures of one person pass the check; adding a third picture, of someone else, to the same
// subject makes it fail. All faces are detected beforehand, so the checks work from stored
// templates.
TEST_F(FacesInAJob, TheMatchChecksCompareTheStoredTemplates)
{
    const QImage anna = Portrait(3, 0.83);
    const CObjectID a = AddImage(QStringLiteral("anna"), anna);
    const CObjectID b = AddImage(QStringLiteral("anna-small"), anna.scaled(anna.size() * 0.7));
    const CObjectID c = AddImage(QStringLiteral("bea"), Portrait(6, 0.19));
    const FacesPtr faces = AcquireFacesService(-1);
    ASSERT_TRUE(faces);
    ASSERT_TRUE(ImageFaces::DetectFacesInImages(document.Impl(), *faces, {a, b, c}, {}));
    document.MatchToItem(1, CObjectID(u"S1"));
    document.MatchToItem(2, CObjectID(u"S1"));
    const QList<CObjectID> entries = document.GetMatchEntries();
    EXPECT_FALSE(MatchFaces::IsMatchMismatched(document.Impl(), entries[0], faces));
    document.MatchToItem(3, CObjectID(u"S1"));
    // The entries are read again, so the check does not rest on a list taken before the third
    // match.
    EXPECT_TRUE(MatchFaces::IsMatchMismatched(document.Impl(), document.GetMatchEntries()[0], faces));
}

// The picture as an individual image of the document, as a JPEG file imports.
CObjectID AddPicture(CTheDocument& document, const QString& folder, const QString& name, const QImage& picture)
{
    // The folder and document are passed in, so the tests that run on either store can share this
    // without the fixture above.
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".jpg");
    EXPECT_TRUE(picture.save(path, "JPEG", 92));
    CNewImageInfo info;
    EXPECT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK);
    EXPECT_EQ(info.Bitmap->LoadFile(path, 24), S_OK);
    info.Path = (name + QStringLiteral(".jpg")).toStdU16String();
    return document.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
}

// Every face of the sample photos, cut out around it, each also mirrored.
QList<QImage> Portraits()
{
    QList<QImage> portraits;
    const FacesPtr faces = FacesEngine::Create();
    // Each face adds two neighbouring entries, the portrait and its mirror image, so the list has
    // twice as many pictures as faces were found.
    for (int sample = 1; sample <= 6; ++sample) {
        const QImage image = Sample(sample);
        for (const CImageFace& face : faces->analyseFaces(image, {0, 50.0})) {
            // The same frame as in Portrait(), so both helpers cut a face out alike.
            const QRect area(int((face.CaptureX - 1.5 * face.CaptureCX) * image.width()),
                             int((face.CaptureY - 1.2 * face.CaptureCY) * image.height()),
                             int(3 * face.CaptureCX * image.width()), int(3 * face.CaptureCY * image.height()));
            const QImage portrait = image.copy(area.intersected(image.rect()));
            portraits << portrait << portrait.mirrored(true, false);
        }
    }
    return portraits;
}

// Faces are compared by position in the list, so a different order fails as well. A wrong count
// leaves only this function, and the caller goes on to the next picture.
void ExpectSameFaces(const QList<CImageFace>& found, const QList<CImageFace>& expected, int picture)
{
    ASSERT_EQ(found.size(), expected.size()) << "picture " << picture;
    for (int i = 0; i < found.size(); ++i) {
        const CImageFace& a = found[i];
        const CImageFace& b = expected[i];
        // Templates, angles and scores must be exactly equal, since the number of threads may not
        // change the result. The rectangles go through QRectF, whose comparison allows for tiny
        // rounding differences.
        EXPECT_EQ(a.TemplateValue, b.TemplateValue) << "picture " << picture << " face " << i;
        EXPECT_EQ(QRectF(a.CaptureX, a.CaptureY, a.CaptureCX, a.CaptureCY),
                  QRectF(b.CaptureX, b.CaptureY, b.CaptureCX, b.CaptureCY))
            << "picture " << picture << " face " << i;
        EXPECT_EQ(a.YawAngle, b.YawAngle) << "picture " << picture << " face " << i;
        EXPECT_EQ(a.LeftEyeEstimate.Score, b.LeftEyeEstimate.Score) << "picture " << picture << " face " << i;
        EXPECT_EQ(a.Landmarks[20].y, b.Landmarks[20].y) << "picture " << picture << " face " << i;
    }
}

// The base for tests that run on both stores. The maker is created only once its store is known to
// be available, which is why it is held by pointer and stays null in a skipped test.
template <class Maker>
class FacesOnThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty text means the store can be used; otherwise it is the reason shown for the
        // skip.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        maker = std::make_unique<Maker>();
    }
    // The thread count is set for the engine as a whole, not for one service object, so it would
    // carry over into later tests if it were left.
    void TearDown() override { FacesEngine::SetAnalysisThreads(0); }

    QTemporaryDir files;
    std::unique_ptr<Maker> maker;
};

// A typed suite is declared here, then its tests are defined, then registered by name and last
// instantiated for each maker; the end of the file does the last two steps.
TYPED_TEST_SUITE_P(FacesOnThreads);

// Each picture twice in the job: the first images analysed on one thread, the second on
// several; more pictures than a batch stores at once, of one face, of several and of none.
TYPED_TEST_P(FacesOnThreads, SeveralThreadsStoreTheFacesOneThreadStores)
{
    // The 34 portraits and the two pictures inserted below make 36. If the samples gave fewer
    // portraits, the size check would stop the test before any index is used.
    QList<QImage> pictures = Portraits().mid(0, 34);
    // The lower index is inserted first, so the second insertion does not move it: the whole photo
    // stays at 3 and the empty picture is at 7.
    pictures.insert(3, Sample(5));
    pictures.insert(7, QImage(320, 240, QImage::Format_RGB32));
    // A new QImage holds undefined pixels, so it is filled to make sure there is no face in it.
    pictures[7].fill(Qt::gray);
    ASSERT_EQ(pictures.size(), 36);
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    CTheDocument& document = this->maker->Document();
    QList<CObjectID> first, second;
    for (int i = 0; i < pictures.size(); ++i)
        first << AddPicture(document, this->files.path(), QStringLiteral("a%1").arg(i), pictures[i]);
    for (int i = 0; i < pictures.size(); ++i)
        second << AddPicture(document, this->files.path(), QStringLiteral("b%1").arg(i), pictures[i]);
    const FacesPtr faces = FacesEngine::Create();

    FacesEngine::SetAnalysisThreads(1);
    QList<int> steps;
    // Returning true lets the run go on; returning false would cancel it.
    ASSERT_TRUE(ImageFaces::DetectFacesInImages(document.Impl(), *faces, first, [&steps](int done) {
        steps << done;
        return true;
    }));
    FacesEngine::SetAnalysisThreads(4);
    ASSERT_TRUE(ImageFaces::DetectFacesInImages(document.Impl(), *faces, second, {}));

    // Must hold before the first and last steps are read, as those calls need a list that is not
    // empty. The steps then run from 0 to 36 without falling back.
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.first(), 0);
    EXPECT_EQ(steps.last(), int(pictures.size()));
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    int found = 0;
    for (int i = 0; i < pictures.size(); ++i) {
        EXPECT_FALSE(ImageFaces::NeedsDetecting(document.Impl(), *faces, second[i]));
        const QList<CImageFace> expected = document.GetImageFaces(first[i]);
        ExpectSameFaces(document.GetImageFaces(second[i]), expected, i);
        found += expected.size();
    }
    // The three checks from here keep the comparison honest: two runs that found nothing would
    // agree as well, so the grey picture must have no face, the whole photo several, and the total
    // must be large enough.
    EXPECT_TRUE(document.GetImageFaces(first[7]).isEmpty());
    EXPECT_GE(document.GetImageFaces(first[3]).size(), 3);
    EXPECT_GE(found, 30) << "too few faces to tell";
}

// A face service whose analysis takes a while: a face whose template is the picture's width.
// It finds no one again.
class SlowFaces : public Faces {
    // Accepts templates and drops them. Together with the empty search result this means that no
    // face is recognised as one seen before.
    class NoIndex : public TemplateIndex {
    public:
        void add(const QString&, const QByteArray&) override {}
    };

public:
    // The time limits in the tests below are multiples of this, so changing it moves them along.
    static constexpr int kMilliseconds = 300;

    QString name() override { return QStringLiteral("slow"); }
    int templateType() override { return 77; }
    QRect smallestFaceRect(const QImage&, const MinFaceSize&) override { return QRect(); }
    QList<QRect> faceRects(const QImage&, const MinFaceSize&) override { return {}; }
    QList<CImageFace> analyseFaces(const QImage& picture, const MinFaceSize&) override
    {
        // Blocks the thread it is called on, so a caller that analysed on the window's thread
        // would freeze the event loop for the whole time.
        std::this_thread::sleep_for(std::chrono::milliseconds(kMilliseconds));
        CImageFace face;
        // The type has to be the service's own, or the stored face would still count as needing
        // detection.
        face.TemplateType = templateType();
        // The width tells the pictures apart: a picture 103 wide gets the template "103".
        face.TemplateValue = QByteArray::number(picture.width());
        face.CaptureX = face.CaptureY = 0.5;
        face.CaptureCX = face.CaptureCY = 0.2;
        return {face};
    }
    double verify(const QByteArray&, const QByteArray&) override { return 0; }
    QSharedPointer<TemplateIndex> createTemplateIndex() override { return QSharedPointer<NoIndex>::create(); }
    SearchResult search(TemplateIndex*, const QByteArray&, unsigned) override { return {}; }
};

// What the window would see while the faces are analysed: how long at most the program
// did not ask after the progress, and whether the event loop ran.
struct Watch {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QList<int> steps;
    bool drew = false;

    // The clock starts with the object, so the wait before the first call counts as a gap too.
    Watch() { clock.start(); }
    // Called as the progress function. It notes the time since the previous call and keeps the
    // longest; it returns true, so it does not cancel.
    bool step(int begun)
    {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
        steps << begun;
        return true;
    }
};

template <class Maker>
class SlowFacesInAJob : public FacesOnThreads<Maker> {
protected:
    // Picture i is 100 + i wide, which SlowFaces turns into its template, so a stored face can be
    // traced back to its picture. The names start again at p0 with each call.
    QList<CObjectID> AddPictures(int count)
    {
        QList<CObjectID> images;
        for (int i = 0; i < count; ++i) {
            QImage picture(100 + i, 80, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            images << AddPicture(this->maker->Document(), this->files.path(), QStringLiteral("p%1").arg(i), picture);
        }
        return images;
    }
    SlowFaces faces;
};

TYPED_TEST_SUITE_P(SlowFacesInAJob);

TYPED_TEST_P(SlowFacesInAJob, TheWindowDrawsAndTheProgressIsAskedWhileThePicturesAreAnalysed)
{
    const QList<CObjectID> images = this->AddPictures(5);
    Watch watch;
    // The timer fires only when events are processed, and the test runs no event loop itself, so
    // the flag is set only if the detection lets events through.
    QTimer::singleShot(0, [&watch] { watch.drew = true; });
    ASSERT_TRUE(ImageFaces::DetectFacesInImages(this->maker->Document().Impl(), this->faces, images,
                                                [&watch](int begun) { return watch.step(begun); }));
    // Five pictures of 300 ms need at least 1500 ms when they are analysed one after the other, as
    // this service does with one thread.
    EXPECT_GE(watch.clock.elapsed(), 5 * SlowFaces::kMilliseconds);
    EXPECT_TRUE(watch.drew) << "the event loop never ran";
    // The limit is 200 ms, less than the 300 ms one picture takes, so the progress must be asked
    // during an analysis and not just between two.
    EXPECT_LT(watch.longestGap, 2 * SlowFaces::kMilliseconds / 3) << "the progress went unasked for too long";
    EXPECT_EQ(watch.steps.last(), 5);
    for (int i = 0; i < images.size(); ++i) {
        const QList<CImageFace> found = ImageFaces::GetImageFaces(this->maker->Document().Impl(), images[i]);
        ASSERT_EQ(found.size(), 1) << i;
        EXPECT_EQ(found[0].TemplateValue, QByteArray::number(100 + i)) << i;
    }

    // One picture alone, as the images view's commands detect them, draws as well.
    const QList<CObjectID> more = this->AddPictures(1);
    bool drew = false;
    // The first timer has already fired, so the call for a single picture needs one of its own.
    QTimer::singleShot(0, [&drew] { drew = true; });
    EXPECT_TRUE(ImageFaces::DetectFacesInImage(this->maker->Document().Impl(), this->faces, more[0], CCropScale()));
    EXPECT_TRUE(drew);
}

TYPED_TEST_P(SlowFacesInAJob, CancelStopsTheAnalysisWithinAMomentKeepingTheFacesFound)
{
    const QList<CObjectID> images = this->AddPictures(8);
    CTheDocumentImpl& store = this->maker->Document().Impl();
    QElapsedTimer clock;
    clock.start();
    const bool finished = ImageFaces::DetectFacesInImages(store, this->faces, images, [&clock](int) {
        // Turns false after 750 ms, in the middle of the third picture, when two should be
        // finished.
        return clock.elapsed() < 2 * SlowFaces::kMilliseconds + SlowFaces::kMilliseconds / 2;
    });
    EXPECT_FALSE(finished);
    // The limit is 1200 ms, while all eight pictures would take 2400, so the pictures not yet
    // begun must have been dropped.
    EXPECT_LT(clock.elapsed(), 4 * SlowFaces::kMilliseconds) << "the cancel waited for the pictures not begun";
    int analysed = 0;
    for (const CObjectID& image : images)
        analysed += ImageFaces::NeedsDetecting(store, this->faces, image) ? 0 : 1;
    // The faces found before the cancel must be stored, but not those of all eight pictures, or
    // the cancel would have had no effect.
    EXPECT_GE(analysed, 2);
    EXPECT_LT(analysed, images.size());
    EXPECT_FALSE(ImageFaces::NeedsDetecting(store, this->faces, images[0])) << "found faces are kept, in order";
}

// Subjects from unmatched images over pictures that take a while: the program's progress
// window comes up over the greyed main window, and its Cancel stops the analysis.
TEST(FacesProgress, SubjectsFromImagesShowTheProgressWindowWhoseCancelStops)
{
    WkzJobMaker maker;
    QTemporaryDir files;
    QList<CObjectID> images;
    // Twelve pictures of 300 ms take 3600 ms in full, which leaves room for the window to appear
    // and for Cancel to save a clear amount of time.
    const int count = 12;
    for (int i = 0; i < count; ++i) {
        QImage picture(100 + i, 80, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        images << AddPicture(maker.Document(), files.path(), QStringLiteral("p%1").arg(i), picture);
    }
    const FacesServiceMaker previousMaker = SetFacesServiceMaker([] { return FacesPtr(new SlowFaces); });
    // Setting an empty factory hands back the one in place, so that it can be restored at the end.
    const BusyIndicatorFactory previousBusy = SetBusyIndicatorFactory({});
    InstallBusyIndicator();
    QMainWindow main;
    main.show();
    SetBusyFrame(&main, {});
    DetailsFromImagesSettings settings;
    settings.MatchFaces = true;
    SetDetailsFromImagesSettings(DetailsKindSubjects, settings);

    QElapsedTimer clock;
    clock.start();
    // Stays at -1 until the window is first seen, which lets the check below tell "not shown" from
    // any real time.
    qint64 shown = -1;
    bool mainGreyed = false;
    QTimer look;
    // The call under test blocks this function, so the window is watched from a timer, which
    // itself gets its turn only while the analysis processes events.
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The program makes the dialog itself and the test has no pointer to it, so it is looked
        // for among the top-level windows.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(window);
            if (!dialog || !dialog->isVisible())
                continue;
            if (shown < 0) {
                // The time is noted before the screenshot is saved, so saving does not count
                // towards it.
                shown = clock.elapsed();
                testsupport::SaveScreenshot(*dialog, QStringLiteral("facesprogress"));
            }
            mainGreyed = !main.isEnabled();
            // Waiting until 1300 ms leaves the window on screen for several ticks before Cancel is
            // pressed. The button is found by its English caption.
            if (clock.elapsed() > 1300)
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Cancel"))
                        button->click();
        }
    });
    look.start(50);
    // Returns only when the run is complete or cancelled; all that the timer notes happens within
    // this call.
    DetailsFromImagesManager(maker.Document().Impl()).CreateItemsFromImages(CObjectID(), images);
    look.stop();
    const qint64 took = clock.elapsed();

    // The window is a local object, so the program must let go of it before the function ends. The
    // other global settings are put back here as well, ahead of the checks.
    SetBusyFrame(nullptr, {});
    SetBusyIndicatorFactory(previousBusy);
    SetFacesServiceMaker(previousMaker);
    SetDetailsFromImagesSettings(DetailsKindSubjects, DetailsFromImagesSettings());
    // The window comes up a second after the start, while the pictures are analysed.
    EXPECT_GE(shown, 0) << "no progress window";
    // The limit is 1800 ms, half of the full run.
    EXPECT_LT(shown, count * SlowFaces::kMilliseconds / 2) << "no progress window while the pictures were analysed";
    EXPECT_TRUE(mainGreyed);
    // The limit is 2400 ms, against 3600 for all twelve pictures, so the run must have ended soon
    // after the click at about 1300.
    EXPECT_LT(took, count * SlowFaces::kMilliseconds * 2 / 3) << "Cancel did not stop the analysis";
    // A cancel while faces are being analysed comes before any subject is made, so the job must be
    // left without items.
    EXPECT_TRUE(maker.Document().GetItems().isEmpty()) << "a cancelled run makes no subjects";
    EXPECT_TRUE(main.isEnabled());
}

// Each typed test has to be listed here by name, so a new one must be added to the list. The
// registration must come after the tests and before the instantiations.
REGISTER_TYPED_TEST_SUITE_P(SlowFacesInAJob, TheWindowDrawsAndTheProgressIsAskedWhileThePicturesAreAnalysed,
                            CancelStopsTheAnalysisWithinAMomentKeepingTheFacesFound);
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, SlowFacesInAJob, WkzJobMaker);
// The same tests on the SQL store; they are skipped when the maker reports that something is
// missing.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, SlowFacesInAJob, SqlJobMaker);

REGISTER_TYPED_TEST_SUITE_P(FacesOnThreads, SeveralThreadsStoreTheFacesOneThreadStores);
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, FacesOnThreads, WkzJobMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, FacesOnThreads, SqlJobMaker);

} // namespace
