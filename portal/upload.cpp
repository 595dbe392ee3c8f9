#include "portal/upload.h"

#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/store/busyindicator.h"
#include "document/store/documentruntime.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/progress.h"
#include "foundation/texthelpers.h"
#include "platform/ansi.h"
#include "platform/httpclient.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "platform/storage/bytestreams.h"
#include "platform/widetext.h"
#include "portal/jobxml.h"
#include "portal/portalfailure.h"
#include "portal/portalxml.h"
#include "portal/xmlwriter.h"
#include "sql/portalsettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace portal {

namespace {

const char* const kJobVersion = "2458474";
const QString kCaFileEntry = QStringLiteral("SQL\\PortalCaFile");
const QString kUnreadableSettings = QStringLiteral("Unable to read settings from server.");
const QString kUploadProblem = QStringLiteral("Sorry, there was a problem uploading this file to the server.");

QString Tr(const char* text)
{
    return QCoreApplication::translate("CPortalUpload", text);
}

// A picture as the portal gets it: the draft reduced to the byte budget of its kind, always
// as a 24-bit copy, and encoded. No body for a picture that encodes to nothing; a failure
// says in words which image could not be encoded.
struct PortalPicture {
    CPortalContent content;
    QString failure;
    std::exception_ptr thrown;
};

PortalPicture EncodePortalPicture(const ovuImage::ImagePtr& draft, unsigned budget, const QString& name)
{
    PortalPicture picture;
    if (!draft)
        return picture;
    const ovuImage::ImagePtr reduced = ShrinkBitmapRgb24(draft, budget, true);
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    // A picture that does not encode fails the step: sending nothing would leave the portal
    // without it and the user told the upload was complete.
    if (!reduced || !WriteImageToStream(reduced, &stream, 1)) {
        picture.failure = Tr("The picture of image %1 could not be encoded.").arg(name);
        return picture;
    }
    if (!bytes.isEmpty())
        picture.content = {PictureContentType(bytes), bytes};
    return picture;
}

// Sends the pictures of the upload on a thread of its own, in the order they are handed
// over, while workers decode and encode the next ones. At most a window of pictures is
// handed over and not yet sent: memory stays at a few pictures however many the job holds.
// The window is four times the cores: it is refilled when half of it is free, and the
// half handed over then is made while the portal takes the other half, even when the
// workers are slowed; with twice the cores the sender waited for pictures.
//
// The sending is the slow end, so the making gets only as many workers as keep it
// supplied: two to begin with, one more each time the sender finds its next
// picture not made while every worker is busy. Workers on every core took the cores the
// sender and the network need, and made each request slower by a third.
class PictureSender {
public:
    explicit PictureSender(CPortalClient& client)
        : m_client(client), m_cores(std::max(1, QThread::idealThreadCount())),
          m_window(size_t(std::max(8, 4 * m_cores)))
    {
        m_makers.setMaxThreadCount(std::min(2, m_cores));
    }
    ~PictureSender() { Finish(nullptr); }

    // Hands over the picture that the work makes, started now on a worker; waits while the
    // window is full. False once a picture failed, after which none is taken.
    bool Push(const QString& path, std::function<PortalPicture()> work)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        Wait(lock, [this] { return m_failed || m_waiting.size() + (m_making ? 1 : 0) < m_window; });
        if (m_failed)
            return false;
        auto task = std::make_shared<std::packaged_task<PortalPicture()>>([work = std::move(work)] {
            try {
                return work();
            } catch (...) {
                PortalPicture failed;
                failed.thrown = std::current_exception();
                return failed;
            }
        });
        m_waiting.push_back({path, task->get_future()});
        m_makers.start([task] { (*task)(); });
        m_changed.notify_all();
        return true;
    }

