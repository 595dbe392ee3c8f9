#include "foundation/options.h"

#include "platform/profile.h"

#include <cstdlib>

const std::array<const char*, kColorCorrectActionCount> kColorCorrectActionTexts{{
    "--", "+R", "-R", "+G", "-G", "+B", "-B", "+Int.", "-Int.", "+Con.", "-Con.", "+Sat.", "-Sat.",
}};

namespace {

struct BoolOption {
    const char* key;
    bool COptions::*member;
    bool saved; // false: read only, set by an installer or an administrator
};
const BoolOption kBoolOptions[] = {
    {"UseMetricUnits", &COptions::UseMetricUnits, true},
    {"ClickImageOnOff", &COptions::ClickImageOnOff, true},
    {"PagePopup", &COptions::PagePopup, true},
    {"FilterTemplates", &COptions::FilterTemplates, true},
    {"CorrectTemplateHolePlacement", &COptions::CorrectTemplateHolePlacement, true},
    {"ViewImageTags", &COptions::ViewImageTags, true},
    {"ViewImageTagExt", &COptions::ViewImageTagExt, true},
    {"ViewImageTagged", &COptions::ViewImageTagged, true},
    {"SolidARLines", &COptions::SolidARLines, true},
    {"GroupAutoReference", &COptions::GroupAutoReference, true},
    {"ResizeDraftOnly", &COptions::ResizeDraftOnly, true},
    {"ImagesFilterUsingPrimary", &COptions::ImagesFilterUsingPrimary, true},
    {"ImagesFilterUsingPoses", &COptions::ImagesFilterUsingPoses, true},
    {"ImagesFilterNot", &COptions::ImagesFilterNot, true},
    {"ImagesFilterDefault", &COptions::ImagesFilterDefault, true},
    {"MatchTableLocked", &COptions::MatchTableLocked, true},
    {"MatchTableSlide", &COptions::MatchTableSlide, true},
    {"OrdersSortDescending", &COptions::OrdersSortDescending, true},
    {"OrdersShowCompleted", &COptions::OrdersShowCompleted, true},
    {"OrdersOrdersOpenCustomerEdit", &COptions::OrdersOrdersOpenCustomerEdit, true},
    {"CheckPreOrders", &COptions::CheckPreOrders, true},
    {"HasOrderedOrder", &COptions::HasOrderedOrder, true},
    {"HasOrderedOrderComposite", &COptions::HasOrderedOrderComposite, true},
    {"HasOrderedOrderGroup", &COptions::HasOrderedOrderGroup, true},
    {"HasOrderedOrderPack", &COptions::HasOrderedOrderPack, true},
    {"HasOrderedQueue", &COptions::HasOrderedQueue, true},
    {"HasOrderedQueueAny", &COptions::HasOrderedQueueAny, true},
    {"ImagesCorrectSpins", &COptions::ImagesCorrectSpins, true},
    {"ImagesCorrectDirectionKeys", &COptions::ImagesCorrectDirectionKeys, true},
    {"ImagesCorrectUseKbd", &COptions::ImagesCorrectUseKbd, true},
    {"ImagesCorrectUseDevice", &COptions::ImagesCorrectUseDevice, true},
    {"ImagesCorrectUseFaceDetect", &COptions::ImagesCorrectUseFaceDetect, true},
    {"FileOnNew", &COptions::FileOnNew, false},
    {"PrimaryIsFirst", &COptions::PrimaryIsFirst, true},
    {"MonitorMismatched", &COptions::MonitorMismatched, true},
    {"MonitorTemplatePaths", &COptions::MonitorTemplatePaths, false},
    {"JobIndependentFromFrom", &COptions::JobIndependentFromFrom, true},
    {"JobSentToSQL", &COptions::JobSentToSQL, true},
    {"ExportToWKZIncludeImages", &COptions::ExportToWKZIncludeImages, true},
    {"ExportToWKZIncludeOrders", &COptions::ExportToWKZIncludeOrders, true},
    {"ExportToWKZIncludeOffer", &COptions::ExportToWKZIncludeOffer, true},
    {"FaceDetectAlignOnX", &COptions::FaceDetectAlignOnX, true},
    {"FaceDetectAlignOnY", &COptions::FaceDetectAlignOnY, true},
    {"FaceDetectSizeOn", &COptions::FaceDetectSizeOn, true},
    {"FaceDetailsOn", &COptions::FaceDetailsOn, false},
    {"FaceLinesOn", &COptions::FaceLinesOn, true},
};

// A value above `highest`, compared unsigned so negative values count too, becomes
// `replacement`; kAsRead takes any value.
constexpr unsigned kAsRead = ~0u;
struct IntOption {
    const char* key;
    int COptions::*member;
    unsigned highest;
    int replacement;
};
const IntOption kIntOptions[] = {
    {"EditImageFormat", &COptions::EditImageFormat, 1, 0},
    {"DefaultDraftSize", &COptions::DefaultDraftSize, kAsRead, 0},
    {"ImagesPurge", &COptions::ImagesPurge, 1, 0},
    {"ImagesFilter", &COptions::ImagesFilter, 11, 0},
    {"ImagesFilterMatched", &COptions::ImagesFilterMatched, kAsRead, 0},
    {"MatchFilter", &COptions::MatchFilter, 5, 0},
    {"OrdersFilter", &COptions::OrdersFilter, 4, 0},
    {"OrdersSort", &COptions::OrdersSort, 2, 0},
    {"OrdersQueue", &COptions::OrdersQueue, 2, 0},
    {"Primatte\\SpillSuppressColor", &COptions::PrimatteSpillSuppressColor, kAsRead, 0},
    {"JobTypes", &COptions::JobTypes, 3, 1},
    {"FaceDetectAlignDX", &COptions::FaceDetectAlignDX, kAsRead, 0},
    {"FaceDetectAlignAtY", &COptions::FaceDetectAlignAtY, kAsRead, 0},
    {"FaceDetectSizeCY", &COptions::FaceDetectSizeCY, kAsRead, 0},
};

// A setting kept as it is read, in a member of its type.
template <typename T>
struct MemberOption {
    const char* key;
    T COptions::*member;
};
const MemberOption<QString> kStringOptions[] = {
    {"FilesPath", &COptions::FilesPath},
    {"EditImageEXE", &COptions::EditImageEXE},
    {"UnphotographedPath", &COptions::UnphotographedPath},
    {"DesignsReportPath", &COptions::DesignsReportPath},
    {"ImagesFilterUsingPose", &COptions::ImagesFilterUsingPose},
    {"HasOrderedOrderPackIgnore", &COptions::HasOrderedOrderPackIgnore},
};

const MemberOption<float> kFloatOptions[] = {
    {"ViewSizeWidth", &COptions::ViewSizeWidth},
    {"ViewSizeHeight", &COptions::ViewSizeHeight},
};
constexpr float kDefaultViewSize = 11;

// Read only, stored in hundredths.
const MemberOption<double> kPercentOptions[] = {
    {"FaceCaptureScoreThreshold", &COptions::FaceCaptureScoreThreshold},
    {"FaceCaptureRemoveMaxPitch", &COptions::FaceCaptureRemoveMaxPitch},
    {"FaceCaptureRemoveMaxYaw", &COptions::FaceCaptureRemoveMaxYaw},
    {"s_FaceCaptureRemoveMaxRoll", &COptions::FaceCaptureRemoveMaxRoll},
    {"FaceTemplateSame", &COptions::FaceTemplateSame},
    {"FaceCaptureIgnoreSmaller", &COptions::FaceCaptureIgnoreSmaller},
    {"FaceEyesClosed", &COptions::FaceEyesClosed},
};

const char* const kKeypadKeys[KeypadKeyCount] = {
    "ImagesCorrect0",      "ImagesCorrect1",        "ImagesCorrect2",     "ImagesCorrect3",    "ImagesCorrect4",
    "ImagesCorrect5",      "ImagesCorrect6",        "ImagesCorrect7",     "ImagesCorrect8",    "ImagesCorrect9",
    "ImagesCorrectDivide", "ImagesCorrectMultiply", "ImagesCorrectMinus", "ImagesCorrectPlus", "ImagesCorrectDot",
};

const char* const kFaceAlignKeys[] = {"FaceDetectAlignDYFace", "FaceDetectAlignDYHead", "FaceDetectAlignDYForehead"};

// The two image kinds whose preview sizes are kept; the stored names are the other way
// round from the kinds (individual images under "...Group"), and stored settings rely on it.
struct PreviewSizeOption {
    int imageKind;
    const char* key;
};
const PreviewSizeOption kPreviewSizeOptions[] = {
    {-2, "ImagePreviewSizeGroup"},
    {-1, "ImagePreviewSizeIndividual"},
};

const char kGroupRowsKey[] = "GroupRows";
const char kDetailsColumnsKey[] = "DetailsColumns";
constexpr int kLastDetailsColumn = 22;

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

int ReadInt(const char* key, int fallback)
{
    return GetProfileInt(GetSettingsSection(), Key(key), fallback);
}

int InRange(int value, unsigned highest, int replacement)
{
    return unsigned(value) <= highest ? value : replacement;
}

void WriteInt(const char* key, int value)
{
    WriteProfileInt(GetSettingsSection(), Key(key), value);
}

// A value equal to what a fresh start gives is removed, so a changed default reaches it.
void WriteIntOrDelete(const char* key, int value, int deletedValue)
{
    if (value == deletedValue)
        DeleteProfileEntry(GetSettingsSection(), Key(key));
    else
        WriteInt(key, value);
}

void WriteText(const char* key, const QString& text)
{
    // A null text would delete the value.
    WriteProfileString(GetSettingsSection(), Key(key), text.isNull() ? QStringLiteral("") : text);
}

// The leading decimal integer of a text, as the C library reads one; 0 when there is none.
int LeadingInt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return int(std::strtol(bytes.constData(), nullptr, 10));
}

