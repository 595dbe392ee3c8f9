#pragma once

// The archive forms of an image record and of a list of them, as the "@List" stream of a job
// file's image storage holds them after the store's own schema word.

#include "document/images/imageslist.h"

class Archive;

// One image record, schema 0x0100 to 0x0A00; the group flag says whether the record carries
// the group text (the list of group images). The writer takes the lowest schema that holds
// the record. The reader starts from a default record, so fields older schemas lack keep
// their defaults; a record read always has a created stamp (a null one when it stored
// none). A short record raises Archive::EndOfFile, an unknown schema word or a face
// without 21 landmarks Archive::BadSchema.
void ReadImageRecord(Archive& ar, CImageRecord& record, bool group);
void WriteImageRecord(Archive& ar, const CImageRecord& record, bool group);
// A list record: schema 0x0100, two reserved words, the count and the records of the type
// key. Reading empties the list first (and marks it changed), so a failure leaves the
// records read before it.
void ReadImagesList(Archive& ar, CImagesList& list, bool group, int typeKey);
void WriteImagesList(Archive& ar, const CImagesList& list, bool group, int typeKey);

// The crop of an image or of a crop view: x, y and scale only.
Archive& operator>>(Archive& ar, CCropScale& crop);
Archive& operator<<(Archive& ar, const CCropScale& crop);
