#pragma once

// The makers of the job-resource contract suites: a document with a new, empty job open in
// each store, which can close the job and open it again.
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void Reopen();                 // the job saved where that is needed, closed and opened

#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/resources/bitmaprecord.h"
#include "support/damagedpictures.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using WkzResourceStoreMaker = WkzJobMaker;
using SqlResourceStoreMaker = SqlJobMaker;

using testsupport::Damaged;
using namespace damagetest;

// The pictures of a bitmap record at `recordAt` of a job file's stream damaged as
// testsupport::damageBitmapRecord does: the job is saved and closed first and opened again
// after.
inline void DamageBitmapRecord(WkzJobMaker& maker, const QStringList& path, int recordAt, Damaged which)
{
    if (!maker.Document().SaveFile() || !maker.Document().CloseFile())
        throw std::runtime_error("the job file does not close");
    testsupport::damageBitmapRecord(QString::fromStdU16String(maker.Path()), path, recordAt, which);
    if (!maker.Document().OpenFile(maker.Path(), 0))
        throw std::runtime_error("the job file does not open again");
}

// The whole picture of a background, as the job file keeps it, damaged.
inline void DamageStoredBackground(WkzResourceStoreMaker& maker, const CObjectID& background)
{
    DamageBitmapRecord(maker, {QStringLiteral("@Backgrounds"), ObjectStreamName(background)}, 0, Damaged::Whole);
}

// The whole picture of a background, as the companion database keeps it, cut short; the job
// is opened again.
inline void DamageStoredBackground(SqlResourceStoreMaker& maker, const CObjectID& background)
{
    CutBlob(maker.Database(), CompanionTable(maker.Database(), "Backgrounds"), "Image", "BackgroundID=?", background.toQString());
    maker.Reopen();
}

// A graphic's pictures damaged as above: its preview and its whole picture, as the job keeps
// them. A graphic of the job file is its record's head (schema, kind, colour) and then the
// bitmap record.
inline void DamageStoredGraphic(WkzResourceStoreMaker& maker, const CObjectID& graphic)
{
    DamageBitmapRecord(maker, {QStringLiteral("@Graphics"), ObjectStreamName(graphic)}, 2 + 4 + 4, Damaged::Both);
}

inline void DamageStoredGraphic(SqlResourceStoreMaker& maker, const CObjectID& graphic)
{
    CutBlob(maker.Database(), "Graphics", "Bitmap", "GraphicKey=?", graphic.toQString());
    CutBlob(maker.Database(), CompanionTable(maker.Database(), "Graphics"), "Bitmap",
            "GraphicID=(SELECT GraphicID FROM " + maker.Database().Admin().QuoteIdentifier(maker.Database().Name().toStdU16String()) +
                ".Graphics WHERE GraphicKey=?)",
            graphic.toQString());
    maker.Reopen();
}

// The preview of a background damaged as above, as each store keeps it; its whole picture
// stays whole.
inline void DamageStoredBackgroundPreview(WkzResourceStoreMaker& maker, const CObjectID& background)
{
    DamageBitmapRecord(maker, {QStringLiteral("@Backgrounds"), ObjectStreamName(background)}, 0, Damaged::Preview);
}

inline void DamageStoredBackgroundPreview(SqlResourceStoreMaker& maker, const CObjectID& background)
{
    CutBlob(maker.Database(), "Backgrounds", "Image", "BackgroundID=?", background.toQString());
    maker.Reopen();
}

// A mask's draft and its full picture damaged as above, as each store keeps them.
inline void DamageStoredMask(WkzResourceStoreMaker& maker, const CObjectID& mask)
{
    DamageBitmapRecord(maker, {QStringLiteral("@Masks"), ObjectStreamName(mask)}, 0, Damaged::Both);
}

inline void DamageStoredMask(SqlResourceStoreMaker& maker, const CObjectID& mask)
{
    CutStoredMask(maker.Database(), mask.toQString());
    maker.Reopen();
}
