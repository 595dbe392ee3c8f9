/*
 * Reads the texts of an ICC profile with a visitor that icc::ReadProfileTags calls for the header
 * and the tags, so that the filter can end the walk at the header. The visitor writes straight
 * into the caller's ProfileDescription and keeps a bit mask of the tags it met. For a profile on
 * disk, FileSource supplies the byte ranges, and the walk's result and the mask together decide
 * the ProfileFileCheck.
 */
#include "imaging/icm/profiledescription.h"

#include "foundation/icc.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kDesc = icc::Signature('d', 'e', 's', 'c');
constexpr std::uint32_t kDmnd = icc::Signature('d', 'm', 'n', 'd');
constexpr std::uint32_t kDmdd = icc::Signature('d', 'm', 'd', 'd');
constexpr std::uint32_t kCprt = icc::Signature('c', 'p', 'r', 't');
constexpr std::uint32_t kClassOffset = 12;
constexpr std::uint32_t kColorSpaceOffset = 16;

bool Contains(const std::vector<std::uint32_t>& list, std::uint32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

QString DecodeText(const std::uint8_t* data, std::uint32_t size)
{
    icc::TextTag text;
    if (icc::ReadTextTag(data, size, text) != icc::kOk)
        return {};
    if (text.ascii && text.asciiLength > 0)
        return QString::fromLatin1(text.ascii, int(text.asciiLength));
    if (!text.unicode.empty())
        return icc::DecodeUnicodeText(text.unicode.front().chars, text.unicode.front().length);
    return {};
}

class DescriptionReader final : public icc::TagVisitor {
public:
    DescriptionReader(const ProfileFilter& filter, ProfileDescription& texts) : m_filter(filter), m_texts(texts) {}

    int OnHeader(const std::uint8_t* header) override
    {
        // The walk gives the header in host order.
        std::uint32_t deviceClass = 0;
        std::uint32_t colorSpace = 0;
        std::memcpy(&deviceClass, header + kClassOffset, 4);
        std::memcpy(&colorSpace, header + kColorSpaceOffset, 4);
        if (!m_filter.deviceClasses.empty() && !Contains(m_filter.deviceClasses, deviceClass))
            return 1;
        if (!m_filter.colorSpaces.empty() && !Contains(m_filter.colorSpaces, colorSpace))
            return 1;
        return icc::kOk;
    }

    // Called without data for a wanted tag, it sets the tag's bit and returns kOk; called with
    // data, it decodes the text. The bit so records that the tag is there, even if its text stays
    // empty.
    int OnTag(std::uint32_t signature, const std::uint8_t* data, std::uint32_t size) override
    {
        QString* text = TextOf(signature);
        if (!text)
            return icc::kSkipTag;
        m_found |= Bit(signature);
        if (!data)
            return icc::kOk;
        *text = DecodeText(data, size);
        // Tested only after decoding, so that the last text is stored before 1 ends the walk: 1 +
        // 2 + 4 + 8 = 0xF.
        return m_found == 0xF ? 1 : icc::kSkipTag;
    }

    bool Described() const { return m_found & 1; }

private:
    QString* TextOf(std::uint32_t signature)
    {
        switch (signature) {
        case kDesc:
            return &m_texts.description;
        case kDmnd:
            return &m_texts.manufacturer;
        case kDmdd:
            return &m_texts.model;
        case kCprt:
            return &m_texts.copyright;
        default:
            return nullptr;
        }
    }
    static unsigned Bit(std::uint32_t signature)
    {
        // 8 means 'cprt' only because OnTag lets TextOf turn other signatures away first; a fifth
        // text needs its own bit and a wider full mask in OnTag.
        return signature == kDesc ? 1 : signature == kDmnd ? 2 : signature == kDmdd ? 4 : 8;
    }

    const ProfileFilter& m_filter;
    ProfileDescription& m_texts;
    unsigned m_found = 0;
};

// Reads a profile file by ranges; never more than the file holds.
class FileSource final : public icc::DataSource {
public:
    explicit FileSource(QFile& file) : m_file(file) {}
    int Read(std::uint32_t offset, std::uint32_t size, std::uint8_t* buffer, const std::uint8_t** data) override
    {
        if (!buffer)
            return icc::kNeedBuffer;
        // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
        // seem to lie inside the file.
        if (qint64(offset) + size > m_file.size())
            return icc::kOutOfRange;
        if (!m_file.seek(offset) || m_file.read(reinterpret_cast<char*>(buffer), size) != qint64(size))
            return -1;
        *data = buffer;
        return icc::kOk;
    }

private:
    QFile& m_file;
};

} // namespace

ProfileFilter RgbSourceFilter()
{
    return {{icc::Signature('s', 'c', 'n', 'r'), icc::Signature('s', 'p', 'a', 'c'), icc::Signature('m', 'n', 't', 'r')},
            {icc::Signature('R', 'G', 'B', ' ')}};
}

int ReadProfileDescription(icc::DataSource& source, const ProfileFilter& filter, ProfileDescription& texts,
                           bool* described)
{
    // Nothing of an earlier profile may remain; a walk that fails midway can still leave some
    // texts filled.
    texts = {};
    DescriptionReader reader(filter, texts);
    const int result = icc::ReadProfileTags(source, icc::kHostOrder, reader);
    if (described)
        *described = reader.Described();
    return result;
}

ProfileFileCheck ReadProfileFileDescription(const QString& path, const ProfileFilter& filter,
                                            ProfileDescription& texts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ProfileFileCheck::Unreadable;
    FileSource source(file);
    bool described = false;
    const int result = ReadProfileDescription(source, filter, texts, &described);
    if (result == icc::kNotAProfile || result == icc::kDamaged)
        return ProfileFileCheck::NotAProfile;
    if (result < 0)
        return ProfileFileCheck::Unreadable;
    // 1 has two meanings: a rejected header ends the walk with no 'desc' met, while a stop after
    // all four texts has met it. A profile walked to its end without 'desc' gives 0, so it is
    // Usable with an empty description.
    if (result == 1 && !described)
        return ProfileFileCheck::NotSuitable;
    return ProfileFileCheck::Usable;
}
