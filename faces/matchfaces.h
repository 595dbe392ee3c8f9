#pragma once

// Face checks of matches: they change nothing. Without a face service given, one is
// acquired; without one, the answer is false. Callers checking many entries pass one
// service in.

#include "document/store/orderobject.h"
#include "foundation/objectid.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>

class CTheDocumentImpl;
class Faces;

namespace MatchFaces {

// The templates of the faces on matched images that have one, and the eye checks against
// the option FaceEyesClosed.
QList<QByteArray> GetImageFaceTemplates(CTheDocumentImpl& store, const CObjectID& image);
QList<QByteArray> GetMatchFaceTemplates(CTheDocumentImpl& store, const CObjectID& entry);
bool IsMatchEyesClosed(CTheDocumentImpl& store, const CObjectID& entry);
bool HasObjectEyesClosed(CTheDocumentImpl& store, const CObjectRef& object);

// No template of the shorter list reaches the same-person score with one of the other;
// two empty lists are alike, an empty and a non-empty one different.
bool AreFacesDifferent(Faces& faces, const QList<QByteArray>& a, const QList<QByteArray>& b);
// An image of a subject whose faces match none on another image of the subject.
bool IsMatchMismatched(CTheDocumentImpl& store, const CObjectID& entry, QSharedPointer<Faces> faces = {});
// An image of the object whose faces differ from those of its primary image.
bool IsObjectMismatched(CTheDocumentImpl& store, const CObjectRef& object, QSharedPointer<Faces> faces = {});

} // namespace MatchFaces
