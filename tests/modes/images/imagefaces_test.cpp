// The face commands of the images view: the crop fitted to a face, the crop setters, the face
// information text, Detect and Crop on a real portrait, and the faces bar.

#include "imagesjob.h"

#include "controls/sliderbutton.h"
#include "faces/facesdlib.h"
#include "faces/imagefaces.h"
#include "foundation/options.h"
#include "modes/images/imagefacesdlg.h"
#include "modes/images/imagefacetools.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace imagestest;

namespace {

// Tests face-driven cropping from its arithmetic up to the mouse. Hand-made faces go through the
// crop fit, the crop setters, the point helpers and the information text without a window. A
// portrait is then detected and cropped through the frame's command, and its stored crop is
// compared with one worked out from the stored landmarks. The remaining tests drive the faces bar
// and the image list with clicks and pointer moves and check the options, the document and the
// view afterwards. The options and the face service maker are shared by the whole process, so the
// tests set what they depend on before acting.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A face at (0.1, 0.4) of 0.2 x 0.3 whose points are given relative to it: eyes at y -0.06,
// ears at x -0.09 and 0.13 (so their middle is 0.02 right of the centre), nose at y 0.04,
// chin at y 0.1.
CImageFace TestFace(double pitch = 0)
{
    // The capture position is the centre of the face, and landmarks are added to it: the ears'
    // middle lies at 0.1 + 0.02 = 0.12 across the picture, the chin at 0.4 + 0.1 = 0.5 down.
    CImageFace face;
    face.CaptureX = 0.1;
    face.CaptureY = 0.4;
    face.CaptureCX = 0.2;
    face.CaptureCY = 0.3;
    face.PitchAngle = pitch;
    face.Landmarks[0] = {-0.04, -0.06};
    face.Landmarks[3] = {0.06, -0.06};
    face.Landmarks[12] = {-0.09, -0.02};
    face.Landmarks[13] = {0.13, -0.02};
    face.Landmarks[14] = {0.01, 0.04};
    face.Landmarks[20] = {0.01, 0.1};
    return face;
}

// One row of the crop table: the alignment options, the head's pitch, the crop before the call and
// the expected result. The offsets dx and dy and the size sizeCY are in hundredths of the picture,
// so 50 means its middle. When fits is false no crop may come back, and x, y and scale are not
// read.
struct CropCase {
    const char* name;
    bool alignX, alignY;
    int at;
    bool size;
    int dx, dy, sizeCY;
    double pitch;
    CCropScale start;
    bool fits;
    double x, y, scale;
};

// googletest finds this overload through the namespace of the type, so a failing case is reported
// by its name instead of as raw bytes.
void PrintTo(const CropCase& c, std::ostream* out)
{
    *out << c.name;
}

class CropToFace : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropToFace, PlacesTheFaceWhereTheOptionsAsk)
{
    const CropCase& c = GetParam();
    COptions options;
    options.FaceDetectAlignOnX = c.alignX;
    options.FaceDetectAlignOnY = c.alignY;
    options.FaceDetectAlignAtY = c.at;
    options.FaceDetectSizeOn = c.size;
    options.FaceDetectAlignDX = c.dx;
    // All three points get the same offset, so a row needs just one dy whichever point it aligns
    // at.
    options.FaceDetectAlignDY = {c.dy, c.dy, c.dy};
    options.FaceDetectSizeCY = c.sizeCY;
    const std::optional<CCropScale> crop = ImageFaceTools::CropToFace(TestFace(c.pitch), c.start, options);
    // Must stop the test on a mismatch: if a crop was expected and none came, the checks below
    // would have nothing to read.
    ASSERT_EQ(crop.has_value(), c.fits);
    if (!crop)
        return;
    // An axis that is not aligned must keep its start value. In the first row x becomes 0 - 0.12 =
    // -0.12 while y stays 0.2 and the scale 1.1; in the second y becomes 0.5 - 0.39 = 0.11 and x
    // stays 0.3.
    EXPECT_DOUBLE_EQ(crop->CropX, c.x);
    EXPECT_DOUBLE_EQ(crop->CropY, c.y);
    EXPECT_DOUBLE_EQ(crop->Scale, c.scale);
}

CCropScale Crop(double x, double y, double scale)
{
    CCropScale crop;
    crop.CropX = x;
    crop.CropY = y;
    crop.Scale = scale;
    return crop;
}