// "column,flag" pairs joined by ";". Taken in stored order, skipping unreadable pairs,
// columns out of 1 to 22 and repeated columns; the built-in columns not taken follow in
// their built-in order with their built-in flags.
DetailsColumnList ParseDetailsColumns(const QString& text)
{
    DetailsColumnList columns;
    std::array<bool, kLastDetailsColumn + 1> taken{};
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QStringList pieces = part.split(QLatin1Char(','));
        if (pieces.size() < 2)
            continue;
        const int column = LeadingInt(pieces[0]);
        if (column <= 0 || column > kLastDetailsColumn || taken[size_t(column)])
            continue;
        taken[size_t(column)] = true;
        columns.push_back({column, LeadingInt(pieces[1]) != 0});
    }
    for (const DetailsColumn& builtIn : DefaultDetailsColumns()) {
        if (!taken[size_t(builtIn.column)])
            columns.push_back(builtIn);
    }
    return columns;
}

QString DetailsColumnsText(const DetailsColumnList& columns)
{
    QStringList parts;
    for (const DetailsColumn& entry : columns)
        parts << QStringLiteral("%1,%2").arg(entry.column).arg(entry.shown ? 1 : 0);
    return parts.join(QLatin1Char(';'));
}

} // namespace

QString GetSettingsSection()
{
    return QStringLiteral("Settings");
}

