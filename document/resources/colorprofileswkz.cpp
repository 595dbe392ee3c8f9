// The colour spaces of a job file: one record per image type, read from "@ICM" when first
// asked for. A change waits in the record, its profile bytes in a temporary file, until
// the job is saved.

#include "document/resources/colorprofileswkz.h"

#include "document/store/colormanagement.h"
#include "document/store/documentimpl.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/myexception.h"

#include <QDir>
#include <QTemporaryFile>

#include <cerrno>
#include <functional>
#include <vector>

namespace {

const QString kIndividualStorage = QStringLiteral("@Images-Individual");
const QString kGroupStorage = QStringLiteral("@Images-Group");
const QString kStream = QStringLiteral("@ICM");

// Image types and profile types are separate number ranges that overlap: -2 is the individual
// images in the one and an embedded profile in the other.
constexpr int kGroupImages = -1;
constexpr int kIndividualImages = -2;
constexpr int kProfileEmbedded = -2;
constexpr long kErrorInvalidProfile = 2011;

// A record goes from not read to read when its type is first asked for, to changed when a setting
// is made, and back to read once saved. Only changed records are written by a save.
constexpr int kNotRead = 0;
constexpr int kRead = 1;
constexpr int kChanged = 2;

const char* const kSource = "documenticmwkz";

// A macro rather than a function, so that __LINE__ names the place that failed.
#define THROW_ICM(code, name) throw CMyException((code), (name), kSource, __LINE__)
#define CHECK_ICM(expr)                                                                      \
    do {                                                                                     \
        const HRESULT icmHr_ = (expr);                                                       \
        if (FAILED(icmHr_))                                                                  \
            THROW_ICM(icmHr_, "hr");                                                         \
    } while (false)
// Takes its code from errno at the moment of the throw, so nothing that may alter errno should
// come between the failing call and this.
#define THROW_ICM_FILE() THROW_ICM(HResultFromErrno(errno), "HRESULT_FROM_WIN32(GetLastError())")

const QString& StorageOf(int imageType)
{
    // Every type other than -1 counts as the individual images; RecordOf folds types the same way,
    // so record and storage always match.
    return imageType == kGroupImages ? kGroupStorage : kIndividualStorage;
}

// "@ICM": i32 profile type | the profile bytes, only for -2. Shorter than 4 bytes, or -2
// without bytes, is no setting. The stream is left at offset 4 or before.
int ReadProfileType(IStream& stream)
{
    // One byte longer than the type, so that a single read also tells whether at least one profile
    // byte follows.
    BYTE head[5] = {};
    ULONG read = 0;
    CHECK_ICM(stream.Seek(0, STREAM_SEEK_SET, nullptr));
    CHECK_ICM(stream.Read(head, sizeof head, &read));
    if (read < 4)
        return 0;
    // Put together byte by byte, lowest first, whatever the machine's byte order: FE FF FF FF
    // gives 0xFFFFFFFE, which is -2.
    const int type = int(DWORD(head[0]) | DWORD(head[1]) << 8 | DWORD(head[2]) << 16 | DWORD(head[3]) << 24);
    if (type == kProfileEmbedded && read < 5)
        return 0;
    return type;
}

// A new owner-only temporary file "~ov..." in the system's temporary folder, open for
// reading and writing; removed when the object goes.
std::unique_ptr<QTemporaryFile> CreateProfileTempFile()
{
    // Three tries in all. A file that could not be opened, named or restricted goes with its
    // object before the next try.
    for (int attempt = 0;; ++attempt) {
        auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("~ovXXXXXX")));
        // Asking for the name gives the file one where the system would leave it unnamed.
        if (file->open() && !file->fileName().isEmpty()
            && file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return file;
        if (attempt == 2)
            THROW_ICM_FILE();
    }
}

void WriteAll(QFile& file, const BYTE* data, qint64 count)
{
    // Cleared first, so that a failure does not report an error left over from an earlier call.
    errno = 0;
    // A short write counts as a failure too, as it would leave a truncated profile.
    if (file.write(reinterpret_cast<const char*>(data), count) != count)
        THROW_ICM_FILE();
}

