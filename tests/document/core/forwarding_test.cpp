// Every store operation the document offers reaches the current store once, with the
// arguments the caller gave (the same objects for those passed by reference), and its
// answer comes back.

#include "storefixture.h"

#include <QWidget>

#include <set>
#include <type_traits>

namespace {

// A value of each type, kept for the whole run, to pass by reference or by address.
template <class T>
T& Sample()
{
    static T value;
    return value;
}

class SampleStreamIn : public ColorProfileStreamIn {
public:
    bool Read(BYTE*, DWORD& count) override
    {
        count = 0;
        return true;
    }
};

class SampleStreamOut : public ColorProfileStreamOut {
public:
    bool Write(const BYTE*, DWORD) override { return true; }
};

class SampleProvider : public CDraftChromaKeyProvider {
public:
    ChromaKey GetDraftChromaKey(const CObjectID&) override { return ChromaKey(); }
};

class SampleIdentification : public COrderItemIdentifiyObject {
public:
    int GetType() const override { return 2; }
    bool HasData() const override { return false; }
    CStringW GetSignature() const override { return CStringW(); }
    CStringW GetDisplayText() const override { return CStringW(); }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override
    {
        return std::make_unique<SampleIdentification>();
    }
};

template <>
ColorProfileStreamIn& Sample<ColorProfileStreamIn>()
{
    static SampleStreamIn value;
    return value;
}

template <>
ColorProfileStreamOut& Sample<ColorProfileStreamOut>()
{
    static SampleStreamOut value;
    return value;
}

template <>
CDraftChromaKeyProvider& Sample<CDraftChromaKeyProvider>()
{
    static SampleProvider value;
    return value;
}

template <>
COrderItemIdentifiyObject& Sample<COrderItemIdentifiyObject>()
{
    static SampleIdentification value;
    return value;
}

template <>
CTheDocumentImpl& Sample<CTheDocumentImpl>()
{
    static RecordingStore value(nullptr);
    return value;
}

// Answers distinct from the defaults, for the result types that compare.
template <class R>
struct Answer {
    static constexpr bool known = false;
};
template <>
struct Answer<bool> {
    static constexpr bool known = true;
    static bool Get() { return true; }
};
template <>
struct Answer<int> {
    static constexpr bool known = true;
    static int Get() { return 42; }
};
template <>
struct Answer<DWORD> {
    static constexpr bool known = true;
    static DWORD Get() { return 0x1234; }
};
template <>
struct Answer<CStringW> {
    static constexpr bool known = true;
    static CStringW Get() { return u"answer"; }
};
template <>
struct Answer<CStringA> {
    static constexpr bool known = true;
    static CStringA Get() { return "answer-gid"; }
};
template <>
struct Answer<CObjectID> {
    static constexpr bool known = true;
    static CObjectID Get() { return CObjectID(u"answer-id"); }
};
template <>
struct Answer<QList<CObjectID>> {
    static constexpr bool known = true;
    static QList<CObjectID> Get() { return {CObjectID(u"r1"), CObjectID(u"r2")}; }
};
template <>
struct Answer<QList<CStringW>> {
    static constexpr bool known = true;
    static QList<CStringW> Get() { return {u"k1", u"k2"}; }
};
template <>
struct Answer<std::set<CStringW>> {
    static constexpr bool known = true;
    static std::set<CStringW> Get() { return {u"tag"}; }
};
template <>
struct Answer<CPoseSet> {
    static constexpr bool known = true;
    static CPoseSet Get() { return {u"3", u"front"}; }
};
template <>
struct Answer<MatchStatus> {
    static constexpr bool known = true;
    static MatchStatus Get() { return {3, true, false}; }
};
template <>
struct Answer<HeightSettings> {
    static constexpr bool known = true;
    static HeightSettings Get() { return {u'A', u"120", u'B', u"150"}; }
};

class ForwardingTest : public DocumentTest {
protected:
    ForwardingTest() : m_document(CTheDocument::StoreJobFile), m_store(StoreOf(m_document)) {}

    CObjectID Id(int k) { return CObjectID(CStringW(u"id") + CStringW(1, char16_t(u'0' + k))); }
    CStringW Text(int k) { return CStringW(u"text") + CStringW(1, char16_t(u'0' + k)); }
    CStringA Narrow(int k) { return CStringA("gid") + char('0' + k); }
    QString QText(int k) { return QStringLiteral("qtext%1").arg(k); }
    int Int(int k) { return 10 + k; }
    bool Bool(int k) { return k % 2 == 0; }
    QWidget* Widget() { return &m_widget; }

    template <class R, class... P, class... A>
    void ExpectForward(const char* name, R (CTheDocument::*operation)(P...), A&&... args)
    {
        SCOPED_TRACE(name);
        m_store.calls.clear();
        m_store.answers.clear();
        const QStringList expected{fakestore::Describe(args)...};
        if constexpr (Answer<std::decay_t<R>>::known && !std::is_reference_v<R>) {
            m_store.SetAnswer(name, Answer<R>::Get());
            const R result = (m_document.*operation)(std::forward<A>(args)...);
            EXPECT_TRUE(result == Answer<R>::Get());
        } else {
            (m_document.*operation)(std::forward<A>(args)...);
        }
        ASSERT_EQ(m_store.calls.size(), 1u);
        EXPECT_EQ(m_store.calls[0].name, QString::fromLatin1(name));
        EXPECT_EQ(m_store.calls[0].args, expected);
    }