// Eyes' middle E = (0.01, -0.06), chin (0.01, 0.1): head top T = chin - (chin - E) * 2 =
// (0.01, -0.22) at pitch 0, 0.32 above the chin; the face point is the middle of E and the
// nose, (0.01, -0.01); the forehead the middle of T and E, (0.01, -0.14).
INSTANTIATE_TEST_SUITE_P(
    Cases, CropToFace,
    ::testing::Values(
        CropCase{"x only", true, false, 0, false, 0, 0, 0, 0, Crop(0.3, 0.2, 1.1), true, -0.12, 0.2, 1.1},
        CropCase{"y at the face point", false, true, FaceAlignFace, false, 0, 50, 0, 0, Crop(0.3, 0.2, 1), true, 0.3,
                 0.11, 1},
        CropCase{"y at the head top", false, true, FaceAlignHead, false, 0, 10, 0, 0, Crop(0, 0, 1), true, 0, -0.08, 1},
        CropCase{"y at the forehead", false, true, FaceAlignForehead, false, 0, 30, 0, 0, Crop(0, 0, 1), true, 0,
                 0.04, 1},
        // N = 0.64 / 0.32 = 2; ux = 0.12, ex = -0.38 * 2 + 0.38 = -0.38; uy = 0.39, ey = -0.11.
        CropCase{"x, y and size", true, true, FaceAlignFace, true, 50, 50, 64, 0, Crop(0, 0, 1), true, 0.76, 0.22, 2},
        CropCase{"size alone keeps the offsets", false, false, 0, true, 0, 0, 64, 0, Crop(0.05, 0.05, 1), true, 0.05,
                 0.05, 2},
        CropCase{"an offset beyond 1.5", true, false, 0, false, 200, 0, 0, 0, Crop(0, 0, 1), false, 0, 0, 0},
        CropCase{"a head turned a quarter up is too far", false, false, 0, true, 0, 0, 64, 0.25, Crop(0, 0, 1), false,
                 0, 0, 0},
        CropCase{"scale below the limit", false, false, 0, true, 0, 0, 1, 0, Crop(0, 0, 1), false, 0, 0, 0},
        // x = 0.68, then N = 3.75 moves it by 1.045 beyond the limit.
        CropCase{"sizing pushes the offset out", true, false, 0, true, 80, 0, 120, 0, Crop(0, 0, 1), false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CropCase>& info) {
        // googletest accepts letters, digits and underscores in a parameter name, and the names
        // must be unique in the suite. "x only" becomes "x_only", so two rows must differ in more
        // than punctuation.
        std::string name = info.param.name;
        // The cast to unsigned char is needed because isalnum is undefined for negative values,
        // which a plain char can hold.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(CropToFaceNotANumber, AFaceWithoutEarsCannotBeAlignedAcross)
{
    CImageFace face = TestFace();
    // One missing ear is enough: the middle of the ears needs both points, so the x alignment has
    // no target and the fit gives no crop. The y alignment does not use the ears, so the same face
    // still fits further down.
    face.Landmarks[12] = CFacePoint();
    COptions options;
    options.FaceDetectAlignOnX = true;
    options.FaceDetectAlignOnY = false;
    options.FaceDetectSizeOn = false;
    EXPECT_FALSE(ImageFaceTools::CropToFace(face, Crop(0, 0, 1), options));
    options.FaceDetectAlignOnX = false;
    options.FaceDetectAlignOnY = true;
    EXPECT_TRUE(ImageFaceTools::CropToFace(face, Crop(0, 0, 1), options));
}

// One value that is given to both setters, with the outcome expected from each. The expected
// offset or scale is read only where the matching flag says the value is taken.
struct SetterCase {
    double value;
    bool offsetTaken;
    double offset;
    bool scaleTaken;
    double scale;
};

void PrintTo(const SetterCase& c, std::ostream* out)
{
    *out << c.value;
}

class CropSetters : public ::testing::TestWithParam<SetterCase> {};

TEST_P(CropSetters, RoundToHundredthsAndKeepWithinTheLimits)
{
    const SetterCase& c = GetParam();
    // The start values differ from every accepted result in the table, except that a refused value
    // must leave them as they are. This tells a setter that did nothing from one that stored its
    // value.
    CCropScale crop = Crop(0.5, 0.5, 1);
    EXPECT_EQ(ImageFaceTools::SetCropOffset(crop, c.value, 0), c.offsetTaken);
    EXPECT_DOUBLE_EQ(crop.CropX, c.offsetTaken ? c.offset : 0.5);
    EXPECT_EQ(ImageFaceTools::SetCropScale(crop, c.value), c.scaleTaken);
    EXPECT_DOUBLE_EQ(crop.Scale, c.scaleTaken ? c.scale : 1);
}

INSTANTIATE_TEST_SUITE_P(Values, CropSetters,
                         ::testing::Values(SetterCase{0.125, true, 0.13, false, 0},
                                           SetterCase{-0.125, true, -0.13, false, 0},
                                           SetterCase{0.146, true, 0.15, true, 0.15},
                                           SetterCase{0.144, true, 0.14, false, 0},
                                           SetterCase{1.504, true, 1.5, true, 1.5},
                                           SetterCase{1.506, false, 0, true, 1.51},
                                           SetterCase{5.006, false, 0, false, 0},
                                           SetterCase{kNaN, false, 0, false, 0},
                                           SetterCase{1e12, false, 0, false, 0}));

TEST(FacePoints, NotANumberGivesZeroDistanceAndNoMiddle)
{
    EXPECT_DOUBLE_EQ(ImageFaceTools::PointDistance(0, 0, 3, 4), 5);
    // A point that is not a number gives distance 0 instead of passing the NaN on to the caller.
    EXPECT_DOUBLE_EQ(ImageFaceTools::PointDistance(kNaN, 0, 3, 4), 0);
    EXPECT_EQ(ImageFaceTools::PointMidpoint(0, 1, 2, 5), QPointF(1, 3));
    // Both y values are real numbers here; the NaN in one x must spoil the whole middle, so a
    // caller may test either coordinate. isnan is needed because NaN compares unequal even to
    // itself.
    EXPECT_TRUE(std::isnan(ImageFaceTools::PointMidpoint(0, 1, kNaN, 5).y()));
}

TEST(FaceInfo, OneLinePerFaceFromLeftToRight)
{
    CImageFace right;
    right.CaptureX = 0.75;
    right.CaptureY = 0.5;
    // Angles are kept in turns and printed in whole degrees: 0.0833 * 360 = 29.99 shows as 30, and
    // -0.05 * 360 as -18.
    right.PitchAngle = 0.0833;
    right.YawAngle = -0.05;
    // The first number is the state of the eye and the second is printed in brackets after it: 1
    // reads as Open, 0 as Closed, and both 2 and -1 as Unknown.
    right.LeftEyeEstimate = {1, 0.98};
    right.RightEyeEstimate = {2, 0.5};
    CImageFace left;
    left.CaptureX = 0.25;
    left.CaptureY = 0.125;
    left.LeftEyeEstimate = {0, 0.87};
    left.RightEyeEstimate = {-1, -1};
    // The right-hand face is passed first, so the numbering has to come from the horizontal
    // position and not from the order of the list.
    EXPECT_EQ(ImageFaceTools::FaceInfoText({right, left}),
              QStringLiteral("#1 0.25,0.125 left=Closed(0.87) right=Unknown(-1) pitch=0 yaw=0 roll=0\n"
                             "#2 0.75,0.5 left=Open(0.98) right=Unknown(0.5) pitch=30 yaw=-18 roll=0"));
    EXPECT_EQ(ImageFaceTools::FaceInfoText({}), QString());
}

// A portrait around the right-hand face of sample3 of the face-api photos.
QImage Portrait()
{
    // If the photo cannot be loaded the image is null, the copy is null too, and saving it fails,
    // which the caller asserts on.
    const QImage image(FacesEngine::ModelsFolder() + QStringLiteral("/demo/sample3.jpg"));
    return image.copy(QRect(int(0.7 * image.width()), int(0.12 * image.height()), int(0.28 * image.width()),
                            int(0.5 * image.height())));
}

TEST(DetectAndCrop, CentresAOneFacePortraitAsTheOptionsAsk)
{
    // The maker is replaced before the job exists and put back after the inner block, when the job
    // is already destroyed.
    const FacesServiceMaker previous = SetFacesServiceMaker(&FacesEngine::Create);
    {
        ImagesJob job(kJobFile);
        CTheDocument& document = job.Document();
        // The process number in the name keeps test programs that run at the same time from
        // overwriting each other's portrait.
        const QString file = QDir::temp().filePath(QStringLiteral("quillmar-portrait-%1.jpg").arg(QCoreApplication::applicationPid()));
        ASSERT_TRUE(Portrait().save(file, "JPEG", 92));
        CNewImageInfo info;
        ASSERT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK);
        ASSERT_EQ(info.Bitmap->LoadFile(file, 24), S_OK);
        // The picture is held by the bitmap from here on, so the path set below is just a name and
        // need not exist on disk.
        QFile::remove(file);
        info.Path = u"portrait.jpg";
        const CObjectID image = document.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        job.ShowView(2, 1);
        job.View().SelectImage(image);
        GetOptions().FaceDetectAlignOnX = true;
        GetOptions().FaceDetectAlignDX = 50;
        GetOptions().FaceDetectAlignOnY = true;
        GetOptions().FaceDetectAlignAtY = FaceAlignFace;
        GetOptions().FaceDetectAlignDY[FaceAlignFace] = 45;
        GetOptions().FaceDetectSizeOn = false;

        // An empty answer means the command was not handled, and is counted as disabled.
        ASSERT_TRUE(job.Frame().OnUpdateCommand(FacesBarCommand::DetectAndCrop).value_or(false));
        job.Frame().OnCommand(FacesBarCommand::DetectAndCrop);

        const QList<CImageFace> faces = document.GetImageFaces(image);
        ASSERT_EQ(faces.size(), 1);
        const CImageFace& face = faces[0];
        const CFaceLandmarks& l = face.Landmarks;
        // The ears' middle goes to half the width, the middle of the eyes' middle and the
        // nose to 45 hundredths of the height.
        const double ux = face.CaptureX + (l[12].x + l[13].x) / 2;
        const double uy = face.CaptureY + ((l[0].y + l[3].y) / 2 + l[14].y) / 2;
        const CCropScale crop = document.GetImageCropScale(image, CObjectID());
        // Offsets are stored in hundredths, so the result may be off by half a hundredth; the 1e-9
        // allows for floating-point error at that edge.
        EXPECT_NEAR(crop.CropX, 0.5 - ux, 0.005 + 1e-9);
        EXPECT_NEAR(crop.CropY, 0.45 - uy, 0.005 + 1e-9);
        EXPECT_DOUBLE_EQ(crop.Scale, 1.0);
        // Makes sure the command really moved the crop, since an untouched offset of 0 could pass
        // the check above for a face that is already centred.
        EXPECT_NE(crop.CropX, 0.0);
    }
    SetFacesServiceMaker(previous);
}

TEST(FacesBar, EditsTheFaceOptionsAndAsksForTheCommands)
{
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(2);
    GetOptions().FaceDetectAlignOnY = true;
    // Off at the start, so that Detect has something to switch on further down.
    GetOptions().FaceLinesOn = false;
    job.ShowView(2, 1);
    job.Frame().OnCommand(ImagesCommand::ToolFaces);
    job.View().SelectImage(ids.at(0));
    QCoreApplication::processEvents();
    CImageFacesDlg& bar = job.Frame().GetFacesBar();
    ASSERT_TRUE(bar.isVisible());
    // The bar's controls carry their numeric id as object name, which is how they are found here.
    const auto child = [&bar](int id) { return bar.findChild<QWidget*>(QString::number(id)); };
    auto* offsetY = qobject_cast<wcSliderButton*>(child(CImageFacesDlg::IdOffsetY));
    ASSERT_TRUE(offsetY);

    // The head point shows its own offset; editing it leaves the others alone.
    QTest::mouseClick(child(CImageFacesDlg::IdAtHead), Qt::LeftButton);
    EXPECT_EQ(offsetY->text().toInt(), 10);
    offsetY->setText(QStringLiteral("15"));
    EXPECT_EQ(GetOptions().FaceDetectAlignAtY, FaceAlignHead);
    EXPECT_EQ(GetOptions().FaceDetectAlignDY, (std::array<int, 3>{{50, 15, 30}}));

    // Alignment was on, so this click turns it off, and the controls that depend on it must go
    // grey.
    QTest::mouseClick(child(CImageFacesDlg::IdAlignY), Qt::LeftButton);
    EXPECT_FALSE(GetOptions().FaceDetectAlignOnY);
    EXPECT_FALSE(offsetY->isEnabled());
    for (int id : {CImageFacesDlg::IdAtFace, CImageFacesDlg::IdAtHead, CImageFacesDlg::IdAtForehead})
        EXPECT_FALSE(child(id)->isEnabled());

    // "Detect" turns the face lines on first; without a face service nothing is detected.
    QSignalSpy asked(&bar, &CImageFacesDlg::command);
    auto* detect = qobject_cast<QPushButton*>(child(CImageFacesDlg::IdDetect));
    ASSERT_TRUE(detect->isEnabled());
    const FacesServiceMaker previous = SetFacesServiceMaker({});
    detect->click();
    // The click runs to its end before it returns, so the maker can go back at once, ahead of the
    // assertions that may leave the test.
    SetFacesServiceMaker(previous);
    EXPECT_TRUE(GetOptions().FaceLinesOn);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0][0].toInt(), FacesBarCommand::RedrawLines);
    EXPECT_EQ(asked[1][0].toInt(), FacesBarCommand::Detect);
    EXPECT_TRUE(job.Document().GetImageFaces(ids.at(0)).isEmpty());
}

