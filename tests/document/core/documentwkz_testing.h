#pragma once

// What the job-file store tests share: a fixture with its own folder, profile and file
// chooser, and readers of compound files.

#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "foundation/event.h"
#include "platform/profile.h"
#include "platform/storage/storageapi.h"
#include "support/documenteventlog.h"
#include "support/optionsscope.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace wkztest {

// Every stream below a storage by its path ("a/b/c"), storages as paths ending in "/".
using Contents = std::map<QString, QByteArray>;
Contents ContentsOf(IStorage* storage);
// The contents of a compound file, opened for reading.
Contents FileContents(const QString& file);
QByteArray ReadStream(IStorage* storage, const QString& name);
void WriteStream(IStorage* storage, const QString& name, const QByteArray& bytes);
QByteArray FileBytes(const QString& path);

// The bytes of a record written with the archive primitives.
QByteArray Record(const std::function<void(class Archive&)>& write);

class JobFileTest : public ::testing::Test {
protected:
    // The folder, the profile and the job-file store are in place before any member of a
    // derived fixture is built.
    JobFileTest();
    ~JobFileTest() override;
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    static CTheDocumentWKZ& Store(CTheDocument& document);

    // Answers of the next job-file dialogs: a path, or Cancel.
    void Choose(const QString& file) { m_choices.push_back(file); }
    void Cancel() { m_choices.push_back(std::nullopt); }
    // Several files chosen at once.
    void ChooseMany(const QStringList& files) { m_choices.push_back(files.join(QLatin1Char('\n'))); }

    // Makes a saved job file at the path with the notes, and answers its contents.
    void MakeJobFile(const QString& file, const CStringW& notes = CStringW());

    // A job-file document made new, or opened, at the name in the folder.
    std::unique_ptr<CTheDocument> NewJob(const QString& name);
    std::unique_ptr<CTheDocument> OpenJob(const QString& name);
    // Saves and closes the job at the name, destroys an element of a storage in its file and
    // opens the job again, as a file that lost part of itself.
    void DropFromJobFile(CTheDocument& document, const QString& name, const QString& storage, const QString& element);

    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    testsupport::OptionsScope m_options;
    std::deque<std::optional<QString>> m_choices;
    std::vector<JobFileRequest> m_requests;

private:
    CTheDocument::StoreFactory m_previousFactory;
    JobFileChooser m_previousChooser;
    CTheDocumentWKZ::FileSystem m_previousFileSystem;
};

} // namespace wkztest