    QWidget m_widget;
    CTheDocument m_document;
    RecordingStore& m_store;
};

TEST_F(ForwardingTest, EveryStoreOperationReachesTheStoreWithItsArgumentsAndAnswer)
{
    // Information fields of the job
    ExpectForward("GetDateTimeInfo", &CTheDocument::GetDateTimeInfo, Text(0), Sample<VARIANT>(),
                  Int(2));
    ExpectForward("GetFileInfo", &CTheDocument::GetFileInfo, Text(0), Sample<VARIANT>(), Int(2));

    // Job lifecycle and identity
    ExpectForward("NewFile", &CTheDocument::NewFile, &Sample<CStringW>(), Int(1),
                  &Sample<NewJobParameters>(), Bool(3));
    ExpectForward("ReopenFile", &CTheDocument::ReopenFile, Int(0));
    ExpectForward("SaveFile", &CTheDocument::SaveFile);
    ExpectForward("SaveFileAs", &CTheDocument::SaveFileAs);
    ExpectForward("CloseFile", &CTheDocument::CloseFile);
    ExpectForward("CompactFile", &CTheDocument::CompactFile);
    ExpectForward("DeleteJob", &CTheDocument::DeleteJob);
    ExpectForward("SaveCopyAs", &CTheDocument::SaveCopyAs, Text(0));
    ExpectForward("SetJobActive", &CTheDocument::SetJobActive, Bool(0));
    ExpectForward("Refresh", &CTheDocument::Refresh);
    ExpectForward("SaveModified", &CTheDocument::SaveModified);
    ExpectForward("IsOpen", &CTheDocument::IsOpen);
    ExpectForward("IsUntitled", &CTheDocument::IsUntitled);
    ExpectForward("IsReadOnly", &CTheDocument::IsReadOnly);
    ExpectForward("IsRemoteJob", &CTheDocument::IsRemoteJob);
    ExpectForward("IsBusy", &CTheDocument::IsBusy);
    ExpectForward("IsModified", &CTheDocument::IsModified);
    ExpectForward("GetOrCreateJobKey", &CTheDocument::GetOrCreateJobKey);
    ExpectForward("RenewJobKey", &CTheDocument::RenewJobKey);
    ExpectForward("GetJobKey", &CTheDocument::GetJobKey);
    ExpectForward("GetJobGID", &CTheDocument::GetJobGID);

    // Mismatch monitoring stays off at the document and never reaches the store.
    m_store.calls.clear();
    m_store.SetAnswer("GetMonitorMismatched", true);
    EXPECT_FALSE(m_document.GetMonitorMismatched());
    m_document.SetMonitorMismatched(true);
    EXPECT_TRUE(m_store.calls.empty());

    // Job settings and capabilities
    ExpectForward("HasIndexedImages", &CTheDocument::HasIndexedImages, Int(0));
    ExpectForward("IsPrimaryImageFirst", &CTheDocument::IsPrimaryImageFirst);
    ExpectForward("GetPathName", &CTheDocument::GetPathName);
    ExpectForward("GetJobName", &CTheDocument::GetJobName);
    ExpectForward("GetTitle", &CTheDocument::GetTitle);
    ExpectForward("IsSqlJob", &CTheDocument::IsSqlJob);
    ExpectForward("SupportsOrderSets", &CTheDocument::SupportsOrderSets);

    // Offer and products
    ExpectForward("GetProduct", &CTheDocument::GetProduct, Text(0));
    ExpectForward("GetProducts", &CTheDocument::GetProducts);
    ExpectForward("SetProducts", &CTheDocument::SetProducts, Sample<QList<CProduct>>());
    ExpectForward("GetOffer", &CTheDocument::GetOffer);
    ExpectForward("SetOffer", &CTheDocument::SetOffer, Sample<COffer>(), Sample<COfferScope>());

    // Images
    ExpectForward("GetDraftImageSize", &CTheDocument::GetDraftImageSize, Int(0));
    ExpectForward("GetPrimaryImageFirst", &CTheDocument::GetPrimaryImageFirst);
    ExpectForward("GetImageCount", &CTheDocument::GetImageCount, Int(0));
    ExpectForward("GetImageRecord", &CTheDocument::GetImageRecord, Id(0));
    ExpectForward("GetImageGID", &CTheDocument::GetImageGID, Id(0));
    ExpectForward("FindImageByGID", &CTheDocument::FindImageByGID, Narrow(0));
    ExpectForward("GetOrCreateImageKey", &CTheDocument::GetOrCreateImageKey, Id(0));
    ExpectForward("RenewImageKey", &CTheDocument::RenewImageKey, Id(0));
    ExpectForward("GetImageKey", &CTheDocument::GetImageKey, Id(0));
    ExpectForward("FindImageByKey", &CTheDocument::FindImageByKey, Text(0));
    ExpectForward("ReplaceImageBitmaps", &CTheDocument::ReplaceImageBitmaps, Id(0),
                  Sample<ovuImage::ImagePtr>());
    ExpectForward("AddImageFile", &CTheDocument::AddImageFile, QText(0), QText(1), Sample<QImage>(),
                  QText(3), Id(4));
    ExpectForward("AddIndexedImage", &CTheDocument::AddIndexedImage, Int(0), Int(1),
                  Sample<CNewImageInfo>(), Int(3), &Sample<CImageProcessing>());
    ExpectForward("AddImage", &CTheDocument::AddImage, Int(0), Int(1), Sample<CNewImageInfo>(),
                  Int(3), &Sample<CImageProcessing>());
    ExpectForward("ReplaceImage", &CTheDocument::ReplaceImage, Int(0), Int(1),
                  Sample<CNewImageInfo>(), Int(3), &Sample<CImageProcessing>());
    ExpectForward("AddImageFromBitmap", &CTheDocument::AddImageFromBitmap, Int(0),
                  Sample<CTheDocumentImpl>(), Id(2), Bool(3));
    ExpectForward("RemoveImages", &CTheDocument::RemoveImages, Sample<QList<CObjectID>>());
    ExpectForward("RemoveImage", &CTheDocument::RemoveImage, Id(0));
    ExpectForward("DuplicateImage", &CTheDocument::DuplicateImage, Id(0), Bool(1));
    ExpectForward("IsImageDuplicate", &CTheDocument::IsImageDuplicate, Id(0));
    ExpectForward("GetAllImages", &CTheDocument::GetAllImages);
    ExpectForward("GetImagesOfType", &CTheDocument::GetImagesOfType, Int(0));
    ExpectForward("ImageExists", &CTheDocument::ImageExists, Id(0));
    ExpectForward("IsValidImageNumber", &CTheDocument::IsValidImageNumber, Int(0), Int(1));
    ExpectForward("ResetBitmapCache", &CTheDocument::ResetBitmapCache,
            &Sample<CDraftChromaKeyProvider>());
    ExpectForward("GetThumbnailImage", &CTheDocument::GetThumbnailImage, Id(0), Bool(1));
    ExpectForward("GetLargestCachedImage", &CTheDocument::GetLargestCachedImage, Id(0), Bool(1));
    ExpectForward("GetOriginalImage", &CTheDocument::GetOriginalImage, Id(0), Bool(1));
    ExpectForward("GetOriginalImageScaled", &CTheDocument::GetOriginalImageScaled, Id(0), 1.5,
                  Bool(2));
    ExpectForward("GetImageFaceRecords", &CTheDocument::GetImageFaceRecords, Id(0), Sample<bool>());
    ExpectForward("SetImageFaces", &CTheDocument::SetImageFaces, Id(0),
                  Sample<QList<CImageFace>>());
    ExpectForward("GetDraftBitmap", &CTheDocument::GetDraftBitmap, Id(0), Int(1));
    ExpectForward("GetCachedBitmap", &CTheDocument::GetCachedBitmap, Id(0), Int(1));
    ExpectForward("IsImageReadable", &CTheDocument::IsImageReadable, Id(0));
    ExpectForward("GetFinalBitmap", &CTheDocument::GetFinalBitmap, Id(0));
    ExpectForward("GetImageData", &CTheDocument::GetImageData, Id(0));
    ExpectForward("GetImageType", &CTheDocument::GetImageType, Id(0));
    ExpectForward("GetBitmapSize", &CTheDocument::GetBitmapSize, Id(0), Bool(1));
    ExpectForward("IsBlankImage", &CTheDocument::IsBlankImage, Id(0));
    ExpectForward("HasAlphaChannel", &CTheDocument::HasAlphaChannel, Id(0));
    ExpectForward("SetImageFileNames", &CTheDocument::SetImageFileNames, Id(0), Text(1),
                  &Sample<CStringW>());
    ExpectForward("GetImageFileNames", &CTheDocument::GetImageFileNames, Id(0), Bool(1));
    ExpectForward("FindImageByFileName", &CTheDocument::FindImageByFileName, Text(0), Int(1));
    ExpectForward("GetImageNumber", &CTheDocument::GetImageNumber, Id(0));
    ExpectForward("GetImageByNumber", &CTheDocument::GetImageByNumber, Int(0), Int(1));
    ExpectForward("GetImageViewSets", &CTheDocument::GetImageViewSets);
    ExpectForward("AddImageViewSet", &CTheDocument::AddImageViewSet, Text(0));
    ExpectForward("RenameImageViewSet", &CTheDocument::RenameImageViewSet, Id(0), Text(1));
    ExpectForward("RemoveImageViewSet", &CTheDocument::RemoveImageViewSet, Id(0));
    ExpectForward("GetImageCropScale", &CTheDocument::GetImageCropScale, Id(0), Id(1));
    ExpectForward("GetImageViewCropScale", &CTheDocument::GetImageViewCropScale, Id(0), Id(1));
    ExpectForward("GetImageColorCorrection", &CTheDocument::GetImageColorCorrection, Id(0));
    ExpectForward("GetImageAdjustments", &CTheDocument::GetImageAdjustments, Id(0));
    ExpectForward("GetImageChromaKey", &CTheDocument::GetImageChromaKey, Id(0));
    ExpectForward("GetImageRotation", &CTheDocument::GetImageRotation, Id(0));
    ExpectForward("GetImageMarks", &CTheDocument::GetImageMarks, Id(0));
    ExpectForward("SetImageCropScale", &CTheDocument::SetImageCropScale, Id(0),
                  Sample<CCropScale>(), Id(2));
    ExpectForward("SetImagesCropScale", &CTheDocument::SetImagesCropScale,
            Sample<QList<CObjectID>>(), Sample<CCropScaleChange>());
    ExpectForward("SetImageViewCropScale", &CTheDocument::SetImageViewCropScale, Id(0), Id(1),
                  Sample<CCropScale>());
    ExpectForward("SetImagesViewCropScale", &CTheDocument::SetImagesViewCropScale,
            Sample<QList<CObjectID>>(), Id(1), Sample<CCropScaleChange>());
    ExpectForward("SetImageColorCorrection", &CTheDocument::SetImageColorCorrection, Id(0),
                  Sample<CColorCorrect>());
    ExpectForward("SetImagesColorCorrection", &CTheDocument::SetImagesColorCorrection,
            Sample<QList<CObjectID>>(), Sample<CColorCorrect>());
    ExpectForward("SetImagesChromaKey", &CTheDocument::SetImagesChromaKey,
            Sample<QList<CObjectID>>(), Sample<ChromaKey>());
    ExpectForward("SetImageRotation", &CTheDocument::SetImageRotation, Id(0), Int(1));
    ExpectForward("SetImagesRotation", &CTheDocument::SetImagesRotation,
            Sample<QList<CObjectID>>(), Int(1));
    ExpectForward("SetImageMarks", &CTheDocument::SetImageMarks, Id(0), Sample<CImageMarks>());
    ExpectForward("IsImageOff", &CTheDocument::IsImageOff, Id(0));
    ExpectForward("SetImageOff", &CTheDocument::SetImageOff, Id(0), Bool(1));
    ExpectForward("IsImageTagged", &CTheDocument::IsImageTagged, Id(0));
    ExpectForward("SetImageTagged", &CTheDocument::SetImageTagged, Id(0), Bool(1));
    ExpectForward("IsImageInLab", &CTheDocument::IsImageInLab, Id(0));
    ExpectForward("SetImageInLab", &CTheDocument::SetImageInLab, Id(0), Bool(1));
    ExpectForward("IsImagePreference0", &CTheDocument::IsImagePreference0, Id(0));
    ExpectForward("SetImagePreference0", &CTheDocument::SetImagePreference0, Id(0));
    ExpectForward("IsImagePreference1", &CTheDocument::IsImagePreference1, Id(0));
    ExpectForward("SetImagePreference1", &CTheDocument::SetImagePreference1, Id(0));
    ExpectForward("IsImagePreference2", &CTheDocument::IsImagePreference2, Id(0));
    ExpectForward("SetImagePreference2", &CTheDocument::SetImagePreference2, Id(0));
    ExpectForward("IsImagePreference3", &CTheDocument::IsImagePreference3, Id(0));
    ExpectForward("SetImagePreference3", &CTheDocument::SetImagePreference3, Id(0));
    ExpectForward("IsLinkedImage", &CTheDocument::IsLinkedImage, Id(0));
    ExpectForward("GetImagePath", &CTheDocument::GetImagePath, Id(0));
    ExpectForward("GetLinkedImageFile", &CTheDocument::GetLinkedImageFile, Id(0));
    ExpectForward("RefreshImage", &CTheDocument::RefreshImage, Id(0));
    ExpectForward("RefreshRenamedImage", &CTheDocument::RefreshRenamedImage, Id(0));
    ExpectForward("RotateImageOrientation", &CTheDocument::RotateImageOrientation, Id(0), Int(1));
    ExpectForward("GetSubjectPoses", &CTheDocument::GetSubjectPoses);
    ExpectForward("GetFamilyPoses", &CTheDocument::GetFamilyPoses);
    ExpectForward("GetFolderPoses", &CTheDocument::GetFolderPoses);
    ExpectForward("GetImagePoses", &CTheDocument::GetImagePoses, Id(0));
    ExpectForward("SetImagePose", &CTheDocument::SetImagePose, Id(0), Text(1));
    ExpectForward("RemoveImagePose", &CTheDocument::RemoveImagePose, Id(0));
    ExpectForward("MakePrimaryImage", &CTheDocument::MakePrimaryImage, Id(0));
    ExpectForward("IsImageMaskOn", &CTheDocument::IsImageMaskOn, Id(0));
    ExpectForward("SetImageMaskOn", &CTheDocument::SetImageMaskOn, Id(0), Bool(1));
    ExpectForward("SetImageMask", &CTheDocument::SetImageMask, Id(0), Id(1));
    ExpectForward("GetImageMaskId", &CTheDocument::GetImageMaskId, Id(0));
    ExpectForward("ClearImageMask", &CTheDocument::ClearImageMask, Id(0));
    ExpectForward("GetImageMaskBitmap", &CTheDocument::GetImageMaskBitmap, Id(0), Bool(1));
    ExpectForward("IsImageBackgroundOn", &CTheDocument::IsImageBackgroundOn, Id(0));
    ExpectForward("SetImageBackgroundOn", &CTheDocument::SetImageBackgroundOn, Id(0), Bool(1));
    ExpectForward("SetImageBackground", &CTheDocument::SetImageBackground, Id(0), Id(1));
    ExpectForward("GetImageBackgroundId", &CTheDocument::GetImageBackgroundId, Id(0));
    ExpectForward("ClearImageBackground", &CTheDocument::ClearImageBackground, Id(0));
    ExpectForward("AddImageRetouch", &CTheDocument::AddImageRetouch, Id(0));
    ExpectForward("IsImageRetouched", &CTheDocument::IsImageRetouched, Id(0));

    // Detail fields and tag sets
    ExpectForward("SetDetailFieldSets", &CTheDocument::SetDetailFieldSets, Widget());

    // Image detail values
    ExpectForward("GetImageDetailValues", &CTheDocument::GetImageDetailValues, Id(0));
    ExpectForward("GetImageDetailValue", &CTheDocument::GetImageDetailValue, Id(0), Id(1));
    ExpectForward("SetImageDetailValues", &CTheDocument::SetImageDetailValues, Id(0),
                  Sample<CDetailsValues>());
    ExpectForward("SetImageExtras", &CTheDocument::SetImageExtras, Id(0), Id(1), Sample<VARIANT>());
    ExpectForward("SetImageNamedExtras", &CTheDocument::SetImageNamedExtras, Id(0),
                  Sample<CDetailsValues>());
    ExpectForward("GetImageExtras", &CTheDocument::GetImageExtras, Id(0));

    // Images and folders (job file only)
    ExpectForward("SetImageFolder", &CTheDocument::SetImageFolder, Id(0), Id(1));
    ExpectForward("HasImageFolder", &CTheDocument::HasImageFolder, Id(0));
    ExpectForward("GetImageFolder", &CTheDocument::GetImageFolder, Id(0));
    ExpectForward("GetImagesAssignedToFolder", &CTheDocument::GetImagesAssignedToFolder, Id(0));
    ExpectForward("SetFolderImage", &CTheDocument::SetFolderImage, Id(0), Id(1));
    ExpectForward("HasFolderImage", &CTheDocument::HasFolderImage, Id(0));
    ExpectForward("GetFolderImage", &CTheDocument::GetFolderImage, Id(0));
    ExpectForward("IsFolderImage", &CTheDocument::IsFolderImage, Id(0));
    ExpectForward("GetFolderOfFolderImage", &CTheDocument::GetFolderOfFolderImage, Id(0));

    // Job detail values and tags
    ExpectForward("GetJobDetailValues", &CTheDocument::GetJobDetailValues);
    ExpectForward("SetJobDetailValues", &CTheDocument::SetJobDetailValues,
            Sample<CDetailsValues>());
    ExpectForward("SetJobDetailValue", &CTheDocument::SetJobDetailValue, Id(0), Sample<VARIANT>());
    ExpectForward("GetJobTags", &CTheDocument::GetJobTags);
    ExpectForward("SetJobTags", &CTheDocument::SetJobTags, Sample<std::set<CStringW>>());

    // Folders
    ExpectForward("AddFolder", &CTheDocument::AddFolder, Id(0), Text(1), Sample<CDetailsValues>());
    ExpectForward("RemoveFolder", &CTheDocument::RemoveFolder, Id(0));
    ExpectForward("MoveFolder", &CTheDocument::MoveFolder, Id(0), Id(1));
    ExpectForward("CanChangeFolders", &CTheDocument::CanChangeFolders);
    ExpectForward("CanMoveFolder", &CTheDocument::CanMoveFolder, Id(0), Id(1));
    ExpectForward("GetFolders", &CTheDocument::GetFolders);
    ExpectForward("FolderExists", &CTheDocument::FolderExists, Id(0));
    ExpectForward("GetChildFolders", &CTheDocument::GetChildFolders, Id(0));
    ExpectForward("GetParentFolder", &CTheDocument::GetParentFolder, Id(0));
    ExpectForward("GetTopFolders", &CTheDocument::GetTopFolders);
    ExpectForward("GetFolderRecord", &CTheDocument::GetFolderRecord, Id(0));
    ExpectForward("GetFolderGID", &CTheDocument::GetFolderGID, Id(0));
    ExpectForward("FindFolderByGID", &CTheDocument::FindFolderByGID, Narrow(0));
    ExpectForward("GetOrCreateFolderKey", &CTheDocument::GetOrCreateFolderKey, Id(0));
    ExpectForward("RenewFolderKey", &CTheDocument::RenewFolderKey, Id(0));
    ExpectForward("GetFolderKey", &CTheDocument::GetFolderKey, Id(0));
    ExpectForward("FindFolderByKey", &CTheDocument::FindFolderByKey, Text(0));
    ExpectForward("GetFolderName", &CTheDocument::GetFolderName, Id(0));
    ExpectForward("GetFolderDetailValues", &CTheDocument::GetFolderDetailValues, Id(0));
    ExpectForward("GetFolderDetailValue", &CTheDocument::GetFolderDetailValue, Id(0), Id(1));
    ExpectForward("RenameFolder", &CTheDocument::RenameFolder, Id(0), Text(1));
    ExpectForward("SetFolderKey", &CTheDocument::SetFolderKey, Id(0), Text(1));
    ExpectForward("SetFolderDetailValues", &CTheDocument::SetFolderDetailValues, Id(0),
                  Sample<CDetailsValues>());
    ExpectForward("SetFolderDetailValue", &CTheDocument::SetFolderDetailValue, Id(0), Id(1),
                  Sample<VARIANT>());
    ExpectForward("GetFolderTags", &CTheDocument::GetFolderTags, Id(0));
    ExpectForward("SetFolderTags", &CTheDocument::SetFolderTags, Id(0),
                  Sample<std::set<CStringW>>());
    ExpectForward("SetFolderExcludeOnline", &CTheDocument::SetFolderExcludeOnline, Id(0),
                  DWORD(70 + 1));
    ExpectForward("GetFolderExcludeOnline", &CTheDocument::GetFolderExcludeOnline, Id(0));
    ExpectForward("SetFolderPresentOnline", &CTheDocument::SetFolderPresentOnline, Id(0),
                  DWORD(70 + 1));
    ExpectForward("GetFolderPresentOnline", &CTheDocument::GetFolderPresentOnline, Id(0));
    ExpectForward("IsFolderPhotographed", &CTheDocument::IsFolderPhotographed, Id(0));
    ExpectForward("GetFolderMatchStatus", &CTheDocument::GetFolderMatchStatus, Id(0));
    ExpectForward("GetFolderPrimaryImage", &CTheDocument::GetFolderPrimaryImage, Id(0));
    ExpectForward("GetFolderMatchedImages", &CTheDocument::GetFolderMatchedImages, Id(0));
    ExpectForward("ClearFolderPrimaryImage", &CTheDocument::ClearFolderPrimaryImage, Id(0));
    ExpectForward("GetFolderImagePoses", &CTheDocument::GetFolderImagePoses, Id(0));
    ExpectForward("GetFolderImageWithPose", &CTheDocument::GetFolderImageWithPose, Id(0), Text(1));

    // Subjects
    ExpectForward("AddItemWithFlags", &CTheDocument::AddItemWithFlags, Id(0), Bool(1));
    ExpectForward("AddItemWithId", &CTheDocument::AddItemWithId, Id(0), Sample<VARIANT>(), Text(2));
    ExpectForward("AddItemWithValues", &CTheDocument::AddItemWithValues, Id(0), Text(1),
                  Sample<CDetailsValues>());
    ExpectForward("AddItemToFolder", &CTheDocument::AddItemToFolder, Id(0), Id(1));
    ExpectForward("IsItemInFolder", &CTheDocument::IsItemInFolder, Id(0), Id(1));
    ExpectForward("RemoveItemFromFolder", &CTheDocument::RemoveItemFromFolder, Id(0), Id(1));
    ExpectForward("GetItemFolders", &CTheDocument::GetItemFolders, Id(0));
    ExpectForward("AddItemRelationship", &CTheDocument::AddItemRelationship, Id(0), Id(1));
    ExpectForward("SetItemRelationship", &CTheDocument::SetItemRelationship, Id(0), Id(1), Text(2));
    ExpectForward("HasItemRelationship", &CTheDocument::HasItemRelationship, Id(0), Id(1));
    ExpectForward("GetItemRelationship", &CTheDocument::GetItemRelationship, Id(0), Id(1));
    ExpectForward("RemoveItemRelationship", &CTheDocument::RemoveItemRelationship, Id(0), Id(1));
    ExpectForward("RemoveItemRelationships", &CTheDocument::RemoveItemRelationships, Id(0));
    ExpectForward("GetItemRelationshipFolders", &CTheDocument::GetItemRelationshipFolders, Id(0));
    ExpectForward("RemoveItem", &CTheDocument::RemoveItem, Id(0));
    ExpectForward("GetItems", &CTheDocument::GetItems);
    ExpectForward("GetFolderItems", &CTheDocument::GetFolderItems, Id(0));
    ExpectForward("GetItemsWithFolder", &CTheDocument::GetItemsWithFolder, Id(0));
    ExpectForward("GetFolderRelatedItems", &CTheDocument::GetFolderRelatedItems, Id(0));
    ExpectForward("GetItemsWithoutFolder", &CTheDocument::GetItemsWithoutFolder);
    ExpectForward("ItemExists", &CTheDocument::ItemExists, Id(0));
    ExpectForward("SetItemFlags", &CTheDocument::SetItemFlags, Id(0), Bool(1));
    ExpectForward("GetItemFlags", &CTheDocument::GetItemFlags, Id(0));
    ExpectForward("GetItemRecord", &CTheDocument::GetItemRecord, Id(0));
    ExpectForward("GetItemGID", &CTheDocument::GetItemGID, Id(0));
    ExpectForward("FindItemByGID", &CTheDocument::FindItemByGID, Narrow(0));
    ExpectForward("RenewItemKey", &CTheDocument::RenewItemKey, Id(0));
    ExpectForward("GetItemKey", &CTheDocument::GetItemKey, Id(0));
    ExpectForward("FindItemByKey", &CTheDocument::FindItemByKey, Text(0));
    ExpectForward("GetItemLabel", &CTheDocument::GetItemLabel, Id(0));
    ExpectForward("FindItemsInFolderByText", &CTheDocument::FindItemsInFolderByText, Id(0),
                  Text(1));
    ExpectForward("FindItemsByLabel", &CTheDocument::FindItemsByLabel, Text(0));
    ExpectForward("GetItemDetailValues", &CTheDocument::GetItemDetailValues, Id(0));
    ExpectForward("GetItemDetailValue", &CTheDocument::GetItemDetailValue, Id(0), Id(1));
    ExpectForward("SetItemKey", &CTheDocument::SetItemKey, Id(0), Text(1));
    ExpectForward("SetItemLabel", &CTheDocument::SetItemLabel, Id(0), Text(1));
    ExpectForward("SetItemDetailValues", &CTheDocument::SetItemDetailValues, Id(0),
                  Sample<CDetailsValues>());
    ExpectForward("SetItemDetailValue", &CTheDocument::SetItemDetailValue, Id(0), Id(1),
                  Sample<VARIANT>());
    ExpectForward("GetItemLastName", &CTheDocument::GetItemLastName, Id(0));
    ExpectForward("GetItemFirstName", &CTheDocument::GetItemFirstName, Id(0));
    ExpectForward("GetItemMiddleName", &CTheDocument::GetItemMiddleName, Id(0));
    ExpectForward("GetItemSortName", &CTheDocument::GetItemSortName, Id(0));
    ExpectForward("GetItemFolderSet", &CTheDocument::GetItemFolderSet, Id(0));
    ExpectForward("GetItemRelationships", &CTheDocument::GetItemRelationships, Id(0));
    ExpectForward("SetItemFolder", &CTheDocument::SetItemFolder, Id(0), Id(1));
    ExpectForward("GetItemFolder", &CTheDocument::GetItemFolder, Id(0));
    ExpectForward("HasItemFolder", &CTheDocument::HasItemFolder, Id(0));
    ExpectForward("IsItemPhotographed", &CTheDocument::IsItemPhotographed, Id(0));
    ExpectForward("GetItemMatchStatus", &CTheDocument::GetItemMatchStatus, Id(0));
    ExpectForward("GetItemPrimaryImage", &CTheDocument::GetItemPrimaryImage, Id(0));
    ExpectForward("GetItemMatchedImages", &CTheDocument::GetItemMatchedImages, Id(0));
    ExpectForward("ClearItemPrimaryImage", &CTheDocument::ClearItemPrimaryImage, Id(0));
    ExpectForward("FindItemByIdText", &CTheDocument::FindItemByIdText, Text(0));
    ExpectForward("GetUnphotographedItems", &CTheDocument::GetUnphotographedItems,
            Sample<QList<CObjectID>>(), Sample<QList<CObjectID>>(), Sample<QList<CObjectID>>(),
            Sample<QList<CObjectID>>());
    ExpectForward("GetItemImagePoses", &CTheDocument::GetItemImagePoses, Id(0));
    ExpectForward("GetItemImageWithPose", &CTheDocument::GetItemImageWithPose, Id(0), Text(1));
    ExpectForward("GetHeightSettings", &CTheDocument::GetHeightSettings);
    ExpectForward("SetHeightSettings", &CTheDocument::SetHeightSettings, Sample<HeightSettings>());
    ExpectForward("SetItemHeight", &CTheDocument::SetItemHeight, Id(0), Text(1));
    ExpectForward("GetItemHeight", &CTheDocument::GetItemHeight, Id(0));
    ExpectForward("CreateLookupSubjectQuery", &CTheDocument::CreateLookupSubjectQuery, Text(0));

    // Family sets
    ExpectForward("GetFamilySets", &CTheDocument::GetFamilySets);
    ExpectForward("AddFamilySet", &CTheDocument::AddFamilySet, Text(0));
    ExpectForward("RemoveFamilySet", &CTheDocument::RemoveFamilySet, Id(0));
    ExpectForward("RenameFamilySet", &CTheDocument::RenameFamilySet, Id(0), Text(1));
    ExpectForward("GetFamilySetName", &CTheDocument::GetFamilySetName, Id(0));
    ExpectForward("GetFamilySet", &CTheDocument::GetFamilySet, Id(0));
    ExpectForward("RenewFamilySetKey", &CTheDocument::RenewFamilySetKey, Id(0));
    ExpectForward("GetFamilySetKey", &CTheDocument::GetFamilySetKey, Id(0));
    ExpectForward("FindFamilySetByKey", &CTheDocument::FindFamilySetByKey, Text(0));

    // Families
    ExpectForward("AddFamily", &CTheDocument::AddFamily, Id(0), Id(1), Text(2),
                  Sample<CDetailsValues>());
    ExpectForward("RemoveFamily", &CTheDocument::RemoveFamily, Id(0));
    ExpectForward("MoveFamily", &CTheDocument::MoveFamily, Id(0), Id(1));
    ExpectForward("CanChangeFamilies", &CTheDocument::CanChangeFamilies);
    ExpectForward("CanChangeFamily", &CTheDocument::CanChangeFamily, Id(0));
    ExpectForward("AddFamilyToFolder", &CTheDocument::AddFamilyToFolder, Id(0), Id(1));
    ExpectForward("IsFamilyInFolder", &CTheDocument::IsFamilyInFolder, Id(0), Id(1));
    ExpectForward("RemoveFamilyFromFolder", &CTheDocument::RemoveFamilyFromFolder, Id(0), Id(1));
    ExpectForward("GetFamilyFolders", &CTheDocument::GetFamilyFolders, Id(0));
    ExpectForward("GetFamilies", &CTheDocument::GetFamilies);
    ExpectForward("GetFamiliesInSet", &CTheDocument::GetFamiliesInSet, Id(0));
    ExpectForward("GetFamiliesWithFolder", &CTheDocument::GetFamiliesWithFolder, Id(0));
    ExpectForward("GetFamiliesWithoutFolder", &CTheDocument::GetFamiliesWithoutFolder);
    ExpectForward("FamilyExists", &CTheDocument::FamilyExists, Id(0));
    ExpectForward("GetFamilySetOfFamily", &CTheDocument::GetFamilySetOfFamily, Id(0));
    ExpectForward("GetFamilyRecord", &CTheDocument::GetFamilyRecord, Id(0));
    ExpectForward("GetFamilyGID", &CTheDocument::GetFamilyGID, Id(0));
    ExpectForward("FindFamilyByGID", &CTheDocument::FindFamilyByGID, Narrow(0));
    ExpectForward("GetOrCreateFamilyKey", &CTheDocument::GetOrCreateFamilyKey, Id(0));
    ExpectForward("RenewFamilyKey", &CTheDocument::RenewFamilyKey, Id(0));
    ExpectForward("GetFamilyKey", &CTheDocument::GetFamilyKey, Id(0));
    ExpectForward("FindFamilyByKey", &CTheDocument::FindFamilyByKey, Text(0));
    ExpectForward("GetFamilyLabel", &CTheDocument::GetFamilyLabel, Id(0));
    ExpectForward("FindFamiliesByLabelInFolder", &CTheDocument::FindFamiliesByLabelInFolder, Id(0),
                  Text(1));
    ExpectForward("FindFamiliesByLabel", &CTheDocument::FindFamiliesByLabel, Text(0));
    ExpectForward("GetFamilyName", &CTheDocument::GetFamilyName, Id(0));
    ExpectForward("GetFamilyDetailValues", &CTheDocument::GetFamilyDetailValues, Id(0));
    ExpectForward("GetFamilyDetailValue", &CTheDocument::GetFamilyDetailValue, Id(0), Id(1));
    ExpectForward("RenameFamily", &CTheDocument::RenameFamily, Id(0), Text(1));
    ExpectForward("SetFamilyKey", &CTheDocument::SetFamilyKey, Id(0), Text(1));
    ExpectForward("SetFamilyLabel", &CTheDocument::SetFamilyLabel, Id(0), Text(1));
    ExpectForward("SetFamilyDetailValues", &CTheDocument::SetFamilyDetailValues, Id(0),
                  Sample<CDetailsValues>());
    ExpectForward("SetFamilyDetailValue", &CTheDocument::SetFamilyDetailValue, Id(0), Id(1),
                  Sample<VARIANT>());
    ExpectForward("GetFamilyTags", &CTheDocument::GetFamilyTags, Id(0));
    ExpectForward("SetFamilyTags", &CTheDocument::SetFamilyTags, Id(0),
                  Sample<std::set<CStringW>>());
    ExpectForward("GetFamilyItems", &CTheDocument::GetFamilyItems, Id(0));
    ExpectForward("AddFamilyItem", &CTheDocument::AddFamilyItem, Id(0), Id(1));
    ExpectForward("RemoveFamilyItem", &CTheDocument::RemoveFamilyItem, Id(0), Id(1));
    ExpectForward("GetFamilyMemberInfo", &CTheDocument::GetFamilyMemberInfo, Id(0), Id(1));
    ExpectForward("SetFamilyMemberInfo", &CTheDocument::SetFamilyMemberInfo, Id(0), Id(1),
                  Sample<CFamilyMemberInfo>());
    ExpectForward("GetItemFamilies", &CTheDocument::GetItemFamilies, Id(0));
    ExpectForward("GetItemFamiliesInSet", &CTheDocument::GetItemFamiliesInSet, Id(0), Id(1));
    ExpectForward("GetItemFamily", &CTheDocument::GetItemFamily, Id(0));
    ExpectForward("IsItemInFamily", &CTheDocument::IsItemInFamily, Id(0));
    ExpectForward("SetFamilyFolder", &CTheDocument::SetFamilyFolder, Id(0), Id(1));
    ExpectForward("GetFamilyFolder", &CTheDocument::GetFamilyFolder, Id(0));
    ExpectForward("HasFamilyFolder", &CTheDocument::HasFamilyFolder, Id(0));
    ExpectForward("IsFamilyPhotographed", &CTheDocument::IsFamilyPhotographed, Id(0));
    ExpectForward("GetFamilyMatchStatus", &CTheDocument::GetFamilyMatchStatus, Id(0));
    ExpectForward("GetFamilyPrimaryImage", &CTheDocument::GetFamilyPrimaryImage, Id(0));
    ExpectForward("GetFamilyMatchedImages", &CTheDocument::GetFamilyMatchedImages, Id(0));
    ExpectForward("ClearFamilyPrimaryImage", &CTheDocument::ClearFamilyPrimaryImage, Id(0));
    ExpectForward("FindFamiliesByIdText", &CTheDocument::FindFamiliesByIdText, Text(0));
    ExpectForward("GetFamilyImagePoses", &CTheDocument::GetFamilyImagePoses, Id(0));
    ExpectForward("GetFamilyImageWithPose", &CTheDocument::GetFamilyImageWithPose, Id(0), Text(1));

    // Pre-order sets and orders
    ExpectForward("GetOrderSets", &CTheDocument::GetOrderSets);
    ExpectForward("AddOrderSet", &CTheDocument::AddOrderSet, Text(0));
    ExpectForward("MoveOrderSet", &CTheDocument::MoveOrderSet, Id(0), Id(1));
    ExpectForward("RemoveOrderSet", &CTheDocument::RemoveOrderSet, Id(0));
    ExpectForward("RenameOrderSet", &CTheDocument::RenameOrderSet, Id(0), Text(1));
    ExpectForward("GetOrderSetName", &CTheDocument::GetOrderSetName, Id(0));
    ExpectForward("GetOrders", &CTheDocument::GetOrders);
    ExpectForward("GetFilteredOrders", &CTheDocument::GetFilteredOrders);
    ExpectForward("GetOrder", &CTheDocument::GetOrder, Text(0));
    ExpectForward("GetOrderItem", &CTheDocument::GetOrderItem, Text(0));
    ExpectForward("AddOrder", &CTheDocument::AddOrder, Sample<COrder>());
    ExpectForward("RemoveOrder", &CTheDocument::RemoveOrder, Text(0));
    ExpectForward("GetOrderKeyByID", &CTheDocument::GetOrderKeyByID, Text(0));
    ExpectForward("GetOrderItemKeyByID", &CTheDocument::GetOrderItemKeyByID, Text(0));
    ExpectForward("GetOrderIDByKey", &CTheDocument::GetOrderIDByKey, Text(0));
    ExpectForward("GetOrderItemIDByKey", &CTheDocument::GetOrderItemIDByKey, Text(0));
    ExpectForward("SetOrderItemText", &CTheDocument::SetOrderItemText, Text(0), Text(1), Text(2));
    ExpectForward("AddIdentifiedLookup", &CTheDocument::AddIdentifiedLookup, Text(0),
                  Sample<COrderObject>());
    ExpectForward("GetIdentifiedLookups", &CTheDocument::GetIdentifiedLookups);
    ExpectForward("CreateOrderItemIdentifyIterator", &CTheDocument::CreateOrderItemIdentifyIterator,
            Sample<COrderItemIdentifiyObject>());
    ExpectForward("SetOrderItemIdentified", &CTheDocument::SetOrderItemIdentified, Text(0), Int(1),
                  Sample<COrderObject>());
    ExpectForward("GetObjectOrderItems", &CTheDocument::GetObjectOrderItems,
            Sample<COrderObject>(), Sample<QList<int>>(), Sample<QList<int>>());
    ExpectForward("GetObjectOrdersText", &CTheDocument::GetObjectOrdersText,
            Sample<COrderObject>(), Text(1));
    ExpectForward("GetOrderText", &CTheDocument::GetOrderText, Text(0));

    // Pre-orders, processing and retouches
    ExpectForward("CheckPackageCodes", &CTheDocument::CheckPackageCodes, Sample<COrderCode>());
    ExpectForward("SetPreOrder", &CTheDocument::SetPreOrder, Sample<COrderObject>(),
                  Sample<COrderCode>(), Text(2), Id(3));
    ExpectForward("AddPreOrderItem", &CTheDocument::AddPreOrderItem, Sample<COrderObject>(),
                  Sample<COrderCode>(), Text(2), Id(3));
    ExpectForward("GetPreOrders", &CTheDocument::GetPreOrders, Sample<COrderObject>());
    ExpectForward("GetPreOrder", &CTheDocument::GetPreOrder, Sample<COrderObject>(), Text(1),
                  Id(2));
    ExpectForward("GetPreOrderObjects", &CTheDocument::GetPreOrderObjects, Id(0));
    ExpectForward("RemovePreOrders", &CTheDocument::RemovePreOrders, Sample<COrderObject>(), Id(1));
    ExpectForward("HasPreOrder", &CTheDocument::HasPreOrder, Sample<COrderObject>(), Text(1));
    ExpectForward("SetPreOrderItem", &CTheDocument::SetPreOrderItem, Id(0), Sample<COrderCode>());
    ExpectForward("CreateOrderRetouches", &CTheDocument::CreateOrderRetouches);
    ExpectForward("HasUnprocessedPreOrders", &CTheDocument::HasUnprocessedPreOrders, Text(0));
    ExpectForward("ProcessPreOrders", &CTheDocument::ProcessPreOrders, Text(0));
    ExpectForward("UnprocessPreOrders", &CTheDocument::UnprocessPreOrders, Text(0));
    ExpectForward("GetRetouchList", &CTheDocument::GetRetouchList, Int(0));
    ExpectForward("LockRetouch", &CTheDocument::LockRetouch, Text(0), Text(1), Bool(2));
    ExpectForward("UnlockRetouch", &CTheDocument::UnlockRetouch, Text(0), Text(1), Bool(2));

    // Offers and ordered products
    ExpectForward("GetOfferDescription", &CTheDocument::GetOfferDescription, Text(0));
    ExpectForward("GetPackageCode", &CTheDocument::GetPackageCode, Text(0));
    ExpectForward("GetPackageName", &CTheDocument::GetPackageName, Text(0));
    ExpectForward("GetPackageTitle", &CTheDocument::GetPackageTitle, Text(0));
    ExpectForward("GetPackageSequence", &CTheDocument::GetPackageSequence, Text(0));
    ExpectForward("GetPackageSellPrice", &CTheDocument::GetPackageSellPrice, Text(0), Int(1));
    ExpectForward("GetPackageProducts", &CTheDocument::GetPackageProducts, Sample<COrderCode>());
    ExpectForward("GetObjectOrderedTemplates", &CTheDocument::GetObjectOrderedTemplates,
            Sample<COrderObject>(), Int(1));
    ExpectForward("GetObjectOrderedProductOptions", &CTheDocument::GetObjectOrderedProductOptions,
            Sample<COrderObject>(), Int(1));
    ExpectForward("GetPreOrderPrice", &CTheDocument::GetPreOrderPrice, Sample<COrderObject>(),
                  Text(1));

    // Payments and retouch marks
    ExpectForward("SetPaymentAssumed", &CTheDocument::SetPaymentAssumed, Bool(0));
    ExpectForward("IsPaymentAssumed", &CTheDocument::IsPaymentAssumed);
    ExpectForward("SetObjectHasPaid", &CTheDocument::SetObjectHasPaid, Sample<COrderObject>(),
                  Bool(1), Text(2));
    ExpectForward("GetObjectHasPaid", &CTheDocument::GetObjectHasPaid, Sample<COrderObject>(),
                  Text(1));
    ExpectForward("SetObjectPaymentComment", &CTheDocument::SetObjectPaymentComment,
            Sample<COrderObject>(), &Sample<CStringW>(), Text(2));
    ExpectForward("GetObjectPaymentComment", &CTheDocument::GetObjectPaymentComment,
            Sample<COrderObject>(), Text(1));
    ExpectForward("SetObjectRetouchPending", &CTheDocument::SetObjectRetouchPending,
            Sample<COrderObject>(), Bool(1), Bool(2));
    ExpectForward("IsObjectRetouchPending", &CTheDocument::IsObjectRetouchPending,
            Sample<COrderObject>());

    // Customers
    ExpectForward("CustomerKeyExists", &CTheDocument::CustomerKeyExists, Text(0));
    ExpectForward("FindCustomerByKey", &CTheDocument::FindCustomerByKey, Text(0));
    ExpectForward("FindCustomersByUsername", &CTheDocument::FindCustomersByUsername, Text(0));
    ExpectForward("SearchCustomers", &CTheDocument::SearchCustomers, Text(0));
    ExpectForward("AddCustomer", &CTheDocument::AddCustomer, Sample<CCustomerRecord>(), Bool(1));
    ExpectForward("GetCustomer", &CTheDocument::GetCustomer, Id(0));
    ExpectForward("SetCustomer", &CTheDocument::SetCustomer, Id(0), Sample<CCustomerRecord>());
    ExpectForward("RemoveCustomer", &CTheDocument::RemoveCustomer, Id(0));
    ExpectForward("GetCustomers", &CTheDocument::GetCustomers);

    // Notes
    ExpectForward("GetJobNotes", &CTheDocument::GetJobNotes);
    ExpectForward("SetJobNotes", &CTheDocument::SetJobNotes, Text(0));

    // Graphics
    ExpectForward("AddGraphic", &CTheDocument::AddGraphic, Sample<CGraphicValue>(), Text(1));
    ExpectForward("GetGraphic", &CTheDocument::GetGraphic, Text(0), Bool(1));
    ExpectForward("RemoveGraphic", &CTheDocument::RemoveGraphic, Id(0));
    ExpectForward("GetGraphicName", &CTheDocument::GetGraphicName, Id(0));
    ExpectForward("GetGraphicPath", &CTheDocument::GetGraphicPath, Id(0));
    ExpectForward("GetGraphics", &CTheDocument::GetGraphics);
    ExpectForward("ResolveGraphicPath", &CTheDocument::ResolveGraphicPath, Text(0));

    // Masks
    ExpectForward("AddMask", &CTheDocument::AddMask, Sample<ovuImage::ImagePtr>(), Text(1));
    ExpectForward("GetMaskImage", &CTheDocument::GetMaskImage, Id(0), Int(1), Bool(2));
    ExpectForward("RemoveMask", &CTheDocument::RemoveMask, Id(0));
    ExpectForward("GetMaskCode", &CTheDocument::GetMaskCode, Id(0));
    ExpectForward("GetMasks", &CTheDocument::GetMasks);

    // Backgrounds
    ExpectForward("AddBackgroundImage", &CTheDocument::AddBackgroundImage, Text(0), Text(1),
                  Text(2), Sample<QByteArray>());
    ExpectForward("AddBackground", &CTheDocument::AddBackground, Sample<ovuImage::ImagePtr>(),
                  Text(1), &Sample<CStringW>());
    ExpectForward("GetBackgroundBitmap", &CTheDocument::GetBackgroundBitmap, Id(0), Int(1));
    ExpectForward("RemoveBackground", &CTheDocument::RemoveBackground, Id(0));
    ExpectForward("GetBackgroundCode", &CTheDocument::GetBackgroundCode, Id(0));
    ExpectForward("GetBackgroundKey", &CTheDocument::GetBackgroundKey, Id(0));
    ExpectForward("GetBackgrounds", &CTheDocument::GetBackgrounds);
    ExpectForward("FindBackgroundByCode", &CTheDocument::FindBackgroundByCode, Text(0));
    ExpectForward("FindBackgroundByKey", &CTheDocument::FindBackgroundByKey, Text(0));
    ExpectForward("GetBackgroundKeys", &CTheDocument::GetBackgroundKeys);

    // Match table
    ExpectForward("IsMatchTableLocked", &CTheDocument::IsMatchTableLocked);
    ExpectForward("SetMatchTableLocked", &CTheDocument::SetMatchTableLocked, Bool(0));
    ExpectForward("GetMatchEntries", &CTheDocument::GetMatchEntries);
    ExpectForward("ClearMatch", &CTheDocument::ClearMatch, Int(0));
    ExpectForward("MatchToFolder", &CTheDocument::MatchToFolder, Int(0), Id(1));
    ExpectForward("MatchToItem", &CTheDocument::MatchToItem, Int(0), Id(1));
    ExpectForward("MatchToFamily", &CTheDocument::MatchToFamily, Int(0), Id(1));
    ExpectForward("MatchToMiscellaneous", &CTheDocument::MatchToMiscellaneous, Int(0), Text(1));
    ExpectForward("HasMatchImage", &CTheDocument::HasMatchImage, Id(0));
    ExpectForward("IsMatched", &CTheDocument::IsMatched, Id(0));
    ExpectForward("IsMatchedToFolder", &CTheDocument::IsMatchedToFolder, Id(0));
    ExpectForward("IsMatchedToItem", &CTheDocument::IsMatchedToItem, Id(0));
    ExpectForward("IsMatchedToFamily", &CTheDocument::IsMatchedToFamily, Id(0));
    ExpectForward("IsMatchedToMiscellaneous", &CTheDocument::IsMatchedToMiscellaneous, Id(0));
    ExpectForward("IsMatchLocked", &CTheDocument::IsMatchLocked, Id(0));
    ExpectForward("IsMatchPrimary", &CTheDocument::IsMatchPrimary, Id(0));
    ExpectForward("GetMatchImageNumber", &CTheDocument::GetMatchImageNumber, Id(0));
    ExpectForward("GetMatchImage", &CTheDocument::GetMatchImage, Id(0));
    ExpectForward("GetMatchFolder", &CTheDocument::GetMatchFolder, Id(0));
    ExpectForward("GetMatchItem", &CTheDocument::GetMatchItem, Id(0));
    ExpectForward("GetMatchFamily", &CTheDocument::GetMatchFamily, Id(0));
    ExpectForward("SetMatchText", &CTheDocument::SetMatchText, Id(0), Text(1));
    ExpectForward("GetMatchText", &CTheDocument::GetMatchText, Id(0));
    ExpectForward("MatchWithFolder", &CTheDocument::MatchWithFolder, Id(0), Id(1));
    ExpectForward("MatchWithItem", &CTheDocument::MatchWithItem, Id(0), Id(1));
    ExpectForward("MatchWithFamily", &CTheDocument::MatchWithFamily, Id(0), Id(1));
    ExpectForward("MatchWithMiscellaneous", &CTheDocument::MatchWithMiscellaneous, Id(0), Text(1));
    ExpectForward("RemoveMatchImage", &CTheDocument::RemoveMatchImage, Id(0));
    ExpectForward("RemoveMatchObject", &CTheDocument::RemoveMatchObject, Id(0));
    ExpectForward("RemoveAllMatchObjects", &CTheDocument::RemoveAllMatchObjects);
    ExpectForward("SetMatchLocked", &CTheDocument::SetMatchLocked, Id(0), Bool(1));
    ExpectForward("SetMatchPrimary", &CTheDocument::SetMatchPrimary, Id(0), Bool(1));
    ExpectForward("RemoveBlankMatches", &CTheDocument::RemoveBlankMatches);
    ExpectForward("RemoveBlankMatch", &CTheDocument::RemoveBlankMatch, Id(0));
    ExpectForward("CanMoveLeftFromMatch", &CTheDocument::CanMoveLeftFromMatch, Id(0));
    ExpectForward("CanSlideMatchesLeft", &CTheDocument::CanSlideMatchesLeft, Id(0));
    ExpectForward("CanMoveRightFromMatch", &CTheDocument::CanMoveRightFromMatch, Id(0));
    ExpectForward("CanSlideMatchesRight", &CTheDocument::CanSlideMatchesRight, Id(0));
    ExpectForward("MoveLeftFromMatch", &CTheDocument::MoveLeftFromMatch, Id(0));
    ExpectForward("SlideMatchesLeft", &CTheDocument::SlideMatchesLeft, Id(0));
    ExpectForward("MoveRightFromMatch", &CTheDocument::MoveRightFromMatch, Id(0));
    ExpectForward("SlideMatchesRight", &CTheDocument::SlideMatchesRight, Id(0));
    ExpectForward("HasImageMatchEntry", &CTheDocument::HasImageMatchEntry, Id(0));
    ExpectForward("GetImageMatchEntry", &CTheDocument::GetImageMatchEntry, Id(0));
    ExpectForward("ItemHasMatches", &CTheDocument::ItemHasMatches, Id(0));
    ExpectForward("GetItemMatches", &CTheDocument::GetItemMatches, Id(0));
    ExpectForward("FamilyHasMatches", &CTheDocument::FamilyHasMatches, Id(0));
    ExpectForward("GetFamilyMatches", &CTheDocument::GetFamilyMatches, Id(0));
    ExpectForward("FolderHasMatches", &CTheDocument::FolderHasMatches, Id(0));
    ExpectForward("GetFolderMatches", &CTheDocument::GetFolderMatches, Id(0));

    // Group pages
    ExpectForward("GetGroups", &CTheDocument::GetGroups);
    ExpectForward("AddGroup", &CTheDocument::AddGroup, Id(0), Sample<CGroupDescription>(),
                  Sample<CGroupVersions>(), Sample<CGroupCopies>(), Sample<QList<CGroupImage>>());
    ExpectForward("RemoveGroup", &CTheDocument::RemoveGroup, Id(0));
    ExpectForward("FolderHasGroup", &CTheDocument::FolderHasGroup, Id(0));
    ExpectForward("GetGroupFolder", &CTheDocument::GetGroupFolder, Id(0));
    ExpectForward("GetFolderGroup", &CTheDocument::GetFolderGroup, Id(0));
    ExpectForward("GetOrCreateGroupKey", &CTheDocument::GetOrCreateGroupKey, Id(0));
    ExpectForward("RenewGroupKey", &CTheDocument::RenewGroupKey, Id(0));
    ExpectForward("GetGroupKey", &CTheDocument::GetGroupKey, Id(0));
    ExpectForward("FindGroupByKey", &CTheDocument::FindGroupByKey, Text(0));
    ExpectForward("GetGroupDescription", &CTheDocument::GetGroupDescription, Id(0));
    ExpectForward("SetGroupDescription", &CTheDocument::SetGroupDescription, Id(0),
                  Sample<CGroupDescription>());
    ExpectForward("GetGroupImages", &CTheDocument::GetGroupImages, Id(0));
    ExpectForward("SetGroupImages", &CTheDocument::SetGroupImages, Id(0),
                  Sample<QList<CGroupImage>>());
    ExpectForward("GetGroupNames", &CTheDocument::GetGroupNames, Id(0));
    ExpectForward("SetGroupNames", &CTheDocument::SetGroupNames, Id(0), Sample<CGroupNames>());
    ExpectForward("GetGroupCopies", &CTheDocument::GetGroupCopies, Id(0));
    ExpectForward("SetGroupCopies", &CTheDocument::SetGroupCopies, Id(0), Sample<CGroupCopies>());
    ExpectForward("GetGroupVersions", &CTheDocument::GetGroupVersions, Id(0));
    ExpectForward("SetGroupVersions", &CTheDocument::SetGroupVersions, Id(0),
                  Sample<CGroupVersions>());
    ExpectForward("GetImageGroups", &CTheDocument::GetImageGroups, Id(0));
    ExpectForward("GetGroupImageIDs", &CTheDocument::GetGroupImageIDs, Id(0));
    ExpectForward("GetGroupName", &CTheDocument::GetGroupName, Id(0));
    ExpectForward("RemoveImageFromGroups", &CTheDocument::RemoveImageFromGroups, Id(0));
    ExpectForward("GetItemGroupsOfSubType", &CTheDocument::GetItemGroupsOfSubType, Id(0), Text(1));
    ExpectForward("GetItemGroups", &CTheDocument::GetItemGroups, Id(0));

    // Lookups, image previews, properties, templates folder
    ExpectForward("CanLookupImage", &CTheDocument::CanLookupImage);
    ExpectForward("LookupImage", &CTheDocument::LookupImage);
    ExpectForward("CanLookupSubject", &CTheDocument::CanLookupSubject);
    ExpectForward("LookupSubject", &CTheDocument::LookupSubject);
    ExpectForward("CanEditImagePreviews", &CTheDocument::CanEditImagePreviews);
    ExpectForward("EditImagePreviews", &CTheDocument::EditImagePreviews, Int(0));
    ExpectForward("SetTemplatesFolder", &CTheDocument::SetTemplatesFolder, Text(0));
    ExpectForward("EditProperties", &CTheDocument::EditProperties, Widget());

    // Aspect ratios
    ExpectForward("SetAspectRatios", &CTheDocument::SetAspectRatios, Int(0),
                  Sample<CAspectRatioList>());
    ExpectForward("EditAspectRatios", &CTheDocument::EditAspectRatios, Widget());

    // Packages
    ExpectForward("SetPackages", &CTheDocument::SetPackages, Sample<CPackages>());

    // Colour profiles
    ExpectForward("GetColorProfileType", &CTheDocument::GetColorProfileType, Int(0));
    ExpectForward("SetColorProfileID", &CTheDocument::SetColorProfileID, Int(0), Int(1));
    ExpectForward("ReadColorProfile", &CTheDocument::ReadColorProfile,
            Sample<ColorProfileStreamOut>(), Int(1));
    ExpectForward("SetColorProfile", &CTheDocument::SetColorProfile, Text(0), Int(1));
    ExpectForward("SetColorProfileFromStream", &CTheDocument::SetColorProfileFromStream,
            Sample<ColorProfileStreamIn>(), Int(1));

    // Caches
    ExpectForward("ReleaseCachedDraftBitmaps", &CTheDocument::ReleaseCachedDraftBitmaps);
    ExpectForward("ClearGraphicCaches", &CTheDocument::ClearGraphicCaches);

    // Whole-record inserts of the merge and the import
    ExpectForward("InsertImage", &CTheDocument::InsertImage, Sample<CTheDocumentImpl>(),
                  Sample<CImageRecord>());
    ExpectForward("InsertFolder", &CTheDocument::InsertFolder, Sample<CFolderRecord>(), Id(1));
    ExpectForward("InsertItem", &CTheDocument::InsertItem, Sample<CSubjectRecord>(), Id(1));
    ExpectForward("InsertFamilySet", &CTheDocument::InsertFamilySet, Sample<CFamilySetRecord>());
    ExpectForward("InsertFamily", &CTheDocument::InsertFamily, Sample<CFamilyRecord>(), Id(1),
                  Id(2));

    // Job attributes, designs, freezing
    ExpectForward("GetFileGeneration", &CTheDocument::GetFileGeneration);
    ExpectForward("GetCreatedInfo", &CTheDocument::GetCreatedInfo);
    ExpectForward("GetSavedInfo", &CTheDocument::GetSavedInfo);
    ExpectForward("GetWorkspaceCode", &CTheDocument::GetWorkspaceCode);
    ExpectForward("GetTemplatesFolder", &CTheDocument::GetTemplatesFolder);
    ExpectForward("GetCompositeGroupsTemplatesFolder", &CTheDocument::GetCompositeGroupsTemplatesFolder);
    ExpectForward("GetTraditionalGroupsTemplatesFolder", &CTheDocument::GetTraditionalGroupsTemplatesFolder);
    ExpectForward("GetDesigns", &CTheDocument::GetDesigns);
    ExpectForward("GetOrCreateDesigns", &CTheDocument::GetOrCreateDesigns);
    ExpectForward("FreezeFile", &CTheDocument::FreezeFile, Int(0));
    ExpectForward("UnfreezeFile", &CTheDocument::UnfreezeFile, Int(0));
}

TEST_F(ForwardingTest, OperationsAnsweringByReferenceGiveTheStoresObject)
{
    EXPECT_EQ(&m_document.GetDetailFieldSets(), &m_store.detailsSetup);
    EXPECT_EQ(&m_document.GetTemplatesFolderRef(), &m_store.templatesFolder);
    EXPECT_EQ(&m_document.GetAspectRatios(ImageTypeIndividual), &m_store.aspectRatios);
    EXPECT_EQ(&m_document.GetPackages(), &m_store.packages);
    EXPECT_EQ(m_store.CallNames(),
              QStringList({"GetDetailFieldSets", "GetTemplatesFolderRef", "GetAspectRatios", "GetPackages"}));
}

TEST_F(ForwardingTest, DetailFieldAccessorsReadTheStoresSetupAndSetThroughItsSetters)
{
    m_store.detailsSetup.FolderFields.Add(CDetailsField(CObjectID(u"f1"), QStringLiteral("Teacher")));
    m_store.detailsSetup.ItemTags[CDetailsTagSet::SlotSort] = CDetailsTag(QStringLiteral("@Last"));

    EXPECT_EQ(m_document.GetFolderDetailFields().GetCount(), 1);
    EXPECT_EQ(m_document.GetItemDetailFields().GetCount(), 0);
    EXPECT_EQ(m_document.GetItemTagSet()[CDetailsTagSet::SlotSort].text, QStringLiteral("@Last"));

    m_store.calls.clear();
    const CDetailsFields fields;
    const CDetailsTagSet tags;
    m_document.SetFileDetailFields(fields);
    m_document.SetFolderDetailFields(fields);
    m_document.SetItemDetailFields(fields);
    m_document.SetFamilyDetailFields(fields);
    m_document.SetImageDetailFields(fields);
    m_document.SetFolderTagSet(tags);
    m_document.SetItemTagSet(tags);
    m_document.SetFamilyTagSet(tags);
    m_document.SetImageTagSet(tags);
    EXPECT_EQ(m_store.CallNames(),
              QStringList({"SetFileDetailFields", "SetFolderDetailFields", "SetItemDetailFields",
                           "SetFamilyDetailFields", "SetImageDetailFields", "SetFolderTagSet", "SetItemTagSet",
                           "SetFamilyTagSet", "SetImageTagSet"}));
    EXPECT_EQ(m_store.calls[0].args, QStringList{fakestore::Describe(fields)});
    EXPECT_EQ(m_store.calls[8].args, QStringList{fakestore::Describe(tags)});
}

} // namespace
