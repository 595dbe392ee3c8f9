// The tests of this folder run with the Qt dialogs installed, as the program runs.

#include "document/ui/qtdocumentdialogs.h"

#include <gtest/gtest.h>

namespace {

class DialogsInstalled : public ::testing::Environment {
public:
    void SetUp() override { InstallDocumentDialogs(); }
    void TearDown() override { SetDocumentDialogs(nullptr); }
};

const ::testing::Environment* const kDialogsInstalled = ::testing::AddGlobalTestEnvironment(new DialogsInstalled);

} // namespace