const CStringW& OrdersFilterAllText()
{
    static const CStringW text = u"*";
    return text;
}

KeypadAssignment DefaultKeypadAssignment()
{
    return {{8, 2, 4, 6, 1, 3, 5, 0, 10, 12, 9, 11, 0, 0, 7}};
}

DetailsColumnList DefaultDetailsColumns()
{
    DetailsColumnList columns;
    for (int column : {1, 2, 3, 21, 22})
        columns.push_back({column, true});
    for (int column : {4, 5, 6, 7, 8, 20, 19, 9})
        columns.push_back({column, false});
    for (int column = 10; column <= 18; ++column)
        columns.push_back({column, true});
    return columns;
}

int COptions::ImagePreviewSize(int imageKind) const
{
    const auto found = ImagePreviewSizes.find(imageKind);
    return found == ImagePreviewSizes.end() ? 0 : found->second;
}

void COptions::Load()
{
    const QString section = GetSettingsSection();
    for (const BoolOption& option : kBoolOptions)
        this->*option.member = ReadInt(option.key, this->*option.member ? 1 : 0) != 0;
    for (const IntOption& option : kIntOptions)
        this->*option.member = InRange(ReadInt(option.key, this->*option.member), option.highest, option.replacement);
    for (const MemberOption<QString>& option : kStringOptions)
        this->*option.member = GetProfileString(section, Key(option.key), this->*option.member);
    for (const MemberOption<float>& option : kFloatOptions) {
        const float value = GetProfileString(section, Key(option.key), QStringLiteral("11")).toFloat();
        this->*option.member = value > 0 ? value : kDefaultViewSize;
    }
    for (const MemberOption<double>& option : kPercentOptions) {
        const int fallback = int(this->*option.member * 100);
        this->*option.member = double(unsigned(ReadInt(option.key, fallback))) / 100;
    }

    for (int key = 0; key < KeypadKeyCount; ++key)
        ImagesCorrect[size_t(key)] =
            InRange(ReadInt(kKeypadKeys[key], ImagesCorrect[size_t(key)]), kColorCorrectActionCount - 1, 0);
    for (size_t point = 0; point < FaceDetectAlignDY.size(); ++point)
        FaceDetectAlignDY[point] = ReadInt(kFaceAlignKeys[point], FaceDetectAlignDY[point]);
    for (const PreviewSizeOption& option : kPreviewSizeOptions) {
        const int size = ReadInt(option.key, ImagePreviewSize(option.imageKind));
        if (size == 0)
            ImagePreviewSizes.erase(option.imageKind);
        else
            ImagePreviewSizes[option.imageKind] = size;
    }

    const QString groupRows = GetProfileString(section, Key(kGroupRowsKey));
    if (!groupRows.isEmpty())
        GroupRows << groupRows.split(QLatin1Char('\t'));

    const QString detailsColumns = GetProfileString(section, Key(kDetailsColumnsKey));
    if (!detailsColumns.isEmpty())
        DetailsColumns = ParseDetailsColumns(detailsColumns);
}

