#pragma once

// The descriptive texts of an ICC profile ('desc', 'dmnd', 'dmdd', 'cprt'), read by walking
// its tags, and the check that a profile is of a class and data colour space the caller
// accepts.

#include <QString>

#include <cstdint>
#include <vector>

namespace icc {
class DataSource;
}

struct ProfileDescription {
    QString description;
    QString manufacturer;
    QString model;
    QString copyright;
};

// Zero-terminated lists are not needed here: an empty list accepts everything.
struct ProfileFilter {
    std::vector<std::uint32_t> deviceClasses;
    std::vector<std::uint32_t> colorSpaces;
};

// Input, colour-space conversion and display profiles of RGB data: the profiles a picture's
// source space may be.
ProfileFilter RgbSourceFilter();

// Walks the profile: icc's result codes (negative for a failure, kNotAProfile without
// 'acsp' or cut short, kDamaged for a bad tag table), 1 when the filter rejected the header
// or all four texts were found, 0 after the last tag. A text whose tag cannot be decoded
// (also 'mluc') stays empty.
int ReadProfileDescription(icc::DataSource& source, const ProfileFilter& filter, ProfileDescription& texts,
                           bool* described = nullptr);

// Why a profile file cannot be offered as a source space.
enum class ProfileFileCheck {
    Usable,
    Unreadable,  // the file does not open or read
    NotAProfile, // no ICC profile, or a damaged one
    NotSuitable, // of a class or data colour space the filter rejects
};

// Opens and walks a profile file.
ProfileFileCheck ReadProfileFileDescription(const QString& path, const ProfileFilter& filter,
                                            ProfileDescription& texts);
