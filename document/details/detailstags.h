#pragma once

// Tag sets: the field templates that name the objects of one kind in texts.

#include "platform/wintypes.h"

#include <QString>

class Archive;

class CDetailsTag {
public:
    // 0: the text applies; anything else: the tag has no text of its own.
    BYTE flag = 0;
    QString text;

    CDetailsTag() = default;
    explicit CDetailsTag(const QString& tagText, BYTE tagFlag = 0) : flag(tagFlag), text(tagText) {}

    // The texts count only when the flag is 0.
    bool operator==(const CDetailsTag& other) const;
    bool operator!=(const CDetailsTag& other) const { return !(*this == other); }
};

class CDetailsTagSet {
public:
    enum Slot {
        SlotIdentifying = 0, // holds the same text as slot 1
        SlotUnique = 1,
        SlotMatchTable = 2,
        SlotSort = 3,        // empty: sort by the unique text
        SlotFriendly = 4,    // never stored in the job file
    };
    static constexpr int SlotCount = 5;
    static constexpr int StoredSlotCount = 4;

    CDetailsTag tags[SlotCount];

    CDetailsTag& operator[](int slot) { return tags[slot]; }
    const CDetailsTag& operator[](int slot) const { return tags[slot]; }

    bool operator==(const CDetailsTagSet& other) const;
    bool operator!=(const CDetailsTagSet& other) const { return !(*this == other); }
};

// Schema 0x0100, flag byte, text.
Archive& operator<<(Archive& ar, const CDetailsTag& tag);
Archive& operator>>(Archive& ar, CDetailsTag& tag);
// Schema 0x0100, then the tags of slots 0 to 3; reading leaves slot 4 as it was.
Archive& operator<<(Archive& ar, const CDetailsTagSet& tags);
Archive& operator>>(Archive& ar, CDetailsTagSet& tags);
