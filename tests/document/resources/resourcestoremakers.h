#pragma once

// The makers of the job-resource contract suites: a document with a new, empty job open in
// each store, which can close the job and open it again.
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void Reopen();                 // the job saved where that is needed, closed and opened

#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/resources/bitmaprecord.h"
#include "foundation/archive.h"
#include "platform/storage/storageapi.h"
#include "support/testsupport.h"

#include <QtEndian>

#include <gtest/gtest.h>

using WkzResourceStoreMaker = WkzJobMaker;
using SqlResourceStoreMaker = SqlJobMaker;

// The whole picture of a background, as the job file keeps it, damaged: the job is saved and
// closed, the width in the head of the picture behind the preview overwritten (so that the
// pixels no longer fit it), and the job opened again.
inline void DamageStoredBackground(WkzResourceStoreMaker& maker, const CObjectID& background)
{
    if (!maker.Document().SaveFile() || !maker.Document().CloseFile())
        throw std::runtime_error("the job file does not close");
    const QString file = QString::fromStdU16String(maker.Path());
    const QStringList path{QStringLiteral("@Backgrounds"), ObjectStreamName(background)};
    QByteArray record;
    {
        StoragePtr root, storage;
        StreamPtr stream;
        if (FAILED(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_WRITE, &root)) ||
            FAILED(root->OpenStorage(path[0], STGM_READ | STGM_SHARE_EXCLUSIVE, &storage)) ||
            FAILED(storage->OpenStream(path[1], STGM_READ | STGM_SHARE_EXCLUSIVE, &stream)))
            throw std::runtime_error("the background's stream does not open");
        ArchiveStream ar(stream);
        record.resize(ar.Seek(0, 2));
        ar.Seek(0, 0);
        ar.Read(record.data(), DWORD(record.size()));
    }
    // The schema word, the preview's size and the preview, the picture's size; then the
    // picture's form: "OVIM", version, kind, width.
    const int pictureAt = 2 + 4 + int(qFromLittleEndian<quint32>(record.constData() + 2)) + 4;
    testsupport::patchStream(file, path, pictureAt + 4 + 2 + 2, QByteArray("\x01\x01\0\0", 4));
    if (!maker.Document().OpenFile(maker.Path(), 0))
        throw std::runtime_error("the job file does not open again");
}

// The whole picture of a background, as the companion database keeps it, cut short to three
// fifths of its bytes, as a write broken off leaves it; the job is opened again.
inline void DamageStoredBackground(SqlResourceStoreMaker& maker, const CObjectID& background)
{
    sqltest::TestDatabase& db = maker.Database();
    const CStringA companion = db.Admin().QuoteIdentifier((db.Name() + QStringLiteral("_aux")).toStdU16String());
    const std::unique_ptr<sql::PreparedStmt> cut = db.Admin().Prepare(
        "UPDATE " + companion + ".Backgrounds SET Image=LEFT(Image,LENGTH(Image)*3 DIV 5) WHERE BackgroundID=?", 1);
    cut->Bind(0, sql::Value(background.text()));
    cut->Execute();
    maker.Reopen();
}