    // The user cancelled: the picture the sender has in hand ends as the portal answers it,
    // or, with none in hand, the next one goes; the others handed over are not sent.
    void DropWaiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_waiting.size() > (m_inHand ? 0u : 1u))
            m_waiting.pop_back();
        m_changed.notify_all();
    }

    // Waits until every picture handed over is sent or one failed; false with the reason
    // on a failure. What the client or the work threw is thrown again here, on the caller's
    // thread.
    bool Finish(QString* failure)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_closed = true;
            m_changed.notify_all();
            // While the last pictures go, the window keeps running and Cancel ends them.
            if (failure && m_thread.joinable())
                Wait(lock, [this] { return m_ended; });
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_thrown) {
            std::exception_ptr thrown = std::exchange(m_thrown, nullptr);
            if (failure)
                std::rethrow_exception(thrown);
        }
        if (failure)
            *failure = m_failure;
        return !m_failed;
    }

private:
    static constexpr int kCancelPollMilliseconds = 50;
    static constexpr int kDirectWaitMilliseconds = 20;

    // Waits for the sender as for a request: through the portal's runner, which keeps the
    // window running; a cancel there ends the picture in flight.
    template <class Ready>
    void Wait(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        if (ready())
            return;
        // A picture in flight mostly ends within a moment: waiting that long here keeps the
        // window as lively and spares a wait window per picture.
        if (m_changed.wait_for(lock, std::chrono::milliseconds(kDirectWaitMilliseconds), ready))
            return;
        std::atomic<bool> cancel{false};
        lock.unlock();
        RunPortalWait(QCoreApplication::translate("CPortalUpload", "Waiting for the portal to take the pictures ..."),
                      [&] {
                          std::unique_lock<std::mutex> waiting(m_mutex);
                          while (!ready()) {
                              if (cancel)
                                  m_client.CancelRequests();
                              m_changed.wait_for(waiting, std::chrono::milliseconds(kCancelPollMilliseconds));
                          }
                      },
                      cancel);
        lock.lock();
    }

    struct Picture {
        QString path;
        std::future<PortalPicture> made;
    };

    void Run()
    {
        // The pictures go one after the other: each next one's connection is made while the
        // portal takes the present one. The one made after the last is closed as the
        // thread ends.
        m_client.SetConnectAhead(true);
        const std::unique_ptr<CPortalClient, void (*)(CPortalClient*)> aheadOff(
            &m_client, [](CPortalClient* client) { client->SetConnectAhead(false); });
        for (;;) {
            Picture picture;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_inHand = false;
                m_changed.wait(lock, [this] { return m_closed || !m_waiting.empty(); });
                if (m_waiting.empty()) {
                    m_ended = true;
                    m_changed.notify_all();
                    return;
                }
                picture = std::move(m_waiting.front());
                m_waiting.pop_front();
                m_making = true;
                m_inHand = true;
            }
            MoreMakersIfWaitedFor(picture.made);
            PortalPicture made = picture.made.get();
            bool refill = false;
            {
                // Its place in the window is free once it is made. The window is refilled
                // when half of it is free, not at every picture: a wake-up each costs about
                // as much as a small picture's request.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_making = false;
                refill = m_waiting.size() <= m_window / 2;
            }
            if (refill)
                m_changed.notify_all();
            QString failure = made.failure;
            std::exception_ptr thrown = made.thrown;
            if (failure.isEmpty() && !thrown && !made.content.body.isEmpty()) {
                try {
                    const CPortalResponse answer = m_client.Put(picture.path, made.content);
                    if (!answer.IsSuccess())
                        failure = DescribeStatus(answer);
                } catch (...) {
                    thrown = std::current_exception();
                }
            }
            if (failure.isEmpty() && !thrown)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
            m_failure = failure;
            m_thrown = thrown;
            // The pictures after it are not sent; their work ends on its own.
            m_waiting.clear();
            m_ended = true;
            m_changed.notify_all();
            return;
        }
    }

    // The sender is about to wait for the picture: a picture not made while the workers are
    // all busy means they fall behind the sending.
    void MoreMakersIfWaitedFor(const std::future<PortalPicture>& made)
    {
        if (m_makers.maxThreadCount() >= m_cores ||
            made.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
            m_makers.activeThreadCount() < m_makers.maxThreadCount())
            return;
        m_makers.setMaxThreadCount(m_makers.maxThreadCount() + 1);
    }

    CPortalClient& m_client;
    const int m_cores;
    QThreadPool m_makers;
    const size_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Picture> m_waiting;
    // The sender has taken the next picture and waits for it to be made.
    bool m_making = false;
    // The sender has taken a picture and not yet done with it (made and sent).
    bool m_inHand = false;
    bool m_closed = false;
    bool m_failed = false;
    // The thread has sent or given up its last picture.
    bool m_ended = false;
    QString m_failure;
    std::exception_ptr m_thrown;
    std::thread m_thread;
};

