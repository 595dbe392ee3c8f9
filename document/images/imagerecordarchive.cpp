#include "document/images/imagerecordarchive.h"

#include "foundation/archive.h"
#include "foundation/archivecounted.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

const WORD kCropScaleSchema = 0x0100;
const WORD kListSchema = 0x0100;

// Each record schema adds fields to the one before it.
const WORD kRecordSchemaPlain = 0x0100;
const WORD kRecordSchemaChromaKey = 0x0200;
const WORD kRecordSchemaRotation = 0x0300;
const WORD kRecordSchemaKey = 0x0400;
const WORD kRecordSchemaCropViews = 0x0500;
const WORD kRecordSchemaMarks = 0x0600;
const WORD kRecordSchemaMask = 0x0700;
const WORD kRecordSchemaObsolete = 0x0800; // read only: a block no version uses any more
const WORD kRecordSchemaCreated = 0x0900;
const WORD kRecordSchemaFaces = 0x0A00;

const WORD kLandmarkCount = WORD(CFaceLandmarks::Count);

bool IsRecordSchema(WORD schema)
{
    return schema >> 8 == kRecordSchemaPlain >> 8
        || (schema >= kRecordSchemaChromaKey && schema <= kRecordSchemaFaces && (schema & 0xFF) == 0);
}

WORD RecordSchemaFor(const CImageRecord& record)
{
    const CImageMarks& marks = record.Marks;
    if (!record.Faces.isEmpty())
        return kRecordSchemaFaces;
    if (!record.Created.Unstamped)
        return kRecordSchemaCreated;
    if (!record.MaskFile.empty())
        return kRecordSchemaMask;
    if (!marks.Head.Unset || !marks.Feet.Unset || !marks.Navel.Unset)
        return kRecordSchemaMarks;
    if (!record.CropViews.empty())
        return kRecordSchemaCropViews;
    if (!record.Key.empty())
        return kRecordSchemaKey;
    if (record.Rotation != 0)
        return kRecordSchemaRotation;
    if (!IsDefaultChromaKey(record.Chroma))
        return kRecordSchemaChromaKey;
    return kRecordSchemaPlain;
}

