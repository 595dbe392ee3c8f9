// The upload of a job to the portal, with every answer of the portal taken from the input:
// the answers are cut at zero bytes, each a status byte (even: 200, else 400 + the byte)
// and a body in which "$key" stands for the job's key, so that an answer can name the job.
// The upload reads the settings and, with any it read, sends the job, the images and the
// online settings, as the command does. Whatever the portal answers, each step ends, and
// one that fails says why: an error text or a message shown.

#include "widgetsapp.h"
#include "fuzzjob.h"
#include "platform/httpclient.h"
#include "portal/upload.h"

#include <QApplication>
#include <QImage>

#include <cstdint>

namespace {

class AnsweringClient : public CPortalClient {
public:
    AnsweringClient(const QList<QByteArray>& answers, const QByteArray& key)
        : CPortalClient(2, QStringLiteral("https://portal.invalid"), QStringLiteral("account"), QStringLiteral("secret")),
          m_answers(answers), m_key(key)
    {
    }

    CPortalResponse Request(int, const QString&, const CPortalContent&) override
    {
        CPortalResponse response;
        if (m_next >= m_answers.size()) {
            response.status = 404;
            response.statusText = "Not Found";
            return response;
        }
        QByteArray answer = m_answers[m_next++];
        if (!answer.isEmpty()) {
            const int status = quint8(answer[0]);
            response.status = status % 2 == 0 ? 200 : 400 + status;
            answer.remove(0, 1);
        }
        response.statusText = "Answer";
        response.contentType = response.status == 200 ? "text/xml" : "text/plain";
        response.body = answer.replace("$key", m_key);
        return response;
    }

private:
    QList<QByteArray> m_answers;
    QByteArray m_key;
    int m_next = 0;
};

void Said(const portal::CPortalUpload& upload, const fuzz::FuzzJob& job, int shownBefore, const char* step)
{
    if (upload.ErrorText().isEmpty() && job.prompt.texts.size() == shownBefore)
        fuzz::FuzzJob::Fail(step);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzJob job;
    CTheDocument& document = job.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    document.AddItemWithValues(folder, CStringW(), CDetailsValues());
    const QByteArray key = QString::fromStdU16String(document.GetOrCreateJobKey()).toUtf8();
    AnsweringClient client(QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\0'), key);
    portal::CPortalUpload upload(document, client);

    const std::optional<portal::CPortalUploadSettings> settings = upload.ReadUploadSettings();
    if (!settings) {
        Said(upload, job, 0, "settings not read, and nothing said");
        return 0;
    }
    int shown = job.prompt.texts.size();
    if (!upload.SendJob(*settings)) {
        Said(upload, job, shown, "the job not sent, and nothing said");
        return 0;
    }
    shown = job.prompt.texts.size();
    if (!upload.SendImages(nullptr)) {
        Said(upload, job, shown, "the images not sent, and nothing said");
        return 0;
    }
    shown = job.prompt.texts.size();
    if (!upload.SendOnlineSettings(settings->isLive, *settings))
        Said(upload, job, shown, "the online settings not sent, and nothing said");
    return 0;
}
