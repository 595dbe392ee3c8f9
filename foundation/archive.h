#pragma once

// Archives: the byte streams every stored record is written through and read from, over
// a compound-file stream (ArchiveStream) or a block of memory (ArchiveMemory), and the
// primitives records are built of. All numbers are little-endian, without padding.

#include "platform/wintypes.h"

#include <ios>
#include <memory>
#include <string>

class IStream;
class QByteArray;
class QString;
class VARIANT;
struct SAFEARRAY;

class Archive {
public:
    // The failures of archive work. Their texts end in ": iostream stream error" on every
    // platform; the HRESULT only reaches the text.
    struct Exception : std::ios_base::failure {
        // "Archive Exception [<message of hr>]\n<file>(<line>): iostream stream error"
        Exception(HRESULT hr, const char* file, int line);
        // "Archive Exception [<message>]\n<file>(<line>): iostream stream error"
        Exception(const std::string& message, const char* file, int line);
        // "<message>: iostream stream error"
        explicit Exception(const std::string& message);
        const char* what() const noexcept override;

    private:
        std::shared_ptr<const std::string> m_text;
    };
    // "End of file"
    struct EndOfFile : Exception {
        EndOfFile();
        EndOfFile(const char* file, int line);
    };
    // "Bad schema"; raised by a record's reader with its own file and line.
    struct BadSchema : Exception {
        BadSchema(const char* file, int line);
    };

    virtual ~Archive();
    // The number of bytes read, 0 to n.
    virtual DWORD Read(void* destination, DWORD n) = 0;
    // The number of bytes written.
    virtual DWORD Write(const void* source, DWORD n) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end; the new position.
    virtual LONG Seek(LONG offset, int origin) = 0;
    // The new size.
    virtual DWORD SetSize(DWORD size) = 0;

    // Makes the size equal to the current position, so no bytes of an older, longer
    // record stay behind a new one.
    void Truncate();
    // Empties the archive.
    void Clear();

    // Fixed-size values; a short read raises a plain EndOfFile.
    Archive& operator>>(BYTE& value);
    Archive& operator>>(signed char& value);
    Archive& operator>>(WORD& value);
    Archive& operator>>(SHORT& value);
    Archive& operator>>(DWORD& value);
    Archive& operator>>(LONG& value);
    Archive& operator>>(ULONGLONG& value);
    Archive& operator>>(LONGLONG& value);
    Archive& operator>>(float& value);
    Archive& operator>>(double& value);
    Archive& operator<<(BYTE value);
    Archive& operator<<(signed char value);
    Archive& operator<<(WORD value);
    Archive& operator<<(SHORT value);
    Archive& operator<<(DWORD value);
    Archive& operator<<(LONG value);
    Archive& operator<<(ULONGLONG value);
    Archive& operator<<(LONGLONG value);
    Archive& operator<<(float value);
    Archive& operator<<(double value);
    // A bool has no stored size of its own: write the integer the record asks for.
    Archive& operator<<(bool) = delete;
    Archive& operator>>(bool&) = delete;

    // The u16 schema word: high byte major, low byte minor version.
    WORD ReadSchema();
    void WriteSchema(WORD schema);

    // The length prefix: one byte below 255; 0xFF and a u16 up to 0xFFFD; 0xFF 0xFFFF and
    // a u32 above. ReadCount gives -1 for the UTF-16 text marker (0xFF 0xFFFE).
    static constexpr LONG UnicodeMarker = -1;
    LONG ReadCount();
    void WriteCount(DWORD count);

    // Wide texts: ASCII-only texts as one byte a character, others behind the UTF-16
    // marker as UTF-16LE. A text cut short raises EndOfFile with file and line (CStringW)
    // or a plain EndOfFile (QString).
    Archive& operator<<(const CStringW& text);
    Archive& operator>>(CStringW& text);
    Archive& operator<<(const QString& text);
    Archive& operator>>(QString& text);
    // 8-bit texts in the ANSI code page: the count and the bytes; the reader also takes
    // the UTF-16 form and converts it.
    Archive& operator<<(const CStringA& text);
    Archive& operator>>(CStringA& text);
    // A byte block: u32 length, then the bytes.
    Archive& operator<<(const QByteArray& bytes);
    Archive& operator>>(QByteArray& bytes);
    // Element type, dimensions with their lower bounds and counts, and the element bytes
    // of arrays of plain numbers (others keep their shape only). The reader hands a new
    // array to the caller, who destroys it.
    Archive& operator<<(const SAFEARRAY* array);
    Archive& operator>>(SAFEARRAY*& array);
    // The u16 type and the value; interface pointers, references and types without a
    // stored form raise BadSchema.
    Archive& operator<<(const VARIANT& value);
    Archive& operator>>(VARIANT& value);

private:
    void ReadExact(void* destination, DWORD n);
    void WriteBytes(const void* source, DWORD n);
};

// Raise the archive failures with the raising file and line (record readers use these
// with their own).
#define ARCHIVE_EOF() throw Archive::EndOfFile(__FILE__, __LINE__)
#define THROW_BAD_SCHEMA() throw Archive::BadSchema(__FILE__, __LINE__)
#define THROW_ARCHIVE_HR(hr) throw Archive::Exception((hr), __FILE__, __LINE__)

// An archive over memory: either an owning buffer that grows in steps of its granularity,
// or a view over a caller's buffer that can be read at once and never grows.
class ArchiveMemory : public Archive {
public:
    explicit ArchiveMemory(int granularity);
    ArchiveMemory(void* buffer, int size);
    ArchiveMemory(const ArchiveMemory& other);
    ArchiveMemory& operator=(const ArchiveMemory& other);
    ~ArchiveMemory() override;

    DWORD Read(void* destination, DWORD n) override;
    DWORD Write(const void* source, DWORD n) override;
    LONG Seek(LONG offset, int origin) override;
    DWORD SetSize(DWORD size) override;

    // The content, for storing it elsewhere: GetSize() bytes from GetBuffer() (null
    // before the first write of an owning archive).
    const BYTE* GetBuffer() const { return m_buffer; }
    DWORD GetSize() const { return m_size; }
    LONG GetPosition() const { return m_position; }

private:
    void Assign(const ArchiveMemory& other);
    void FreeOwned();

    bool m_view = false;
    BYTE* m_buffer = nullptr;
    DWORD m_capacity = 0;
    DWORD m_size = 0;
    LONG m_position = 0;
    DWORD m_granularity = 0;
};

// An archive over a stream of a compound file; the position is the stream's own, shared
// by every archive on the stream.
class ArchiveStream : public Archive {
public:
    // A null stream raises Exception with E_POINTER.
    explicit ArchiveStream(std::shared_ptr<IStream> stream);
    ~ArchiveStream() override;

    DWORD Read(void* destination, DWORD n) override;
    DWORD Write(const void* source, DWORD n) override;
    LONG Seek(LONG offset, int origin) override;
    DWORD SetSize(DWORD size) override;

private:
    std::shared_ptr<IStream> m_stream;
};
