// The colour spaces of an SQL job: a row of ImageDefaultColors per image type, an embedded
// profile in ColorProfiles, shared by both image types when they hold the same bytes.
// Every change is written at once, in one transaction.

#include "document/resources/colorprofilessql.h"

#include "document/store/colormanagement.h"
#include "document/store/documentimpl.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/base64.h"
#include "foundation/md5.h"
#include "foundation/myexception.h"

#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <cstdint>
#include <vector>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/resources/colorprofilessql.statements.def"
#undef STATEMENT

// Used in memory and by callers only: an embedded profile is stored as an empty space value plus a
// profile id, not as this number.
constexpr int kProfileEmbedded = -2;
constexpr int kProfilePrinter = -1;
constexpr long kErrorInvalidProfile = 2011;

const char* const kSource = "documenticmsql";

sql::Value JobValue(int job)
{
    return sql::Value(std::int32_t(job));
}

sql::Value ImageTypeValue(int imageType)
{
    return sql::Value(std::int16_t(imageType));
}

} // namespace

CColorProfilesSql::~CColorProfilesSql() = default;

void CColorProfilesSql::Reset()
{
    // LoadColorProfile returns references into this map, so none of them may be used after this.
    m_cache.clear();
}

// No row is no setting; the printer's space (-1) and the built-in spaces are kept as they
// are, any other stored number reads as none.
const CColorProfilesSql::Setting& CColorProfilesSql::LoadColorProfile(int imageType)
{
    // A missing row is cached too, as type 0, so an image type without a setting is queried once
    // until the next Reset.
    const auto cached = m_cache.find(imageType);
    if (cached != m_cache.end())
        return cached->second;
    Setting setting;
    const std::unique_ptr<sql::Result> rows = sql::Run(
        m_context.Statements(), kSelectColorProfile, {JobValue(m_context.GetJobId()), ImageTypeValue(imageType)});
    if (rows && rows->Next()) {
        sql::Value image;
        sql::Value space;
        // The profile bytes win: the space number is looked at only when the image column holds no
        // blob.
        if (rows->GetColumn(1, image) && image.GetType() == sql::Value::Blob) {
            setting.type = kProfileEmbedded;
            setting.profile = image.BlobMember();
        } else if (rows->GetColumn(0, space)) {
            const int type = space.ToInt();
            // A stored 12, for instance, leaves the type at 0.
            if (type == kProfilePrinter || (type >= 1 && type <= 9))
                setting.type = type;
        }
    }
    sql::Drain(rows.get());
    // The reference stays valid when the other image type is added, as a map does not move its
    // entries, but a later store for this type changes the object behind it.
    return m_cache[imageType] = setting;
}

void CColorProfilesSql::StoreColorProfile(const Setting& setting, int imageType)
{
    sql::StatementCache& statements = m_context.Statements();
    const sql::Value job = JobValue(m_context.GetJobId());
    // The profile and the row that refers to it are written together, so a failure between the two
    // cannot leave only one of them changed.
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Value profileId;
        if (setting.type == kProfileEmbedded && !setting.profile.isEmpty()) {
            unsigned char digest[16];
            MD5Digest(digest, setting.profile.constData(), std::size_t(setting.profile.size()));
            // The key is made from the bytes alone, so equal profiles get equal keys within a job.
            // The id has to be asked for directly after this insert, before another statement
            // runs.
            sql::Run(statements, kInsertColorProfile,
                     {job, sql::Value(ToBase64UrlId(digest)), sql::Value::FromBlob(setting.profile)});
            profileId = sql::Value(QString::number(sql::RunForValue(statements, kLastInsertId).ToInt64()));
        }
        const sql::Value space =
            setting.type == kProfileEmbedded ? sql::Value() : sql::Value(std::int16_t(setting.type));
        sql::Run(statements, kUpsertImageDefaultColor, {job, ImageTypeValue(imageType), space, profileId});
    });
    // Reached only when the transaction did not raise, so a failed write leaves the former setting
    // cached. The signal comes last, so a listener that asks at once gets the new setting.
    m_cache[imageType] = setting;
    emit m_context.Store().icmChanged();
}

int CColorProfilesSql::GetColorProfileType(int imageType)
{
    return LoadColorProfile(imageType).type;
}

bool CColorProfilesSql::ReadColorProfile(ColorProfileStreamOut& sink, int imageType)
{
    const Setting& setting = LoadColorProfile(imageType);
    if (setting.type != kProfileEmbedded)
        return false;
    // A copy: a sink may change the setting while it takes the pieces.
    const QByteArray profile = setting.profile;
    const auto* bytes = reinterpret_cast<const BYTE*>(profile.constData());
    // Cuts the profile into full pieces and a shorter last one: with a piece size of P, a profile
    // of 2P + 10 bytes goes out as P, P and 10.
    for (int offset = 0; offset < profile.size(); offset += int(ColorProfilePieceSize)) {
        const DWORD count = DWORD(qMin<qint64>(ColorProfilePieceSize, profile.size() - offset));
        if (!sink.Write(bytes + offset, count))
            return false;
    }
    return true;
}

// A profile without bytes is refused as the job file refuses it: storing it would leave a
// row that reads as no setting at all.
bool CColorProfilesSql::SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType)
{
    Setting setting;
    setting.type = kProfileEmbedded;
    std::vector<BYTE> piece(ColorProfilePieceSize);
    for (;;) {
        // Goes in as the room in the buffer and comes back as the number of bytes delivered; 0
        // ends the profile.
        DWORD count = ColorProfilePieceSize;
        // A source that gives up leaves the stored setting alone, since the pieces have so far
        // been gathered in a local Setting only.
        if (!source.Read(piece.data(), count))
            return false;
        if (count == 0)
            break;
        // The count is capped at the buffer's size, so a source reporting more than it was offered
        // cannot cause a read past the end of the piece.
        setting.profile.append(reinterpret_cast<const char*>(piece.data()), int(qMin<DWORD>(count, ColorProfilePieceSize)));
    }
    if (setting.profile.isEmpty())
        throw CMyException(HRESULT_FROM_WIN32(kErrorInvalidProfile), "HRESULT_FROM_WIN32(2011L )", kSource, __LINE__);
    StoreColorProfile(setting, imageType);
    return true;
}

bool CColorProfilesSql::SetColorProfileID(int profileId, int imageType)
{
    // 0 stands for no setting and -2 needs profile bytes, so neither can be chosen by number
    // alone.
    if (profileId == 0 || profileId == kProfileEmbedded)
        return false;
    Setting setting;
    setting.type = profileId;
    StoreColorProfile(setting, imageType);
    return true;
}

bool CColorProfilesSql::SetColorProfile(const CStringW& path, int imageType)
{
    // The file's bytes take the same way as any other source, so an empty profile is refused here
    // too.
    return SetColorProfileFromFile(
        path, [&](ColorProfileStreamIn& source) { return SetColorProfileFromStream(source, imageType); });
}

void CColorProfilesSql::ApplyDefaultColorProfile(int imageType)
{
    const ColorManagementSettings settings = ColorManagementSettings::Load();
    // An embedded default is read from its file, any other is set by number. A default of 0
    // changes nothing, because SetColorProfileID turns it down.
    if (settings.bitmapSpace == kProfileEmbedded)
        SetColorProfile(settings.iccFile, imageType);
    else
        SetColorProfileID(settings.bitmapSpace, imageType);
}