// The position is the centre: a face at (0.7, 0.5) has its left edge at 0.6 and its top at 0.35.
CImageFace FaceAt(double x, double y)
{
    CImageFace face;
    face.CaptureX = x;
    face.CaptureY = y;
    face.CaptureCX = 0.2;
    face.CaptureCY = 0.3;
    return face;
}

// The faces tool on a job file and an SQL job: two faces on the first of two images.
class FacesTool : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImagesJob>(GetParam());
        m_ids = m_job->AddImages(2, QSize(200, 200));
        // Stored directly, without a face service, so the positions are known exactly. The order
        // matters: face 0 is the left one and face 1 the right one for OnFace.
        ImageFaces::StoreDetectedFaces(m_job->Document().Impl(), m_ids.at(0), {FaceAt(0.3, 0.5), FaceAt(0.7, 0.5)});
        GetOptions().FaceLinesOn = true;
        m_job->ShowView(2, 1, QSize(1000, 600));
        m_job->Frame().OnCommand(ImagesCommand::ToolFaces);
        ASSERT_TRUE(m_job->DrawAllPictures());
    }
    // Runs after a skipped SetUp as well, when there is no job to release.
    void TearDown() override { m_job.reset(); }

    CImagesView& View() { return m_job->View(); }
    COwnerCellCtl& List() { return m_job->List(); }
    // The list counts positions from the first visible cell: with cell 2 first, cell 3 is at
    // position 1.
    QRect Cell(int index) { return List().GetPositionRect(index - List().GetFirstVisible()); }
    // Where the face of the first image lies on the screen.
    QPoint OnFace(int face)
    {
        const auto faces = View().GetCellFaces(Cell(0), m_ids.at(0));
        return faces.at(face).second.center();
    }
    void MoveTo(const QPoint& at)
    {
        // Sent straight to the list with no button held, so the result does not depend on where
        // the real pointer is.
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&List(), &move);
    }
    QList<double> FaceCentres()
    {
        QList<double> centres;
        // Reads the document and not the view, so it shows what is stored. The x centres are
        // enough to tell the two faces apart.
        for (const CImageFace& face : m_job->Document().GetImageFaces(m_ids.at(0)))
            centres << face.CaptureX;
        return centres;
    }

    std::unique_ptr<ImagesJob> m_job;
    QList<CObjectID> m_ids;
};

