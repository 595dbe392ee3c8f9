/*
 * Turns the texts that identify an order item into a line for display and a signature for storage.
 * Each kind only lists its fields in order; two shared helpers do the work, and both skip empty
 * fields. Subject and family share one template, which takes its wording from the static table of
 * the kind. Prefix, field keys and field order all enter the hash, so changing one of them stops
 * new signatures from matching stored ones.
 */
#include "document/orders/orderidentify.h"

#include "foundation/base64.h"
#include "foundation/md5.h"

#include <cstring>
#include <initializer_list>

namespace {

// A field's part of a display text: before, the field's text, after.
struct Shown {
    const char* before;
    // Held by reference, so a list of these must not outlive the strings it was built from.
    const CStringW& text;
    const char* after;
};

void appendAscii(CStringW& to, const char* ascii)
{
    // Widens byte by byte, which is right for ASCII only. The unsigned cast keeps a byte above 127
    // from being sign-extended.
    for (; *ascii; ++ascii)
        to.push_back(char16_t(static_cast<unsigned char>(*ascii)));
}

CStringW displayText(std::initializer_list<Shown> fields)
{
    CStringW text;
    for (const Shown& field : fields) {
        // An empty text takes its surrounding marks with it, so no bare "()" appears. Last name
        // Smith and id 12 without a first name give "Smith, (12)".
        if (field.text.empty())
            continue;
        if (!text.empty())
            text.push_back(u' ');
        appendAscii(text, field.before);
        text += field.text;
        appendAscii(text, field.after);
    }
    return text;
}

struct Fed {
    const char* name;
    const CStringW& text;
};

// The prefix with its terminating zero, then "name:" and the UTF-16LE text of each
// non-empty field; empty fields feed nothing, so adding an empty field never changes a
// stored signature.
CStringW signature(const char* prefix, std::initializer_list<Fed> fields)
{
    CMD5 md5;
    // The prefix differs by kind, so the same id given for a subject and for a family yields
    // different signatures.
    md5.Update(prefix, std::strlen(prefix) + 1);
    for (const Fed& field : fields) {
        if (field.text.empty())
            continue;
        md5.Update(field.name, std::strlen(field.name));
        md5.Update(":", 1);
        for (char16_t unit : field.text) {
            // Split by hand, low byte first, so the hash does not depend on the machine's byte
            // order: "A" feeds 41 00 in hexadecimal.
            const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF),
                                            static_cast<unsigned char>(unit >> 8)};
            md5.Update(bytes, 2);
        }
    }
    unsigned char digest[16];
    md5.Final(digest);
    CStringW text;
    // The 128 bits of the digest at six bits a character take 22 characters.
    appendAscii(text, ToBase64UrlId(digest).c_str());
    return text;
}

} // namespace

// ---- subject and family ----------------------------------------------------------------

const COrderItemIdentifiyNames COrderItemIdentifiySubject::kNames = {
    "orderitem-subject/", {"lastname", "", ","}, {"firstname", "", ""}};
// Prefix and keys go into the signature and must stay as they are; the texts around a name affect
// display only. Name Miller with members Ann shows as "Miller - Ann".
const COrderItemIdentifiyNames COrderItemIdentifiyFamily::kNames = {
    "orderitem-family/", {"name", "", ""}, {"members", "- ", ""}};

template <class Kind, int KindType>
bool COrderItemIdentifiyTwoNames<Kind, KindType>::HasData() const
{
    return !m_first.empty() || !m_second.empty() || this->HasPlace();
}

template <class Kind, int KindType>
CStringW COrderItemIdentifiyTwoNames<Kind, KindType>::GetSignature() const
{
    // Without this check the prefix alone would be hashed, and all items without data would share
    // one signature that looks real.
    if (!HasData())
        return CStringW();
    const COrderItemIdentifiyNames& names = Kind::kNames;
    return signature(names.signaturePrefix, {{names.first.key, m_first},
                                             {names.second.key, m_second},
                                             {"id", this->m_id},
                                             {"folder", this->m_folder},
                                             {"extra", this->m_extra}});
}

template <class Kind, int KindType>
CStringW COrderItemIdentifiyTwoNames<Kind, KindType>::GetDisplayText() const
{
    const COrderItemIdentifiyNames& names = Kind::kNames;
    // Needs no check for data: when all fields are empty the helper returns an empty text.
    return displayText({{names.first.before, m_first, names.first.after},
                        {names.second.before, m_second, names.second.after},
                        {"(", this->m_id, ")"},
                        {"[", this->m_folder, "]"},
                        {"{", this->m_extra, "}"}});
}

// The member definitions above are visible in this file only, so a further kind with two names
// needs its own instantiation here and the matching extern line in the header.
template class COrderItemIdentifiyTwoNames<COrderItemIdentifiySubject, 2>;
template class COrderItemIdentifiyTwoNames<COrderItemIdentifiyFamily, 4>;

// ---- folder -----------------------------------------------------------------------------

COrderItemIdentifiyFolder::COrderItemIdentifiyFolder(const CStringW& name, const CStringW& id,
                                                     const CStringW& folder, const CStringW& extra)
    : COrderItemIdentifiyKind(id, folder, extra), m_name(name)
{
}

bool COrderItemIdentifiyFolder::HasData() const
{
    return !m_name.empty() || HasPlace();
}

// The folder feeds its extra text before its folder, unlike its field order; signatures
// already stored depend on it.
CStringW COrderItemIdentifiyFolder::GetSignature() const
{
    if (!HasData())
        return CStringW();
    return signature("orderitem-folder/",
                     {{"name", m_name}, {"id", m_id}, {"extra", m_extra}, {"folder", m_folder}});
}

CStringW COrderItemIdentifiyFolder::GetDisplayText() const
{
    // The comma belongs to the name and stays even when nothing follows it.
    return displayText({{"", m_name, ","}, {"(", m_id, ")"}, {"[", m_folder, "]"}, {"{", m_extra, "}"}});
}

// ---- none -------------------------------------------------------------------------------

const COrderItemIdentifiyNone& COrderItemIdentifiyNone::Shared()
{
    // Built on first use and kept until the program ends; callers get a reference and do not own
    // it.
    static const COrderItemIdentifiyNone none;
    return none;
}

std::unique_ptr<COrderItemIdentifiyObject> COrderItemIdentifiyNone::Clone() const
{
    // There is no state to copy, so a new object equals the old one. The caller owns it, unlike
    // the shared instance.
    return std::make_unique<COrderItemIdentifiyNone>();
}

// ---- contact ----------------------------------------------------------------------------

CStringW COrderItemIdentifyContact::GetDisplayText() const
{
    CStringW text;
    // Walks pointers because a list of the strings themselves would copy them. The separator is
    // added only after earlier text, so a missing phone leaves no double comma.
    for (const CStringW* part : {&Name, &Phone, &Email}) {
        if (part->empty())
            continue;
        if (!text.empty())
            text += u", ";
        text += *part;
    }
    return text;
}
