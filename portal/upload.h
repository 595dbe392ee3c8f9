#pragma once

// The upload of a job file to the online portal: the upload settings, the documents it
// sends and reads, the date-time texts, and the upload object that runs the request
// sequence through the portal client.

#include "foundation/objectid.h"
#include "platform/oledatetime.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CPortalClient;
struct CPortalContent;
struct CPortalResponse;
class CProgress;
class CTheDocument;
class QWidget;

namespace portal {

struct CPortalUploadSettings {
    bool previouslyUploaded = false;
    QString uploadedName;
    QString jobOfferKey;
    QString seasonKey;
    QString workspaceKey;
    bool isLive = false;
    COleDateTime expiryDate{DATE(0)};
    QString onlineOfferKey;
    bool identifyOn = true;
    bool identifySubjectsOn = true;
    QString identifySubjectsName = QStringLiteral("Student");
};

// An ISO 8601 date-time text as an OLE date: null for an empty text, invalid for one that
// does not read. With toLocal the zone it names is required and the result is local time.
COleDateTime ParseXmlDateTime(const QString& text, bool toLocal);
// The local expiry with its zone offset ("2025-03-05T00:00:00+10:00"); empty for a null or
// invalid expiry.
QByteArray FormatExpiryText(const COleDateTime& expiry);
// Today at midnight plus 14 days.
COleDateTime MakeDefaultExpiry();

// The documents the upload sends.
QByteArray WriteJobDocument(CTheDocument& document, const CPortalUploadSettings& settings);
QByteArray WriteOnlineSettingsDocument(const CPortalUploadSettings& settings);

// The portal's certificate authorities when the settings name a file of them
// ("SQL\PortalCaFile"); empty: the system's.
QString PortalCaFile();
// The upload's and the dialog's client: the account mode with the portal settings.
std::unique_ptr<CPortalClient> MakeAccountPortalClient();
// The downloads' client: by the portal kind, the account or the user name.
std::unique_ptr<CPortalClient> MakeDownloadPortalClient();

// Byte budgets of an uploaded picture at 3 bytes a pixel.
constexpr unsigned kGroupImageBudget = 0x80000;
constexpr unsigned kIndividualImageBudget = 0x10000;

// The content type of encoded picture bytes by their signature.
QByteArray PictureContentType(const QByteArray& bytes);

class CPortalUpload {
public:
    CPortalUpload(CTheDocument& document, CPortalClient& client);

    // No value when the job list could not be read; else whether it holds the job's key.
    std::optional<bool> FindPreviousUpload();
    std::optional<CPortalUploadSettings> ReadUploadSettings();
    bool SendJob(const CPortalUploadSettings& settings);
    // The cancel test runs before each image (none: never cancelled); the progress, when
    // given, shows which image goes.
    bool SendImages(CProgress* progress);
    bool SendOnlineSettings(bool isLive, const CPortalUploadSettings& settings);

    const QString& ErrorText() const { return m_errorText; }
    bool IsCancelled() const { return m_cancelled; }

private:
    // Whether the portal took the request; its error text kept when not.
    bool Succeeded(const CPortalResponse& answer);

    CTheDocument& m_document;
    CPortalClient& m_client;
    QString m_jobKey;
    QString m_errorText;
    bool m_cancelled = false;
};

// Command 32841: enabled for an open job file with a path and a portal kind.
bool CanUploadJob(CTheDocument& document);
// The dialog step: shows the upload dialog with the settings; true on OK with the choices
// written back. Installed by the program (the dialog lives with the portal's windows); the
// tests install their own.
using UploadDialogHook = std::function<bool(QWidget* parent, CPortalUploadSettings& settings)>;
void SetUploadDialogHook(UploadDialogHook hook);
// The whole command: keys, save, settings, questions, dialog, job, images, online settings.
void UploadJob(CTheDocument& document, QWidget* parent);

} // namespace portal
