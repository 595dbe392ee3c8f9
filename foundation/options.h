#pragma once

// The application options: the user's preferences and the choices the modes remember from
// one run to the next, kept in the profile section "Settings". One object for the process,
// loaded once at start-up and saved once at exit by the settings lists; in between every
// part of the program reads and writes its members directly, on the GUI thread.
//
// Members are named after their stored values. The database connection and the online
// portal keep their settings in the SQL layer (sql/connection.h, sql/portalsettings.h).

#include "platform/wintypes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <vector>

// The section of the options; the views of the modes keep their own remembered values in it.
QString GetSettingsSection();

// The order-set value of the orders filter's modes 0 and 1: every order set.
const CStringW& OrdersFilterAllText();

// The keys of the numeric keypad that the colour correction answers, in stored order.
enum KeypadKey : int {
    // 0 to 9: the digits
    KeypadDivide = 10,
    KeypadMultiply,
    KeypadMinus,
    KeypadPlus,
    KeypadDot,
    KeypadKeyCount
};

// The colour-correction actions a keypad key can run, by action code 0 to 12: "--" (none),
// "+R", "-R", "+G", "-G", "+B", "-B", "+Int.", "-Int.", "+Con.", "-Con.", "+Sat.", "-Sat.".
constexpr int kColorCorrectActionCount = 13;
extern const std::array<const char*, kColorCorrectActionCount> kColorCorrectActionTexts;

using KeypadAssignment = std::array<int, KeypadKeyCount>;
// 4 and 1 raise and lower red, 5 and 2 green, 6 and 3 blue, "." and 0 intensity, divide and 8
// contrast, multiply and 9 saturation.
KeypadAssignment DefaultKeypadAssignment();

// A column of the details grids and whether it is shown; columns are numbered 1 to 22.
struct DetailsColumn {
    int column = 0;
    bool shown = false;
    bool operator==(const DetailsColumn& other) const { return column == other.column && shown == other.shown; }
};
using DetailsColumnList = std::vector<DetailsColumn>;
DetailsColumnList DefaultDetailsColumns();

// The alignment points of a face crop, the keys of FaceDetectAlignDY.
enum FaceAlignPoint : int { FaceAlignFace = 0, FaceAlignHead = 1, FaceAlignForehead = 2 };

class COptions {
public:
    // Reads every option, applying the defaults and the load rules.
    void Load();
    // Writes every option that is kept between runs.
    void Save() const;

    // The preview size chosen for an image kind (-2 individual, -1 group) in kilobytes; 0
    // when none is set.
    int ImagePreviewSize(int imageKind) const;

    QString FilesPath;
    bool UseMetricUnits = false;
    float ViewSizeWidth = 11; // inches
    float ViewSizeHeight = 11;
    QString EditImageEXE;
    int EditImageFormat = 0; // 0 or 1
    bool ClickImageOnOff = true;
    bool PagePopup = false;
    bool FilterTemplates = false;
    bool CorrectTemplateHolePlacement = false;
    QString UnphotographedPath;
    QString DesignsReportPath;

    bool ViewImageTags = false;
    bool ViewImageTagExt = true;
    bool ViewImageTagged = true;
    bool SolidARLines = false;

    QStringList GroupRows; // row names offered by the group-names editor
    bool GroupAutoReference = false;

    int DefaultDraftSize = 512 * 1024; // bytes
    bool ResizeDraftOnly = false;
    // Kilobytes by image kind; only kinds -2 ("ImagePreviewSizeGroup") and -1
    // ("ImagePreviewSizeIndividual") are kept between runs.
    std::map<int, int> ImagePreviewSizes;

    int ImagesPurge = 0;  // 0 or 1
    int ImagesFilter = 0; // 0 to 11
    bool ImagesFilterUsingPrimary = false;
    bool ImagesFilterUsingPoses = false;
    bool ImagesFilterNot = false;
    bool ImagesFilterDefault = false;
    QString ImagesFilterUsingPose;
    int ImagesFilterMatched = 0; // bit 0 subjects, bit 1 families, bit 2 folders

    int MatchFilter = 0; // 0 to 5
    bool MatchTableLocked = false;
    bool MatchTableSlide = false;

    int OrdersFilter = 0; // 0 to 4
    int OrdersSort = 0;   // 0 to 2
    bool OrdersSortDescending = false;
    bool OrdersShowCompleted = false;
    bool OrdersOrdersOpenCustomerEdit = false;
    int OrdersQueue = 1; // 0 to 2
    bool CheckPreOrders = false;

    bool HasOrderedOrder = false;
    bool HasOrderedOrderComposite = false;
    bool HasOrderedOrderGroup = false;
    bool HasOrderedOrderPack = true;
    QString HasOrderedOrderPackIgnore; // ";"-separated pack codes
    bool HasOrderedQueue = true;
    bool HasOrderedQueueAny = true;

    bool ImagesCorrectSpins = false;
    bool ImagesCorrectDirectionKeys = false;
    bool ImagesCorrectUseKbd = false;
    // Action code per keypad key ("ImagesCorrect0" ... "ImagesCorrectDot").
    KeypadAssignment ImagesCorrect = DefaultKeypadAssignment();
    bool ImagesCorrectUseDevice = false;
    bool ImagesCorrectUseFaceDetect = true;

    // Read only. Every job file has a name from its creation, start-up makes no untitled job,
    // and a modified job file is saved on close without asking.
    bool FileOnNew = false;
    bool PrimaryIsFirst = false;
    bool MonitorMismatched = false;
    int PrimatteSpillSuppressColor = 0x7F7F7F; // "Primatte\SpillSuppressColor", a COLORREF
    bool MonitorTemplatePaths = true; // read only

    // 0 mainly SQL jobs, 1 mainly job files, 2 only SQL jobs, 3 only job files.
    int JobTypes = 1;
    bool JobIndependentFromFrom = false;
    bool JobSentToSQL = false;
    bool ExportToWKZIncludeImages = true;
    bool ExportToWKZIncludeOrders = true;
    bool ExportToWKZIncludeOffer = false;

    bool FaceDetectAlignOnX = true;
    bool FaceDetectAlignOnY = true;
    int FaceDetectAlignDX = 50;
    int FaceDetectAlignAtY = FaceAlignFace;
    // Offsets by alignment point ("FaceDetectAlignDYFace", "...Head", "...Forehead").
    std::array<int, 3> FaceDetectAlignDY{{50, 10, 30}};
    bool FaceDetectSizeOn = false;
    int FaceDetectSizeCY = 50;
    bool FaceDetailsOn = false; // read only
    bool FaceLinesOn = true;

    // Read only, kept in hundredths; a missing value gives the built-in one cut to hundredths.
    double FaceCaptureScoreThreshold = 0.6;
    double FaceCaptureRemoveMaxPitch = 1.0 / 9;
    double FaceCaptureRemoveMaxYaw = 1.0 / 12;
    double FaceCaptureRemoveMaxRoll = 5.0 / 72; // stored as "s_FaceCaptureRemoveMaxRoll"
    double FaceTemplateSame = 0.9;
    double FaceCaptureIgnoreSmaller = 0.5;
    double FaceEyesClosed = 0.1;

    DetailsColumnList DetailsColumns = DefaultDetailsColumns();
};

// The one options object of the process.
COptions& GetOptions();