// Hands the rest of the stream to the sink in pieces; false when the sink stops.
bool PassStream(IStream& stream, ColorProfileStreamOut& sink)
{
    std::vector<BYTE> piece(ColorProfilePieceSize);
    for (;;) {
        ULONG read = 0;
        CHECK_ICM(stream.Read(piece.data(), ColorProfilePieceSize, &read));
        // A read of no bytes is the end of the stream; failures have already been raised by
        // CHECK_ICM.
        if (read == 0)
            return true;
        if (!sink.Write(piece.data(), read))
            return false;
    }
}

// A sink that hands every piece to a writer, which raises when it fails.
class WriterSink final : public ColorProfileStreamOut {
public:
    using Writer = std::function<void(const BYTE* data, DWORD count)>;
    explicit WriterSink(Writer writer) : m_writer(std::move(writer)) {}
    bool Write(const BYTE* data, DWORD count) override
    {
        m_writer(data, count);
        // Never stops the transfer: a failing writer leaves by exception. That is why callers with
        // this sink can ignore the result of PassStream and PassFile.
        return true;
    }

private:
    Writer m_writer;
};

bool PassFile(QFile& file, ColorProfileStreamOut& sink)
{
    // The position stands behind the last byte written or read, so each pass has to start from the
    // beginning. The same file may serve several reads and then the save.
    if (!file.seek(0))
        THROW_ICM_FILE();
    std::vector<BYTE> piece(ColorProfilePieceSize);
    for (;;) {
        errno = 0;
        const qint64 read = file.read(reinterpret_cast<char*>(piece.data()), ColorProfilePieceSize);
        if (read < 0)
            THROW_ICM_FILE();
        if (read == 0)
            return true;
        if (!sink.Write(piece.data(), DWORD(read)))
            return false;
    }
}

} // namespace

CColorProfilesWkz::CColorProfilesWkz(CWkzStoreContext& context) : CStorePartOn(context) {}
CColorProfilesWkz::~CColorProfilesWkz() = default;

CColorProfilesWkz::Record& CColorProfilesWkz::RecordOf(int imageType)
{
    // The record is created on first use, as not read. References to it stay valid while the other
    // one is added, since a map does not move its entries.
    return m_records[imageType == kGroupImages ? kGroupImages : kIndividualImages];
}

void CColorProfilesWkz::ResetRecord(Record& record)
{
    record.file.reset(); // closes and deletes it
    record.state = kNotRead;
    record.type = 0;
}

void CColorProfilesWkz::Reset()
{
    ResetRecord(RecordOf(kIndividualImages));
    ResetRecord(RecordOf(kGroupImages));
}

// Job files of older versions kept the individual images' setting in a root "@ICM"; it
// counts as changed, so that the next save moves it into its storage.
bool CColorProfilesWkz::LoadLegacyColorProfile(Record& record)
{
    const StoragePtr& root = m_context.GetRootStorage();
    if (!StorageHasStream(root.get(), kStream))
        return false;
    const StreamPtr stream = OpenJobStream(root, kStream, false, true);
    const int type = ReadProfileType(*stream);
    std::unique_ptr<QTemporaryFile> file;
    if (type == kProfileEmbedded) {
        // The type check has read one byte into the profile, so the copy is set back to offset 4,
        // directly behind the type.
        CHECK_ICM(stream->Seek(4, STREAM_SEEK_SET, nullptr));
        file = CreateProfileTempFile();
        WriterSink sink([&file](const BYTE* data, DWORD count) { WriteAll(*file, data, count); });
        PassStream(*stream, sink);
    }
    // The record is touched only now that the profile is copied. If anything above raises, it
    // stays not read and the next request tries again.
    ResetRecord(record);
    record.type = type;
    record.file = std::move(file);
    // Set directly and not through ChangeRecord, so merely reading such a job neither marks it
    // dirty nor emits icmChanged.
    record.state = kChanged;
    return true;
}