TEST_P(FacesTool, TheFaceUnderThePointerIsTheCurrentFace)
{
    MoveTo(OnFace(1));
    EXPECT_EQ(View().GetFaceImage(), m_ids.at(0));
    // Left and top edges of the face at (0.7, 0.5) of 0.2 x 0.3.
    const QRectF rect = View().GetFaceRect();
    EXPECT_DOUBLE_EQ(rect.x(), 0.6);
    EXPECT_DOUBLE_EQ(rect.y(), 0.35);
    EXPECT_DOUBLE_EQ(rect.width(), 0.2);
    EXPECT_DOUBLE_EQ(rect.height(), 0.3);
    EXPECT_FALSE(View().GetThumbnails().Find(m_ids.at(0)).isNull()) << "the cell is redrawn with its picture";

    MoveTo(OnFace(0));
    EXPECT_DOUBLE_EQ(View().GetFaceRect().x(), 0.2);
    // Near the cell's corner, clear of both faces, which begin a fifth of the picture in from the
    // left.
    MoveTo(Cell(0).topLeft() + QPoint(3, 3));
    EXPECT_TRUE(View().GetFaceImage().IsEmpty()) << "no face under the pointer";
    // Makes a face current again; otherwise the move to the other image would find it already
    // cleared and prove nothing.
    MoveTo(OnFace(0));
    MoveTo(Cell(1).center());
    EXPECT_TRUE(View().GetFaceImage().IsEmpty()) << "another image";
    EXPECT_TRUE(View().GetFaceRect().isNull());
}

