// The program's default colour space given to a job's image types: to both when a job is
// created, and, while colour management is on, to those without a setting when a job is
// opened.

#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"

#include "document/store/colormanagement.h"
#include "platform/prompt.h"

#include <exception>
#include <functional>

namespace {

constexpr int kImageTypes[] = {-2, -1};

const char* const kDefaultSet = "Default color space has been set in job.";
const char* const kCannotRead =
    "Unable to read the color space information from this job. Color managagement has been temporarily "
    "disabled. Please go to File - Color Management and set the color space.";
const char* const kCannotSet =
    "An error occurred reading the default color space information. Color managagement has been temporarily "
    "disabled. Please go to File - Color Management and set the color space.";

struct ColorSpaceSteps {
    std::function<int(int imageType)> getType;
    std::function<void(int imageType)> applyDefault;
    std::function<void(int imageType)> switchOff;
};

// A failure is reported here and goes no further: a job whose colour spaces cannot be read
// or set still opens, with colour management off for the types without a setting.
void ApplyDefaults(bool newJob, const ColorSpaceSteps& steps)
{
    if (!newJob && !ColorManagementSettings::Load().enabled)
        return;
    bool reading = false;
    try {
        bool applied = false;
        for (const int imageType : kImageTypes) {
            reading = true;
            if (newJob || steps.getType(imageType) == 0) {
                reading = false;
                steps.applyDefault(imageType);
                applied = true;
            }
        }
        if (!newJob && applied)
            AfxMessageBox(QString::fromLatin1(kDefaultSet), MB_ICONINFORMATION);
    } catch (const std::exception&) {
        if (!newJob) {
            for (const int imageType : kImageTypes) {
                try {
                    if (steps.getType(imageType) == 0)
                        steps.switchOff(imageType);
                } catch (const std::exception&) {
                    // The warning below says colour management is off; nothing more to do.
                }
            }
        }
        AfxMessageBox(QString::fromLatin1(reading ? kCannotRead : kCannotSet), MB_ICONWARNING);
    }
}

} // namespace

void CTheDocumentWKZ::ApplyDefaultColorSpaces(bool newJob)
{
    const bool modified = !newJob && !m_context.IsReadOnly();
    ApplyDefaults(newJob, {[this](int imageType) { return m_colorProfiles.GetColorProfileType(imageType); },
                           [this, modified](int imageType) {
                               m_colorProfiles.ApplyDefaultColorProfile(modified, imageType);
                           },
                           [this](int imageType) { m_colorProfiles.SetColorProfileID(-1, imageType); }});
}

void CTheDocumentSQL::ApplyDefaultColorSpaces(bool newJob)
{
    ApplyDefaults(newJob, {[this](int imageType) { return m_colorProfiles->GetColorProfileType(imageType); },
                           [this](int imageType) { m_colorProfiles->ApplyDefaultColorProfile(imageType); },
                           [this](int imageType) { m_colorProfiles->SetColorProfileID(-1, imageType); }});
}