double InvertSign(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits ^= std::uint64_t(1) << 63;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

// An open eye is stored as its score, any other state as the score with its sign inverted;
// so a stored number below zero, or NaN, is a closed eye.
void WriteEye(Archive& ar, const CEyeEstimate& eye)
{
    ar << (eye.State == 1 ? eye.Score : InvertSign(eye.Score));
}

void ReadEye(Archive& ar, CEyeEstimate& eye)
{
    double stored = 0;
    ar >> stored;
    if (stored < 0 || std::isnan(stored)) {
        eye.State = 0;
        eye.Score = InvertSign(stored);
    } else {
        eye.State = 1;
        eye.Score = stored;
    }
}

// f64 capture x, y, cx, cy | u32 template type | template bytes | u16 21 | 21 x (f64 x, f64 y)
// | f64 pitch, yaw, roll | f64 left eye | f64 right eye
void WriteFace(Archive& ar, const CImageFace& face)
{
    ar << face.CaptureX << face.CaptureY << face.CaptureCX << face.CaptureCY;
    ar << DWORD(face.TemplateType) << face.TemplateValue;
    ar << kLandmarkCount;
    for (const CFacePoint& point : face.Landmarks)
        ar << point.x << point.y;
    ar << face.PitchAngle << face.YawAngle << face.RollAngle;
    WriteEye(ar, face.LeftEyeEstimate);
    WriteEye(ar, face.RightEyeEstimate);
}

void ReadFace(Archive& ar, CImageFace& face)
{
    ar >> face.CaptureX >> face.CaptureY >> face.CaptureCX >> face.CaptureCY;
    DWORD templateType = 0;
    ar >> templateType >> face.TemplateValue;
    face.TemplateType = LONG(templateType);
    WORD landmarks = 0;
    ar >> landmarks;
    if (landmarks != kLandmarkCount)
        THROW_BAD_SCHEMA();
    for (CFacePoint& point : face.Landmarks)
        ar >> point.x >> point.y;
    ar >> face.PitchAngle >> face.YawAngle >> face.RollAngle;
    ReadEye(ar, face.LeftEyeEstimate);
    ReadEye(ar, face.RightEyeEstimate);
}

void WriteMark(Archive& ar, const CImageMark& mark)
{
    ar << BYTE(mark.Unset ? 0 : 1);
    if (!mark.Unset)
        ar << mark.Value;
}

void ReadMark(Archive& ar, CImageMark& mark)
{
    BYTE present = 0;
    ar >> present;
    if (present != 0) {
        ar >> mark.Value;
        mark.Unset = false;
    }
}

// Reads into a record as default construction leaves it: fields a schema lacks keep their
// defaults.
void ReadFreshImageRecord(Archive& ar, CImageRecord& record, bool group)
{
    const WORD schema = ar.ReadSchema();
    if (!IsRecordSchema(schema))
        THROW_BAD_SCHEMA();
    DWORD reserved = 0;
    ar >> record.Id >> reserved >> record.Number >> record.File >> record.Crop >> record.ColorCorrection
       >> record.Flags >> reserved;
    if (group)
        ar >> record.GroupText;
    ar >> record.Extras >> record.Details;
    if (record.Flags & ImageFlagHasProcessing) {
        BYTE vertical = 0, horizontal = 0;
        ar >> record.ProcessingRotate >> vertical >> horizontal;
        record.ProcessingMirrorVertical = vertical != 0;
        record.ProcessingMirrorHorizontal = horizontal != 0;
        ar >> record.ProcessingLut >> record.ProcessingSharpen;
    }
    if (schema >= kRecordSchemaChromaKey) {
        ar >> record.Chroma;
        if (record.Chroma.RegionsCut)
            ReportChromaKeyCut(record.File, record.Id);
    }
    if (schema >= kRecordSchemaRotation)
        ar >> record.Rotation;
    if (schema >= kRecordSchemaKey)
        ar >> record.Key;
    if (schema >= kRecordSchemaCropViews) {
        // A repeated view: the later crop wins.
        ReadCountedPairs<DWORD, CObjectID, CCropScale>(
            ar, [&record](const CObjectID& view, const CCropScale& crop) { record.CropViews[view] = crop; });
    }
    if (schema >= kRecordSchemaMarks) {
        ReadMark(ar, record.Marks.Head);
        ReadMark(ar, record.Marks.Feet);
        ReadMark(ar, record.Marks.Navel);
    }
    if (schema >= kRecordSchemaMask) {
        ar >> record.MaskFile >> record.MaskAuto >> record.MaskBlack >> record.MaskWhite;
        ar >> record.MaskCropX >> record.MaskCropY >> record.MaskScale >> record.MaskRotate >> record.MaskBlur;
    }
    if (schema >= kRecordSchemaCreated) {
        ReadCreatedStamp(ar, record.Created);
    } else if (schema == kRecordSchemaObsolete) {
        BYTE present = 0;
        ar >> present;
        if (present != 0) {
            QString discarded;
            ar >> discarded >> discarded;
        }
    }
    SettleReadStamp(record.Created);
    if (schema >= kRecordSchemaFaces) {
        BYTE examined = 0;
        DWORD count = 0;
        ar >> examined >> count;
        record.FacesNotExamined = examined == 0;
        // Appended one by one: a damaged count ends at the end of the data, not in memory.
        for (DWORD i = 0; i < count; ++i) {
            CImageFace face;
            ReadFace(ar, face);
            record.Faces.append(face);
        }
    }
    // Ids once written with '|' are job paths' separators now.
    if (record.Id.text().find(u'|') != CStringW::npos) {
        CStringW id = record.Id.text();
        std::replace(id.begin(), id.end(), u'|', u'/');
        record.Id = CObjectID(std::move(id));
    }
}

} // namespace

// u16 schema 0x0100 | f64 x | f64 y | f64 scale
Archive& operator<<(Archive& ar, const CCropScale& crop)
{
    ar.WriteSchema(kCropScaleSchema);
    return ar << crop.CropX << crop.CropY << crop.Scale;
}

// The values as stored: neither rounded nor clamped.
Archive& operator>>(Archive& ar, CCropScale& crop)
{
    if (ar.ReadSchema() >> 8 != kCropScaleSchema >> 8)
        THROW_BAD_SCHEMA();
    return ar >> crop.CropX >> crop.CropY >> crop.Scale;
}