TEST_P(FacesTool, ShiftOrCtrlClickRemovesTheFaceAndAPlainClickSelects)
{
    QTest::mouseClick(&List(), Qt::LeftButton, Qt::NoModifier, OnFace(0));
    EXPECT_EQ(View().GetSelectedImages(), QList<CObjectID>{m_ids.at(0)});
    EXPECT_EQ(FaceCentres(), QList<double>({0.3, 0.7}));

    // The other image is selected so that a click on the face which also selected its image would
    // be noticed.
    View().SelectImage(m_ids.at(1));
    MoveTo(OnFace(1));
    ASSERT_FALSE(View().GetFaceImage().IsEmpty());
    QTest::mouseClick(&List(), Qt::LeftButton, Qt::ShiftModifier, OnFace(1));
    EXPECT_EQ(FaceCentres(), QList<double>{0.3});
    EXPECT_TRUE(View().GetFaceImage().IsEmpty());
    EXPECT_EQ(View().GetSelectedImages(), QList<CObjectID>{m_ids.at(1)}) << "the click selects nothing";
    QCoreApplication::processEvents(); // the posted refill
    EXPECT_EQ(List().GetCellCount(), 2);

    // No pointer move precedes this click, so the face has to be found from the click itself.
    QTest::mouseClick(&List(), Qt::LeftButton, Qt::ControlModifier, OnFace(0));
    EXPECT_TRUE(FaceCentres().isEmpty());
    EXPECT_EQ(View().GetSelectedImages(), QList<CObjectID>{m_ids.at(1)});
    // Opening the job again shows that the removal reached the store and not just the loaded
    // document.
    m_job->Reopen();
    EXPECT_TRUE(FaceCentres().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, FacesTool, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FacesToolScreenshot, TheCurrentFaceUnderThePointer)
{
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(3, QSize(200, 200));
    ImageFaces::StoreDetectedFaces(job.Document().Impl(), ids.at(0), {FaceAt(0.3, 0.5), FaceAt(0.7, 0.5)});
    ImageFaces::StoreDetectedFaces(job.Document().Impl(), ids.at(1), {FaceAt(0.5, 0.4)});
    GetOptions().FaceLinesOn = true;
    job.ShowView(3, 1, QSize(1100, 500));
    job.Frame().OnCommand(ImagesCommand::ToolFaces);
    ASSERT_TRUE(job.DrawAllPictures());
    const auto faces = job.View().GetCellFaces(job.List().GetPositionRect(0), ids.at(0));
    QMouseEvent move(QEvent::MouseMove, faces.at(1).second.center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&job.List(), &move);
    // Stops before the screenshot if no face is current, as the picture would then not show what
    // its name says.
    ASSERT_EQ(job.View().GetFaceImage(), ids.at(0));
    // Paints the list and handles pending events first, so that the highlighted face is in the
    // saved picture.
    job.List().RedrawNow();
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(job.Frame(), QStringLiteral("images-faces-current"));
}

TEST(FacesBarScreenshot, TheBarAboveTheImages)
{
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(6);
    job.ShowView(3, 2, QSize(1280, 600));
    job.Frame().OnCommand(ImagesCommand::ToolFaces);
    job.View().SelectImage(ids.at(0));
    job.Frame().UpdateToolBar();
    // Without this the screenshot could be taken while cells still lack their pictures.
    ASSERT_TRUE(job.DrawAllPictures());
    QCoreApplication::processEvents();
    EXPECT_TRUE(job.Frame().GetFacesBar().isVisible());
    testsupport::SaveScreenshot(job.Frame(), QStringLiteral("images-faces-bar"));
}

} // namespace