int CColorProfilesWkz::GetColorProfileType(int imageType)
{
    Record& record = RecordOf(imageType);
    // Read and changed records are answered from memory, so an unsaved change hides what the job
    // file holds.
    if (record.state != kNotRead)
        return record.type;
    const StoragePtr& root = m_context.GetRootStorage();
    const QString& storageName = StorageOf(imageType);
    // The image type's own storage is asked first. The root stream counts only when no "@ICM" is
    // found there, so it cannot override a setting that was already moved.
    if (StorageHasSubStorage(root.get(), storageName)) {
        const StoragePtr storage = OpenJobStorage(root, storageName, false, true);
        if (StorageHasStream(storage.get(), kStream)) {
            const StreamPtr stream = OpenJobStream(storage, kStream, false, true);
            // The type is read before the state is set, so a failing read leaves the record not
            // read.
            record.type = ReadProfileType(*stream);
            record.state = kRead;
            return record.type;
        }
    }
    if (imageType != kGroupImages && LoadLegacyColorProfile(record))
        return record.type;
    // The absence is remembered as type 0, so the storages are not searched again before a Reset.
    record.type = 0;
    record.state = kRead;
    return record.type;
}

bool CColorProfilesWkz::ReadColorProfile(ColorProfileStreamOut& sink, int imageType)
{
    // This call also loads the record, so its state below is either read or changed.
    if (GetColorProfileType(imageType) != kProfileEmbedded)
        return false;
    Record& record = RecordOf(imageType);
    // Only the type is kept for a record that was read; its profile bytes are fetched from the job
    // file each time.
    if (record.state == kRead) {
        const StoragePtr storage = OpenJobStorage(m_context.GetRootStorage(), StorageOf(imageType), false, true);
        const StreamPtr stream = OpenJobStream(storage, kStream, false, true);
        CHECK_ICM(stream->Seek(4, STREAM_SEEK_SET, nullptr));
        return PassStream(*stream, sink);
    }
    if (record.state == kChanged)
        return !record.file || PassFile(*record.file, sink);
    THROW_ICM(E_UNEXPECTED, "E_UNEXPECTED");
}

bool CColorProfilesWkz::SetFromStream(ColorProfileStreamIn& source, bool modified, int imageType)
{
    // The profile is collected in a new file while the record keeps its old one. The setting is
    // replaced only when the whole profile has arrived, so a source that stops or a failing write
    // changes nothing.
    std::unique_ptr<QTemporaryFile> file = CreateProfileTempFile();
    std::vector<BYTE> piece(ColorProfilePieceSize);
    qint64 total = 0;
    for (;;) {
        DWORD count = ColorProfilePieceSize;
        if (!source.Read(piece.data(), count))
            return false; // the new file goes with `file`
        if (count == 0)
            break;
        // Guards the buffer against a source that reports more bytes than it was offered.
        count = qMin<DWORD>(count, ColorProfilePieceSize);
        WriteAll(*file, piece.data(), count);
        total += count;
    }
    if (total == 0)
        THROW_ICM(HRESULT_FROM_WIN32(kErrorInvalidProfile), "HRESULT_FROM_WIN32(2011L )");
    // Buffered bytes may fail to reach the disk only here. Flushing before the record changes
    // reports that to the caller now, while the former setting still stands.
    if (!file->flush())
        THROW_ICM_FILE();

    ChangeRecord(RecordOf(imageType), kProfileEmbedded, std::move(file), modified);
    return true;
}

void CColorProfilesWkz::ChangeRecord(Record& record, int type, std::unique_ptr<QTemporaryFile> file, bool modified)
{
    // Deletes the temporary file of an earlier unsaved change before the new one takes its place.
    ResetRecord(record);
    record.type = type;
    record.file = std::move(file);
    record.state = kChanged;
    if (modified)
        m_context.SetDirty();
    // Emitted when the record is complete, so a listener that asks for the type gets the new one.
    emit m_context.GetStore().icmChanged();
}

