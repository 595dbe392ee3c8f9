#pragma once

// The job XML document: the open job as UTF-8 XML for the online portal, one element per
// line with TAB indentation and LF line ends. The caller writes the XML declaration and the
// enclosing "Job" element; this writes what stands between them, from level 1.

#include <QByteArray>
#include <QString>

class CTheDocument;

namespace portal {

// Purposes: "upload" (case ignored) is the upload form; an empty purpose or kInPlacePurpose
// write each object's images inside the object; any other word is the general form.
extern const char* const kUploadPurpose;
extern const char* const kInPlacePurpose;
// Leaves out the customers and orders sections.
constexpr int kJobXmlNoOrders = 1;

// Appends the document to out. Failures of the document's operations pass out; what was
// written so far stays in out for the caller to drop.
void WriteJobXml(CTheDocument& document, QByteArray& out, const QString& purpose, int options);

// A layout's or cut piece's size: "203x254mm" (whole millimetres), "8x10inch", or "?" for
// any other unit code.
QString FormatLayoutSize(int units, double a, double b);

} // namespace portal
