// The tests of this folder run with the dialogs and the merge engine installed, as the
// program runs.

#include "document/merge/documentmerge.h"
#include "document/ui/qtdocumentdialogs.h"

#include <gtest/gtest.h>

namespace {

class DialogsInstalled : public ::testing::Environment {
public:
    void SetUp() override
    {
        InstallMergeEngine();
        InstallDocumentDialogs();
    }
    void TearDown() override
    {
        SetDocumentDialogs(nullptr);
        SetMergeEngine(nullptr);
    }
};

const ::testing::Environment* const kDialogsInstalled = ::testing::AddGlobalTestEnvironment(new DialogsInstalled);

} // namespace