bool CColorProfilesWkz::SetID(int profileId, bool modified, int imageType)
{
    // 0 is no setting, and -2 cannot be set without profile bytes.
    if (profileId == 0 || profileId == kProfileEmbedded)
        return false;
    Record& record = RecordOf(imageType);
    // Choosing the current type again leaves the job clean and sends no signal. A record not read
    // yet is not compared but simply replaced.
    if (record.state != kNotRead && record.type == profileId)
        return true;
    ChangeRecord(record, profileId, nullptr, modified);
    return true;
}

bool CColorProfilesWkz::SetFromFile(const CStringW& path, bool modified, int imageType)
{
    return SetColorProfileFromFile(
        path, [&](ColorProfileStreamIn& source) { return SetFromStream(source, modified, imageType); });
}

bool CColorProfilesWkz::SetColorProfileID(int profileId, int imageType)
{
    return SetID(profileId, true, imageType);
}

bool CColorProfilesWkz::SetColorProfile(const CStringW& path, int imageType)
{
    return SetFromFile(path, true, imageType);
}

bool CColorProfilesWkz::SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType)
{
    return SetFromStream(source, true, imageType);
}

void CColorProfilesWkz::ApplyDefaultColorProfile(bool modified, int imageType)
{
    const ColorManagementSettings settings = ColorManagementSettings::Load();
    // An embedded default comes from its file, any other by number. With modified false the job is
    // not marked, yet the record still becomes changed and goes out with the next save.
    if (settings.bitmapSpace == kProfileEmbedded)
        SetFromFile(settings.iccFile, modified, imageType);
    else
        SetID(settings.bitmapSpace, modified, imageType);
}

void CColorProfilesWkz::Save()
{
    SaveColorProfile(kIndividualImages);
    SaveColorProfile(kGroupImages);
}

// Cut after what was written, so that nothing of a longer former profile stays behind.
// A failure takes the half-written stream away and leaves the record changed, so the next
// save tries again.
void CColorProfilesWkz::SaveColorProfile(int imageType)
{
    Record& record = RecordOf(imageType);
    if (record.state != kChanged)
        return;
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), StorageOf(imageType), true);
    try {
        const StreamPtr stream = m_context.OpenStream(storage, kStream, true);
        // An embedded type without a file is written as 0, so the stream never claims a profile
        // that does not follow.
        const int type = record.type == kProfileEmbedded && !record.file ? 0 : record.type;
        const DWORD word = DWORD(type);
        // Lowest byte first, as ReadProfileType expects: type 3 becomes 03 00 00 00 and type -1
        // becomes FF FF FF FF.
        const BYTE head[4] = {BYTE(word), BYTE(word >> 8), BYTE(word >> 16), BYTE(word >> 24)};
        CHECK_ICM(stream->Seek(0, STREAM_SEEK_SET, nullptr));
        ULONG written = 0;
        CHECK_ICM(stream->Write(head, sizeof head, &written));
        if (type == kProfileEmbedded) {
            WriterSink sink([&stream, &written](const BYTE* data, DWORD count) {
                CHECK_ICM(stream->Write(data, count, &written));
            });
            PassFile(*record.file, sink);
        }
        ULONGLONG end = 0;
        // Moving by 0 only asks for the position, which is the length just written. When type 3
        // replaces a profile stream of 604 bytes, end is 4 and the other 600 bytes are cut off.
        CHECK_ICM(stream->Seek(0, STREAM_SEEK_CUR, &end));
        CHECK_ICM(stream->SetSize(end));
    } catch (...) {
        DestroyStorageElement(storage.get(), kStream);
        throw;
    }
    // The root stream goes only after the setting stands complete in its own storage. Removed
    // earlier, it would be lost if the write failed.
    if (imageType != kGroupImages)
        DestroyStorageElement(m_context.GetRootStorage().get(), kStream);
    // From here on reads go to the job file. The temporary file stays with the record until that
    // is next reset.
    record.state = kRead;
}
