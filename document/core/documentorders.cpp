#include "document/core/document.h"

#include "document/orders/order.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "platform/ansi.h"
#include "platform/prompt.h"
#include "platform/httpclient.h"

namespace {

const QString kBackgroundUnreadable = QStringLiteral("Unable to read background from the server.");
// Retouch jobs of every job, not only the open one's.
constexpr int kRetouchEveryJob = 128;

} // namespace

// The images of retouch jobs: an order object's images are its matched ones.
CObjectIDSet CTheDocument::GetRetouchImages(int flags)
{
    CObjectIDSet images;
    for (const auto& entry : GetRetouchList(flags & ~kRetouchEveryJob)) {
        const COrderObject& object = entry.second.Object;
        if (object.kind == COrderObject::Image) {
            images.Insert(object.key);
            continue;
        }
        // A request set by hand stays in an SQL job once its mark is cleared; only the mark
        // says whether it is open, as the marked subjects of a job file do.
        const bool markable = object.kind == COrderObject::Subject || object.kind == COrderObject::Family ||
                              object.kind == COrderObject::Folder;
        if (markable && entry.second.OrderKey.empty() && !IsObjectRetouchPending(object))
            continue;
        for (const CObjectID& image : GetObjectImages(object))
            images.Insert(image);
    }
    return images;
}

// The portal's side of orders

bool DownloadOrderBackground(HttpClient& client, const CStringW& offerKey, const CStringW& name,
                             QByteArray& destination)
{
    // Both texts come from downloaded data: each must stay one segment of the path.
    const QByteArray offer = UrlEncode(ansi::fromUnicode(QString::fromStdU16String(offerKey)));
    const QByteArray background = UrlEncode(ansi::fromUnicode(QString::fromStdU16String(name)));
    HttpResponse response;
    try {
        response = client.HttpGet("ixd/offers/" + offer + "/backgrounds/" + background);
    } catch (const CInternetException&) {
        // No server to describe: the download reports the lost connection itself.
        return false;
    }
    if (response.status != 200) {
        ShowHttpErrorMessage(kBackgroundUnreadable, response, MB_OK | MB_ICONERROR);
        return false;
    }
    destination = response.body;
    return true;
}

int ShowHttpErrorMessage(const QString& message, const HttpResponse& response, UINT style)
{
    return AfxMessageBox(message + QStringLiteral("\n\n") + DescribeResponse(response), style);
}
