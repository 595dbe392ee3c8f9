#include "faces/faceoptions.h"

#include "platform/profile.h"

#include <QString>

namespace {

// Stored as an integer in hundredths and read as unsigned.
double GetPercentOption(const char* entry, int defaultHundredths)
{
    const int stored = GetProfileInt(QStringLiteral("Settings"), QString::fromLatin1(entry), defaultHundredths);
    return double(unsigned(stored)) / 100.0;
}

} // namespace

double GetFaceTemplateSameOption()
{
    return GetPercentOption("FaceTemplateSame", 90);
}

double GetFaceEyesClosedOption()
{
    return GetPercentOption("FaceEyesClosed", 10);
}
