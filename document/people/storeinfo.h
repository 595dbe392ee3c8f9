#pragma once

// The fields that belong to the open job as a whole, as its store answers them: today's
// date and a time of day, the job's file name, name and path, and the job's own detail
// values. Every info source of subjects, families and folders ends its value chain here.

#include "foundation/infosource.h"

class CDetailsFieldsValues;
class CTheDocumentImpl;
class VARIANT;

// The store's answer to a reference (the document's info source): the object "" or "*"
// names the date and time fields, "file" the file fields; without object the date and
// time fields, the file fields and then the job's detail values answer, in that order.
bool GetStoreInfoValue(CTheDocumentImpl& store, const CStringW* object, const CStringW& field, int flags,
                       VARIANT& value, int mode);

// A field of a fields-and-values pair. Mode 0: the field's display value, the name taken
// literally whenever flags are not 0; true when the pair has the field (a field without a
// value leaves value untouched). Other modes answer false.
bool LookupStoreFieldValue(CTheDocumentImpl& store, const CDetailsFieldsValues& pair, const CStringW& field,
                           int flags, VARIANT& value, int mode);