// A key as one path segment or query value.
QString Segment(const QString& key)
{
    return PercentEncode(key.toUtf8());
}

UploadDialogHook& DialogHook()
{
    static UploadDialogHook hook;
    return hook;
}

class DigitReader {
public:
    explicit DigitReader(const QString& text) : m_text(text) {}
    // Up to max digits; -1 when there are none.
    int Digits(int max)
    {
        int value = 0;
        int count = 0;
        while (count < max && m_pos < m_text.size() && m_text[m_pos].isDigit() && m_text[m_pos].unicode() < 128) {
            value = value * 10 + (m_text[m_pos].unicode() - '0');
            ++m_pos;
            ++count;
        }
        return count ? value : -1;
    }
    bool Take(char c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(c)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Peek(char c) const { return m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(c); }
    bool PeekDigit() const { return m_pos < m_text.size() && m_text[m_pos].isDigit() && m_text[m_pos].unicode() < 128; }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // "hh:mm", either number may be missing but not both: false when one is out of range.
    bool HoursMinutes(int maxHour, int* hours, int* minutes)
    {
        if (!PeekDigit() && !Peek(':'))
            return false;
        *hours = Digits(2);
        if (*hours > maxHour)
            return false;
        Take(':');
        *minutes = Digits(2);
        return *minutes < 60;
    }

private:
    const QString& m_text;
    int m_pos = 0;
};

COleDateTime Invalid()
{
    COleDateTime result{DATE(0)};
    result.SetStatus(COleDateTime::invalid);
    return result;
}

// Hands the document's root element of the name to `read`; a document that does not parse
// or lacks the element is shown to the user, and what was read by then is kept.
template <class Read>
void ReadShowingErrors(const CPortalResponse& answer, const char* rootName, Read read)
{
    try {
        const PortalXmlDocument xml(answer.body);
        read(xml.Root(rootName));
    } catch (const std::exception& error) {
        ShowUnreadableAnswer(kUnreadableSettings, answer, error);
    }
}

} // namespace

COleDateTime ParseXmlDateTime(const QString& raw, bool toLocal)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        COleDateTime result{DATE(0)};
        result.SetStatus(COleDateTime::null);
        return result;
    }
    DigitReader r(text);
    const int year = r.Digits(4);
    if (year < 0)
        return Invalid();
    r.Take('-');
    const int month = r.Digits(2);
    if (month == 0 || month > 12)
        return Invalid();
    r.Take('-');
    const int day = r.Digits(2);
    if (day == 0 || day > 31)
        return Invalid();
    int hour = 0;
    int minute = 0;
    if (!r.Take('T') || !r.HoursMinutes(24, &hour, &minute))
        return Invalid();
    r.Take(':');
    const int second = r.Digits(2);
    if (second > 60)
        return Invalid();
    bool hasZone = false;
    int offsetMinutes = 0;
    if (r.AtEnd()) {
    } else if (r.Take('Z')) {
        if (!r.AtEnd())
            return Invalid();
        hasZone = true;
    } else if (r.Peek('+') || r.Peek('-')) {
        const int sign = r.Take('+') ? 1 : (r.Take('-'), -1);
        int zoneHours = 0;
        int zoneMinutes = 0;
        if (!r.HoursMinutes(23, &zoneHours, &zoneMinutes) || !r.AtEnd())
            return Invalid();
        offsetMinutes = sign * (qMax(zoneHours, 0) * 60 + qMax(zoneMinutes, 0));
        hasZone = true;
    } else {
        return Invalid();
    }
    const QDate date(year, month, day);
    const QTime time(qMax(hour, 0), qMax(minute, 0), qMax(second, 0));
    if (month < 0 || day < 0 || !date.isValid() || !time.isValid())
        return Invalid();
    if (!toLocal)
        return COleDateTime(year, month, day, time.hour(), time.minute(), time.second());
    if (!hasZone)
        return Invalid();
    const QDateTime local = QDateTime(date, time, Qt::UTC).addSecs(-qint64(offsetMinutes) * 60).toLocalTime();
    return COleDateTime(local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
                        local.time().minute(), local.time().second());
}

