#pragma once

// Field substitution: the sources that answer field references in labels, captions,
// templates, reports and exports, and the expansion of a template through a source.
//
// A reference is "@" followed by a field name, or by an object name, ":" and a field name.
// "@@" stands for one "@". A name is bare (ending before a blank, a line break or one of
// !~@#$%^&()[]{}\|:;,.<>?/+), in double quotes or in angle brackets, and may be preceded
// by "?". Quoting and the question mark reach the source as flags.

#include "platform/wintypes.h"

#include <map>

class CPage;
class CTheDocument;
class VARIANT;

// The attributes of the object that asks a chain of sources (name -> value); handed on
// unchanged from a source to the source it falls back to.
using CInfoAttributes = std::map<CStringW, VARIANT>;

class CInfoSource {
public:
    // Flags of a question.
    enum : int {
        FieldQuoted = 0x01,   // the name was in double quotes or angle brackets
        FieldQuestion = 0x02, // the name was marked with "?"
        FinalImages = 0x10,   // the caller wants final images of graphics
    };
    // Modes of a question.
    enum : int {
        ModeValue = 0,  // the field's value, normally a text
        ModeObject = 1, // an object: a field naming a job graphic answers the graphic (VT_UNKNOWN)
    };

    // One name of a reference as the template spells it.
    struct Token {
        CStringW Name;
        int Flags = 0;
        // Index just behind the token in the text.
        std::size_t End = 0;
    };

    explicit CInfoSource(CTheDocument* document) : m_document(document) {}
    virtual ~CInfoSource();

    // The entry used when sources are chained; the base ignores the attributes and asks
    // GetValue.
    virtual bool GetValueChained(const CInfoAttributes* attributes, const CStringW* object, const CStringW& field,
                                 int flags, VARIANT& value, int mode);
    // True when the source answered the reference and wrote value. object is null when the
    // reference names none (an empty object name is a name).
    virtual bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) = 0;
    // True only for a source that stands for several objects at once.
    virtual bool IsMultipleObject();

    // The list protocol of formatted texts; only sheet-page sources step through lists.
    virtual void BeginList(const CStringW& itemTemplate);
    virtual bool NextListStep();
    virtual bool IsListBreak();
    virtual CStringW GetListLineStart();
    virtual CStringW GetListLineEnd();
    virtual void EndList();
    // A page of the given kind and name, or none.
    virtual CPage* FindPage(LONG kind, const CStringW& name, const CInfoAttributes* attributes);

    // The template with every reference replaced by the source's text answer; references
    // the source does not answer with a text give nothing.
    CStringW ExpandFields(const CStringW& text);
    // The object a reference names (mode 1): a text null, "@name", "@object:name" or a
    // whole field name; VT_EMPTY when nothing answers. finalImages adds FinalImages.
    VARIANT GetFieldObject(const CStringW* text, bool finalImages, const CInfoAttributes* attributes);

    // Reads one name token starting at position (after "@" or after ":").
    static Token ParseFieldToken(const CStringW& text, std::size_t position);

    CTheDocument* GetDocument() const { return m_document; }

protected:
    CInfoSource(const CInfoSource&) = default;
    CInfoSource& operator=(const CInfoSource&) = default;

private:
    CTheDocument* m_document; // not owned
};
