#include "document/images/imagesqltext.h"

#include "foundation/myexception.h"
#include "sql/value.h"

namespace {
// Until an operation is written here it fails as a pending one does.
#define NOT_BUILT(operation) throw CMyException(E_NOTIMPL, operation, __FILE__, __LINE__)
} // namespace

CStringA PackText(const CStringA&) { NOT_BUILT("PackText"); }
CStringA UnpackText(const CStringA&) { NOT_BUILT("UnpackText"); }
CStringA GidFromGuid(const QUuid&) { NOT_BUILT("GidFromGuid"); }
CStringA GidFromIdText(const CStringA&) { NOT_BUILT("GidFromIdText"); }
ChromaKey ChromaKeyFromImageColumns(const sql::Value&, const sql::Value&, const sql::Value&, const sql::Value&)
{
    NOT_BUILT("ChromaKeyFromImageColumns");
}
ChromaKeyColumns ChromaKeyToImageColumns(const ChromaKey&) { NOT_BUILT("ChromaKeyToImageColumns"); }
void ReadFaceLandmarks(const QByteArray&, CImageFace&) { NOT_BUILT("ReadFaceLandmarks"); }
QByteArray WriteFaceLandmarks(const CImageFace&) { NOT_BUILT("WriteFaceLandmarks"); }
