// The faces found in an SQL job's images (ImageFaceControls, ImageFaces) and the quarter
// turns of an image's orientation, which make its faces no longer fit.
//
// Both write in one transaction and change the cached record and fire their events only
// after the commit; a failing statement rolls back and reaches the caller.

#include "document/images/imagepicturessql.h"

#include "document/images/imageprocessing.h"
#include "document/images/imagesqltext.h"
#include "document/images/imagessql.h"
#include "document/store/imageevents.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/comerror.h"
#include "imaging/ovuimage.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/transaction.h"

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/images/imagepicturessqlfaces.statements.def"
#undef STATEMENT

// An eye estimate as its column: +confidence open, -confidence closed, NULL not estimated,
// 0 for a state the column has no sign for.
sql::Value EyeEstimateValue(const CEyeEstimate& estimate)
{
    switch (estimate.State) {
    case 1: return sql::Value(estimate.Score);
    case 0: return sql::Value(-estimate.Score);
    case -1: return sql::Value();
    default: return sql::Value(0.0);
    }
}

} // namespace

QList<CImageFace> CImagePicturesSql::GetImageFaceRecords(const CObjectID& image, bool& faceControl)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    // An id that is no image of the job has no faces to examine.
    if (record.Type == 0) {
        faceControl = false;
        return QList<CImageFace>();
    }
    faceControl = record.FacesNotExamined;
    return record.Faces;
}

void CImagePicturesSql::SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces)
{
    sql::StatementCache& statements = m_context.Statements();
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Run(statements, kUpsertFaceControls, {sql::IdValue(image)});
        for (int index = 0; index < faces.size(); ++index) {
            const CImageFace& face = faces[index];
            sql::Run(statements, kUpsertFace,
                     {sql::IdValue(image), sql::Value(std::int32_t(index)), sql::Value(face.CaptureX),
                      sql::Value(face.CaptureY), sql::Value(face.CaptureCX), sql::Value(face.CaptureCY),
                      sql::Value::FromBlob(WriteFaceLandmarks(face)), sql::Value(face.PitchAngle),
                      sql::Value(face.YawAngle), sql::Value(face.RollAngle), EyeEstimateValue(face.LeftEyeEstimate),
                      EyeEstimateValue(face.RightEyeEstimate), sql::Value(std::uint32_t(face.TemplateType)),
                      sql::Value::FromBlob(face.TemplateValue)});
        }
        // Faces of an earlier, longer list go.
        sql::Run(statements, kDeleteFacesFrom, {sql::IdValue(image), sql::Value(std::int32_t(faces.size()))});
    });
    if (m_records.IsCached(image)) {
        CImageRecord& record = m_records.LoadImageRecord(image);
        record.Faces = faces;
        record.FacesNotExamined = false;
    }
    m_context.FireEvent(ImageFaceChangeEvent(image, false));
}

void CImagePicturesSql::RotateImageOrientation(const CObjectID& image, int step)
{
    if (m_records.LoadImageRecord(image).Flags & ImageFlagBlank)
        return;
    const ovuImage::ImagePtr draft = FetchStoredDraft(image);
    if (!draft)
        return;
    CImageProcessing processing = CImageProcessing::CopyFromImageRecord(m_records.LoadImageRecord(image));
    const int quarters = ((step % 4) + 4) % 4;
    const LONG orientation = OrientationAfterStep(processing, quarters);
    // A step turns to the left; the engine turns clockwise.
    if (quarters != 0) {
        const HRESULT hr = draft->Rotate(float(4 - quarters) * 0.25f);
        if (FAILED(hr))
            ThrowComError(hr, ovuImage::IID_IImage);
    }

    sql::StatementCache& statements = m_context.Statements();
    {
        sql::Transaction transaction(m_context.Connection());
        sql::Run(statements, kSetOrientation, {sql::Value(std::int16_t(orientation)), sql::IdValue(image)});
        if (!m_images.WriteImageThumbnail(image, draft))
            return; // the draft did not encode: nothing of the turn is kept
        // The faces were found in the picture before the turn.
        sql::Run(statements, kDeleteFaceControls, {sql::IdValue(image)});
        sql::Run(statements, kDeleteFaces, {sql::IdValue(image)});
        transaction.Commit();
    }

    CImageRecord& record = m_records.LoadImageRecord(image);
    record.Faces.clear();
    record.FacesNotExamined = true;
    processing.Rotate = orientation;
    processing.CopyToImageRecord(record);
    RefreshCacheEntry(image, draft);
    m_context.FireEvent(ImageChangedEvent(image, m_records.GetImageNumber(image)));
    m_context.FireEvent(ImageFaceChangeEvent(image, false));
}