void COptions::Save() const
{
    const QString section = GetSettingsSection();
    for (const BoolOption& option : kBoolOptions) {
        if (option.saved)
            WriteInt(option.key, this->*option.member ? 1 : 0);
    }
    for (const IntOption& option : kIntOptions)
        WriteInt(option.key, this->*option.member);
    for (const MemberOption<QString>& option : kStringOptions)
        WriteText(option.key, this->*option.member);
    for (const MemberOption<float>& option : kFloatOptions)
        WriteText(option.key, QString::asprintf("%.1f", double(this->*option.member)));

    // A keypad key at its own default is removed, so a key set to "--" where its default is
    // another action stays "--".
    const KeypadAssignment defaults = DefaultKeypadAssignment();
    for (int key = 0; key < KeypadKeyCount; ++key)
        WriteIntOrDelete(kKeypadKeys[key], ImagesCorrect[size_t(key)], defaults[size_t(key)]);
    for (size_t point = 0; point < FaceDetectAlignDY.size(); ++point)
        WriteInt(kFaceAlignKeys[point], FaceDetectAlignDY[point]);
    for (const PreviewSizeOption& option : kPreviewSizeOptions)
        WriteIntOrDelete(option.key, ImagePreviewSize(option.imageKind), 0);

    if (GroupRows.isEmpty())
        DeleteProfileEntry(section, Key(kGroupRowsKey));
    else
        WriteText(kGroupRowsKey, GroupRows.join(QLatin1Char('\t')));
    WriteText(kDetailsColumnsKey, DetailsColumnsText(DetailsColumns));
}

COptions& GetOptions()
{
    static COptions options;
    return options;
}
