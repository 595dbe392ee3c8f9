#include "document/details/defaultdetailssetup.h"

#include "document/store/documentdialogs.h"

namespace {

struct JobFileDefaultSetup {
    CDetailsSetup setup;
    bool read = false;
};

JobFileDefaultSetup& JobFileDefaults()
{
    static JobFileDefaultSetup defaults;
    if (!defaults.read) {
        try {
            CDetailsSetup loaded;
            loaded.LoadDefaults();
            defaults.setup = loaded;
            defaults.read = true;
        } catch (...) {
            // Not reported: the setup keeps what it holds and the next use reads again.
        }
    }
    return defaults;
}

} // namespace

const CDetailsSetup& GetJobFileDefaultDetailsSetup()
{
    return JobFileDefaults().setup;
}

void SetJobFileDefaultDetailsSetup(const CDetailsSetup& setup)
{
    JobFileDefaultSetup& defaults = JobFileDefaults();
    defaults.setup = setup;
    // What the user set is what the settings hold now, read or not.
    defaults.read = true;
    defaults.setup.SaveDefaults();
}

bool EditDefaultDetailFields(QWidget* parent)
{
    CDetailsSetup edited = GetJobFileDefaultDetailsSetup();
    if (!GetDocumentDialogs().EditDetailFields(parent, edited))
        return false;
    SetJobFileDefaultDetailsSetup(edited);
    return true;
}
