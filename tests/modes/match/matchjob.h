#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and the Match mode's frame shown and active on it. The subjects
// carry the name fields "First" and "Last"; the images carry pictures of one colour each.

#include "controls/ownerctl.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "imaging/ovuimage.h"
#include "modes/match/findandmatchdlg.h"
#include "modes/match/matchframe.h"
#include "modes/match/matchview.h"
#include "platform/profile.h"
#include "support/modejob.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace matchtest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

inline ovuImage::ImagePtr ColouredPicture(int n, const QString& folder)
{
    QImage pixels(160, 120, QImage::Format_RGB32);
    pixels.fill(QColor::fromHsv((n * 67) % 360, 150, 230));
    {
        QPainter painter(&pixels);
        painter.setBrush(QColor(0x60, 0x40, 0x30));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(80, 50), 22, 28);
        painter.drawRoundedRect(QRect(45, 80, 70, 50), 12, 12);
    }
    const QString file = QDir(folder).filePath(QStringLiteral("picture-%1.png").arg(n));
    ovuImage::ImagePtr picture;
    if (!pixels.save(file) || ovuImage::CreateImage(&picture) != S_OK || picture->LoadFile(file, 24) != S_OK)
        throw std::runtime_error("no picture");
    return picture;
}

class MatchJob : public storetest::ModeJob<CMatchFrame> {
public:
    explicit MatchJob(const StoreKind& store) : ModeJob(store, QStringLiteral("match"))
    {
        COwnerCtl::SetAppEventSource(&m_appEvents);
        SetNameFields();
    }

    ~MatchJob() override
    {
        CloseFrame();
        COwnerCtl::SetAppEventSource(nullptr);
    }

    const QTemporaryDir& Folder() const { return m_dir; }

    QList<CObjectID> AddImages(int count)
    {
        QList<CObjectID> ids;
        for (int n = 1; n <= count; ++n) {
            CNewImageInfo info;
            info.Bitmap = ColouredPicture(n, m_dir.path());
            info.Path = QStringLiteral("IMG_%1.jpg").arg(n, 4, 10, QLatin1Char('0')).toStdU16String();
            ids << m_document->AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
            m_document->SetImageFileNames(ids.last(), info.Path, nullptr);
        }
        return ids;
    }

    // The Match mode's frame on the open job, shown and active, with the mode's menus on it
    // run as the main window runs them: their keys reach the frame's commands.
    CMatchFrame& ShowFrame(int across = 3, int down = 2, QSize size = QSize(1000, 640))
    {
        WriteProfileInt(QStringLiteral("Settings\\MatchTable"), QStringLiteral("CellNoAcross"), across);
        WriteProfileInt(QStringLiteral("Settings\\MatchTable"), QStringLiteral("CellNoDown"), down);
        return ShowWithMenus(std::make_unique<CMatchFrame>(ModeContext(*m_document)), size);
    }
    CMatchView& View() { return m_frame->GetView(); }
    CFindAndMatchDlg& Bar() { return m_frame->GetBar(); }
    COwnerCellCtl& List() { return View().GetList(); }

    // The entry of each cell, in cell order (the end cell's is empty).
    QList<CObjectID> CellEntries()
    {
        QList<CObjectID> entries;
        for (int i = 0; i < List().GetCellCount(); ++i)
            entries << View().GetCellEntry(i);
        return entries;
    }
    int SelectedIndex() { return List().GetFirstSelected().index; }
};

} // namespace matchtest
