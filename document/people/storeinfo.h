#pragma once

// The fields that belong to the open job as a whole, as its store answers them: today's
// date and a time of day, the job's file name, name and path, and the job's own detail
// values. Every info source of subjects, families and folders ends its value chain here.

#include "foundation/infosource.h"

#include "imaging/ovuimage.h"

#include <array>

class CDetailsFieldsValues;
class CTheDocumentImpl;
class VARIANT;

// The store's answer to a reference (the document's info source): the object "" or "*"
// names the date and time fields, "file" the file fields; without object the date and
// time fields, the file fields and then the job's detail values answer, in that order,
// and last, in mode 1, the job graphic whose id is the field name.
bool GetStoreInfoValue(CTheDocumentImpl& store, const CStringW* object, const CStringW& field, int flags,
                       VARIANT& value, int mode);

// A field of a fields-and-values pair, the name taken literally whenever flags are not 0.
// Mode 0: the field's display value; true when the pair has the field (a field without a
// value leaves value untouched). Mode 1: the stored value names a job graphic: an empty
// name answers false; a present graphic answers its drawing object, prepared with its
// content key, as VT_UNKNOWN; a graphic that is not present answers true and writes
// nothing. Other modes answer false. A failing conversion or drawing object raises
// `_com_error`.
bool LookupStoreFieldValue(CTheDocumentImpl& store, const CDetailsFieldsValues& pair, const CStringW& field,
                           int flags, VARIANT& value, int mode);

// Makes a graphic's drawing object ready to be handed out: Reset(0), then the content key.
// A failing call raises `_com_error` with the interface's id; an object without a key
// raises E_POINTER.
void ResetGraphicObject(const ovuImage::DrawObjectPtr& object);
void SetGraphicObjectKey(const ovuImage::DrawObjectPtr& object, const std::array<BYTE, 16>& key);