// Image record; [from] marks the schema a field first appears in:
//   u16 schema | id | u32 0 | i32 number | file | crop | colour correction | u32 flags | u32 0
//   | [group lists only] group text | extras | details
//   | [flag 0x2000] u32 rotation, u8 mirror vertical, u8 mirror horizontal, LUT entry block,
//     sharpening block
//   | [0x0200] chroma key | [0x0300] i32 rotation | [0x0400] key
//   | [0x0500] u32 count, count x (view id, crop) | [0x0600] head, feet, navel: u8 set [f64]
//   | [0x0700] mask file, u16 auto, black, white, f64 crop x, crop y, scale, rotate, blur
//   | [0x0800 only] u8 n [2 texts] | [0x0900] created stamp
//   | [0x0A00] u8 faces examined, u32 count, faces
void WriteImageRecord(Archive& ar, const CImageRecord& record, bool group)
{
    const WORD schema = RecordSchemaFor(record);
    ar.WriteSchema(schema);
    ar << record.Id << DWORD(0) << record.Number << record.File << record.Crop << record.ColorCorrection
       << record.Flags << DWORD(0);
    if (group)
        ar << record.GroupText;
    ar << record.Extras << record.Details;
    if (record.Flags & ImageFlagHasProcessing) {
        ar << record.ProcessingRotate << BYTE(record.ProcessingMirrorVertical ? 1 : 0)
           << BYTE(record.ProcessingMirrorHorizontal ? 1 : 0) << record.ProcessingLut << record.ProcessingSharpen;
    }
    if (schema >= kRecordSchemaChromaKey)
        ar << record.Chroma;
    if (schema >= kRecordSchemaRotation)
        ar << record.Rotation;
    if (schema >= kRecordSchemaKey)
        ar << record.Key;
    if (schema >= kRecordSchemaCropViews) {
        ar << DWORD(record.CropViews.size());
        for (const auto& view : record.CropViews)
            ar << view.first << view.second;
    }
    if (schema >= kRecordSchemaMarks) {
        WriteMark(ar, record.Marks.Head);
        WriteMark(ar, record.Marks.Feet);
        WriteMark(ar, record.Marks.Navel);
    }
    if (schema >= kRecordSchemaMask) {
        ar << record.MaskFile << record.MaskAuto << record.MaskBlack << record.MaskWhite;
        ar << record.MaskCropX << record.MaskCropY << record.MaskScale << record.MaskRotate << record.MaskBlur;
    }
    if (schema >= kRecordSchemaCreated) {
        if (record.Created.Unstamped)
            ar << BYTE(0);
        else
            WriteCreatedStamp(ar, record.Created);
    }
    if (schema >= kRecordSchemaFaces) {
        ar << BYTE(record.FacesNotExamined ? 0 : 1) << DWORD(record.Faces.size());
        for (const CImageFace& face : record.Faces)
            WriteFace(ar, face);
    }
}

void ReadImageRecord(Archive& ar, CImageRecord& record, bool group)
{
    record = CImageRecord();
    ReadFreshImageRecord(ar, record, group);
}

// u16 schema 0x0100 | u32 0 | u32 0 | i32 count | count records in position order
void WriteImagesList(Archive& ar, const CImagesList& list, bool group, int typeKey)
{
    const int count = list.GetCountOfType(typeKey);
    ar.WriteSchema(kListSchema);
    ar << DWORD(0) << DWORD(0) << LONG(count);
    for (int i = 0; i < count; ++i)
        WriteImageRecord(ar, list.GetImageOfType(i, typeKey), group);
}

constexpr LONG kMostReserved = 1 << 18;

// The list is emptied before the records are read, so a failure leaves those read before it.
void ReadImagesList(Archive& ar, CImagesList& list, bool group, int typeKey)
{
    if (ar.ReadSchema() >> 8 != kListSchema >> 8)
        THROW_BAD_SCHEMA();
    list.Clear();
    list.SetChanged();
    DWORD reserved = 0;
    LONG count = 0;
    ar >> reserved >> reserved >> count;
    // A damaged count must not claim memory the file cannot fill.
    list.Reserve(int(std::min<LONG>(count, kMostReserved)), typeKey);
    // The images of a job are mostly made by one user: a creator like the one before shares
    // its text, so a large list holds one copy instead of one per record.
    QString creator;
    for (LONG i = 0; i < count; ++i) {
        CImageRecord record;
        ReadFreshImageRecord(ar, record, group);
        QString& by = record.Created.CreatedBy;
        if (!by.isEmpty() && by == creator)
            by = creator;
        else if (!by.isEmpty())
            creator = by;
        list.Add(std::move(record), typeKey);
    }
}