QByteArray FormatExpiryText(const COleDateTime& expiry)
{
    if (expiry.GetStatus() != COleDateTime::valid)
        return QByteArray();
    const QDateTime local(QDate(expiry.GetYear(), expiry.GetMonth(), expiry.GetDay()),
                          QTime(expiry.GetHour(), expiry.GetMinute(), expiry.GetSecond()), Qt::LocalTime);
    QByteArray text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    const int bias = -local.offsetFromUtc();
    const int magnitude = bias < 0 ? -bias : bias;
    text += bias > 60 ? '-' : '+';
    text += QByteArray::number(magnitude / 3600).rightJustified(2, '0');
    text += ':';
    text += QByteArray::number(magnitude / 60 % 60).rightJustified(2, '0');
    return text;
}

COleDateTime MakeDefaultExpiry()
{
    const QDate day = QDate::currentDate().addDays(14);
    return COleDateTime(day.year(), day.month(), day.day(), 0, 0, 0);
}

QByteArray WriteJobDocument(CTheDocument& document, const CPortalUploadSettings& settings)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    out += "<Job id=" + QuoteXmlAttribute(QString::fromLatin1(document.GetJobGID().c_str()));
    out += " key=" + QuoteXmlAttribute(AsQString(document.GetJobKey()));
    out += " name=" + QuoteXmlAttribute(AsQString(document.GetJobName()));
    out += " version=\"" + QByteArray(kJobVersion) + '"';
    if (!settings.seasonKey.isEmpty())
        out += " season=" + QuoteXmlAttribute(settings.seasonKey);
    if (!settings.workspaceKey.isEmpty())
        out += " workspace=" + QuoteXmlAttribute(settings.workspaceKey);
    if (!settings.jobOfferKey.isEmpty())
        out += " offer=" + QuoteXmlAttribute(settings.jobOfferKey);
    out += ">\n";
    WriteJobXml(document, out, QString::fromLatin1(kUploadPurpose), kJobXmlNoOrders);
    out += "</Job>\n";
    return out;
}

QByteArray WriteOnlineSettingsDocument(const CPortalUploadSettings& settings)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Online";
    out += " offer=" + QuoteXmlAttribute(settings.onlineOfferKey);
    out += " expiry=" + QuoteXmlAttribute(QString::fromLatin1(FormatExpiryText(settings.expiryDate)));
    if (settings.identifyOn) {
        out += " identify-on=\"1\"";
        if (settings.identifySubjectsOn)
            out += " identify-subjects-on=\"1\"";
        if (!settings.identifySubjectsName.isEmpty())
            out += " identify-subjects-name=" + QuoteXmlAttribute(settings.identifySubjectsName);
    }
    out += "/>";
    return out;
}

QString PortalCaFile()
{
    return GetProfileString(GetSettingsSection(), kCaFileEntry, QString());
}

std::unique_ptr<CPortalClient> MakeAccountPortalClient()
{
    const sql::PortalSettings& settings = sql::GetPortalSettings();
    return std::make_unique<CPortalClient>(2, settings.host, settings.account, settings.password, PortalCaFile());
}

