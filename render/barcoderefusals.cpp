/*
 * Finds the barcodes in an image object tree that report an encoding error and words a message
 * about them. A depth-first walk goes through holders and composites and adds one line per refusal
 * to a shared list, in the order met. The message is then built from that list, which the caller
 * passes on.
 */
#include "render/barcoderefusals.h"

#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "platform/variant.h"

using namespace ovuImage;

namespace {

// A long run names this many and counts the rest.
constexpr int kListed = 12;

QString BarcodeText(const ImageObjectPtr& object)
{
    // Stays empty when the object has neither barcode interface.
    QString text;
    if (auto barcode = std::dynamic_pointer_cast<IBarcodeObject>(object))
        barcode->GetText(&text);
    else if (auto qr = std::dynamic_pointer_cast<IBarcode2DObject>(object))
        qr->GetText(&text);
    return text;
}

void Collect(const ImageObjectPtr& object, QStringList& refusals, int depth)
{
    // Designs nest a few levels; a deeper chain is a holder showing itself.
    if (!object || depth > 16)
        return;
    if (auto status = std::dynamic_pointer_cast<IBarcodeStatus>(object)) {
        QString reason;
        // Only S_OK means there is a reason to report; another success code such as S_FALSE adds
        // nothing. Both texts go into one arg call, so a "%2" inside the barcode's own text is not
        // replaced.
        if (status->GetEncodeError(&reason) == S_OK)
            refusals << QStringLiteral("\"%1\": %2").arg(BarcodeText(object), reason);
        return;
    }
    if (auto holder = std::dynamic_pointer_cast<IImageHolder>(object)) {
        ImageObjectPtr content;
        if (SUCCEEDED(holder->GetContent(&content)))
            Collect(content, refusals, depth + 1);
        return;
    }
    auto composite = std::dynamic_pointer_cast<IImageComposite>(object);
    if (!composite)
        return;
    LONG count = 0;
    if (FAILED(composite->GetCount(&count)))
        return;
    for (LONG i = 0; i < count; ++i) {
        ImageObjectPtr item;
        // An item that cannot be fetched is skipped and the walk goes on with its siblings.
        if (SUCCEEDED(composite->GetItem(VariantFromI4(i), &item)))
            Collect(item, refusals, depth + 1);
    }
}

} // namespace

QStringList RefusedBarcodes(const ImageObjectPtr& object)
{
    QStringList refusals;
    Collect(object, refusals, 0);
    return refusals;
}

QString RefusedBarcodesMessage(const QStringList& refusals)
{
    if (refusals.isEmpty())
        return QString();
    QString message = QStringLiteral("These barcodes were left blank because their text cannot be encoded:");
    for (int i = 0; i < refusals.size() && i < kListed; ++i)
        message += QLatin1Char('\n') + refusals[i];
    // With 15 refusals, 12 are listed and the last line reads "and 3 more."
    if (refusals.size() > kListed)
        message += QStringLiteral("\nand %1 more.").arg(refusals.size() - kListed);
    return message;
}
