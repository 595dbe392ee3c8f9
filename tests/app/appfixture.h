#pragma once

// What the tests of the application shell share: a folder and a profile of their own, the
// options as found, scripted prompts and the job-file store, and job files made in the
// folder as the program makes them.

#include "app/programmodes.h"
#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "support/optionsscope.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace apptest {

// The numbers of the program's modes, in order.
inline std::vector<int> ProgramModeNumbers()
{
    std::vector<int> numbers;
    for (const ModeDescription* mode : ProgramModes())
        numbers.push_back(mode->number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

class AppTest : public ::testing::Test {
protected:
    AppTest() : m_profile(m_folder.filePath(QStringLiteral("profile.ini"))) { InstallJobFileStore(); }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    // A saved job file of that name in the folder, closed again.
    QString MakeJobFile(const QString& name)
    {
        const QString file = path(name);
        CTheDocument document(CTheDocument::StoreJobFile);
        const CStringW wide = file.toStdU16String();
        EXPECT_TRUE(document.NewFile(&wide, 0, nullptr, false));
        EXPECT_TRUE(document.SaveFile());
        EXPECT_TRUE(document.CloseFile());
        return file;
    }

    QTemporaryDir m_folder;
    ProfileFileOverride m_profile;
    testsupport::OptionsScope m_options;
    ScriptedPrompts m_prompts;
};

} // namespace apptest