std::unique_ptr<CPortalClient> MakeDownloadPortalClient()
{
    const sql::PortalSettings& settings = sql::GetPortalSettings();
    if (CTheDocument::GetPortalType() == 2)
        return std::make_unique<CPortalClient>(2, settings.host, settings.account, settings.password, PortalCaFile());
    return std::make_unique<CPortalClient>(1, settings.host, settings.username, settings.password, PortalCaFile());
}

QByteArray PictureContentType(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    return "image/jpeg";
}

bool CPortalUpload::Succeeded(const CPortalResponse& answer)
{
    if (answer.IsSuccess())
        return true;
    m_errorText = DescribeStatus(answer);
    return false;
}

CPortalUpload::CPortalUpload(CTheDocument& document, CPortalClient& client)
    : m_document(document), m_client(client), m_jobKey(AsQString(document.GetJobKey()))
{
}

std::optional<bool> CPortalUpload::FindPreviousUpload()
{
    const CPortalResponse jobs = m_client.Get(QStringLiteral("orvalline/jobs"));
    if (!Succeeded(jobs))
        return std::nullopt;
    try {
        const PortalXmlDocument xml(jobs.body);
        const QString key = m_jobKey;
        for (const XmlNode* job : Children(xml.Root("jobs"), "job")) {
            if (Attribute(job, "key").compare(key, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    } catch (const std::exception& error) {
        // Said once, with the rest, by the command.
        m_errorText = DescribeUnreadable(jobs, error);
        return std::nullopt;
    }
}

std::optional<CPortalUploadSettings> CPortalUpload::ReadUploadSettings()
{
    const std::optional<bool> found = FindPreviousUpload();
    if (!found)
        return std::nullopt;
    CPortalUploadSettings settings;
    if (!*found) {
        settings.isLive = true;
        settings.expiryDate = MakeDefaultExpiry();
        return settings;
    }
    settings.previouslyUploaded = true;
    const CPortalResponse job = m_client.Get(QStringLiteral("orvalline/jobs/") + Segment(m_jobKey));
    if (!Succeeded(job))
        return std::nullopt;
    ReadShowingErrors(job, "job", [&](const XmlNode* root) {
        settings.uploadedName = Attribute(root, "name");
        settings.jobOfferKey = Attribute(root, "offer");
        settings.seasonKey = Attribute(root, "season");
        settings.workspaceKey = Attribute(root, "workspace");
    });
    const CPortalResponse online = m_client.Get(QStringLiteral("orvalline/online/") + Segment(m_jobKey));
    if (!Succeeded(online))
        return std::nullopt;
    ReadShowingErrors(online, "online", [&](const XmlNode* root) {
        if (HasAttribute(root, "is-live"))
            settings.isLive = ReadLeadingInteger(Attribute(root, "is-live")) != 0;
        if (HasAttribute(root, "offer"))
            settings.onlineOfferKey = Attribute(root, "offer");
        if (HasAttribute(root, "expiry"))
            settings.expiryDate = ParseXmlDateTime(Attribute(root, "expiry"), true);
    });
    return settings;
}

bool CPortalUpload::SendJob(const CPortalUploadSettings& settings)
{
    const CPortalResponse answer =
        m_client.Post(QStringLiteral("orvalline/jobs"), {"text/xml", WriteJobDocument(m_document, settings)});
    return Succeeded(answer);
}

namespace {
QString UnreadPicture(const QString& name)
{
    return Tr("The picture of image %1 could not be read from the job file.").arg(name);
}
} // namespace

bool CPortalUpload::SendImages(CProgress* progress)
{
    const CPortalResponse list =
        m_client.Get(QStringLiteral("orvalline/jobs/") + Segment(m_jobKey) + QStringLiteral("/images"));
    if (!Succeeded(list))
        return false;
    std::map<QByteArray, QString> toSend;
    try {
        const PortalXmlDocument xml(list.body);
        for (const XmlNode* image : Children(xml.Root("images"), "image")) {
            const COleDateTime updated = ParseXmlDateTime(Attribute(image, "updated"), false);
            if (updated.GetStatus() == COleDateTime::valid && DATE(updated) != 0)
                continue;
            toSend.emplace(ansi::fromUnicode(Attribute(image, "id")), Attribute(image, "key"));
        }
    } catch (const std::exception& error) {
        m_errorText = DescribeUnreadable(list, error);
        return false;
    }
    PictureSender sender(m_client);
    bool sent = true;
    for (const CObjectID& image : m_document.GetAllImages()) {
        if (progress && progress->IsCancelled()) {
            m_cancelled = true;
            sent = false;
            sender.DropWaiting();
            break;
        }
        const CStringA gid = m_document.GetImageGID(image);
        const auto found = toSend.find(QByteArray(gid.data(), int(gid.size())));
        if (found == toSend.end())
            continue;
        const QString name = AsQString(m_document.GetImageFileName(image, false));
        const unsigned budget =
            m_document.GetImageType(image) == ImageTypeGroup ? kGroupImageBudget : kIndividualImageBudget;
        std::function<PortalPicture()> work;
        // The stored draft is read here and decoded and encoded on a worker; a draft the
        // store makes otherwise is encoded here, since the store's picture stays on this
        // thread.
        if (CDraftPictureReader reader = m_document.GetDraftPictureReader(image)) {
            work = [reader = std::move(reader), budget, name] {
                ovuImage::ImagePtr draft;
                // The rest of the job's pictures are fine: which one failed, and why where the
                // store says it in words, is what the user can act on.
                PortalPicture unread;
                try {
                    draft = reader();
                } catch (const CMyException& error) {
                    unread.failure = error.code == E_CANNOT_OPEN_IMAGE_FILE ? UserErrorText(QString::fromUtf8(error.what()))
                                                                            : UnreadPicture(name);
                    return unread;
                } catch (...) {
                    unread.failure = UnreadPicture(name);
                    return unread;
                }
                return EncodePortalPicture(draft, budget, name);
            };
        } else {
            const ovuImage::ImagePtr draft = m_document.GetDraftBitmap(image, 0);
            if (!draft)
                continue;
            work = [made = EncodePortalPicture(draft, budget, name)] { return made; };
        }
        if (progress)
            progress->SetText(Tr("Uploading file - sending image ") + name + Tr(" ... please wait."));
        if (!sender.Push(QStringLiteral("orvalline/jobs/") + Segment(m_jobKey) + QStringLiteral("/images/") +
                             Segment(found->second),
                         std::move(work)))
            break;
    }
    // The pictures handed over are sent before the step ends; after a cancel, only the one
    // already in flight.
    QString failure;
    if (!sender.Finish(&failure)) {
        m_errorText = failure;
        return false;
    }
    return sent;
}

bool CPortalUpload::SendOnlineSettings(bool isLive, const CPortalUploadSettings& settings)
{
    const QString path = QStringLiteral("orvalline/online/") + Segment(m_jobKey);
    const CPortalResponse answer =
        isLive ? m_client.Post(path + QStringLiteral("?live=1"), {"text/xml", WriteOnlineSettingsDocument(settings)})
               : m_client.Post(path + QStringLiteral("?live=0"), {});
    return Succeeded(answer);
}

bool CanUploadJob(CTheDocument& document)
{
    return document.HasStore() && document.IsOpen() && !document.IsUntitled() &&
           document.GetStoreType() == CTheDocument::StoreJobFile && CTheDocument::GetPortalType() != 0;
}

void SetUploadDialogHook(UploadDialogHook hook)
{
    DialogHook() = std::move(hook);
}

namespace {

// The kinds whose objects carry keys, in the order they are renewed: their objects, the
// operation that renews a key and the one that makes a missing key before an upload (none
// for subjects and families, which an upload gives no key of its own).
struct KeyedKind {
    QList<CObjectID> (CTheDocument::*objects)();
    CStringW (CTheDocument::*renew)(const CObjectID& object);
    CStringW (CTheDocument::*ensure)(const CObjectID& object);
};

const std::vector<KeyedKind>& KeyedKinds()
{
    using D = CTheDocument;
    static const std::vector<KeyedKind> kinds{
        {&D::GetItems, &D::RenewItemKey, nullptr},
        {&D::GetAllImages, &D::RenewImageKey, &D::GetOrCreateImageKey},
        {&D::GetFamilies, &D::RenewFamilyKey, nullptr},
        {&D::GetFolders, &D::RenewFolderKey, &D::GetOrCreateFolderKey},
        {&D::GetGroups, &D::RenewGroupKey, &D::GetOrCreateGroupKey},
    };
    return kinds;
}

// The job's keys are renewed so that the portal takes it for a new job; false when the
// user declines or the job does not save.
bool AskAboutPreviousUpload(CTheDocument& document, CPortalUploadSettings& settings)
{
    const QString jobName = AsQString(document.GetJobName());
    const QString question =
        QStringLiteral("This WKZ file has been previously uploaded as: '") + settings.uploadedName +
        QStringLiteral("'\n\nIs this the same job and do you wish to proceed with the upload (overwrite '") +
        settings.uploadedName + QStringLiteral("' with '") + jobName + QStringLiteral("')?");
    const int answer = AfxMessageBox(question, MB_YESNOCANCEL);
    if (answer == IDYES) {
        return AfxMessageBox(QStringLiteral("Warning! If the previousy uploaded WKZ file and this one are for "
                                            "different jobs, it will create havok!\n\nAre you absolutely sure you "
                                            "wish to proceed with the upload?"),
                             MB_YESNOCANCEL) == IDYES;
    }
    if (answer != IDNO)
        return false;
    if (AfxMessageBox(QStringLiteral("All subject and folder keys must be reset to new values in order to upload "
                                     "this WKZ file. Warning! This will invalidate previous keys in this WKZ "
                                     "file.\n\nDo you wish to reset keys now, save file and proceed with the upload?"),
                      MB_YESNOCANCEL) != IDYES)
        return false;
    document.RenewJobKey();
    for (const KeyedKind& kind : KeyedKinds())
        for (const CObjectID& object : (document.*kind.objects)())
            (document.*kind.renew)(object);
    if (!document.SaveFile())
        return false;
    settings.previouslyUploaded = false;
    settings.uploadedName = jobName;
    return true;
}

} // namespace

void UploadJob(CTheDocument& document, QWidget* parent)
{
    if (!CanUploadJob(document))
        return;
    document.GetOrCreateJobKey();
    for (const KeyedKind& kind : KeyedKinds())
        if (kind.ensure)
            for (const CObjectID& object : (document.*kind.objects)())
                (document.*kind.ensure)(object);
    if (!document.SaveModified())
        return;

    const std::unique_ptr<CPortalClient> client = MakeAccountPortalClient();
    CPortalUpload upload(document, *client);
    std::optional<CPortalUploadSettings> settings = upload.ReadUploadSettings();
    if (!settings) {
        AfxMessageBox(kUnreadableSettings + QStringLiteral("\n\n") + upload.ErrorText(), MB_OK | MB_ICONERROR);
        return;
    }
    if (settings->previouslyUploaded && settings->uploadedName != AsQString(document.GetJobName()) &&
        !AskAboutPreviousUpload(document, *settings))
        return;
    if (!DialogHook() || !DialogHook()(parent, *settings))
        return;

    bool done = false;
    {
        const std::unique_ptr<CProgress> busy = BeginBusy(Tr("Uploading file ... please wait."), 1);
        done = upload.SendJob(*settings) && upload.SendImages(busy.get()) &&
               upload.SendOnlineSettings(settings->isLive, *settings);
    }
    if (done)
        AfxMessageBox(QStringLiteral("File upload complete."), MB_OK | MB_ICONINFORMATION);
    else if (upload.IsCancelled())
        AfxMessageBox(QStringLiteral("File upload cancelled."), MB_OK | MB_ICONINFORMATION);
    else
        AfxMessageBox(kUploadProblem + QStringLiteral("\n\n") + upload.ErrorText(), MB_OK | MB_ICONERROR);
}

} // namespace portal
