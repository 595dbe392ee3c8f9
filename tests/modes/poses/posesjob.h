#pragma once

// A job open in a document of its own, as a job file or as an SQL job on the private server,
// with a profile of its own and the Poses mode's frame shown on it. The subjects carry the
// name fields "First" and "Last"; the images carry small pictures of one colour each. The
// pose settings are put back to their defaults around each test.

#include "controls/ownerctl.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "imaging/ovuimage.h"
#include "modes/poses/poses.h"
#include "modes/poses/posesframe.h"
#include "support/modejob.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace posestest {

using storetest::kJobFile;
using storetest::kSqlJob;
using storetest::StoreKind;

class PosesJob : public storetest::ModeJob<CPosesFrame> {
public:
    explicit PosesJob(const StoreKind& store) : ModeJob(store, QStringLiteral("poses"))
    {
        CPoses::Get().ResetToDefaults();
        COwnerCtl::SetAppEventSource(&m_appEvents);
        SetNameFields();
    }

    ~PosesJob() override
    {
        CloseFrame();
        COwnerCtl::SetAppEventSource(nullptr);
        CPoses::Get().ResetToDefaults();
    }

    // Images matched to the subject (none: unmatched), with the poses given.
    QList<CObjectID> AddImages(const CObjectID& subject, const QStringList& poses)
    {
        QList<CObjectID> ids;
        for (const QString& pose : poses) {
            const int n = ++m_pictures;
            QImage pixels(120, 90, QImage::Format_RGB32);
            pixels.fill(QColor::fromHsv((n * 67) % 360, 120, 230));
            {
                QPainter painter(&pixels);
                painter.setBrush(QColor(0x60, 0x40, 0x30));
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QPoint(60, 38), 16, 20);
                painter.drawRoundedRect(QRect(34, 60, 52, 40), 10, 10);
            }
            const QString file = QDir(m_dir.path()).filePath(QStringLiteral("picture-%1.png").arg(n));
            CNewImageInfo info;
            if (!pixels.save(file) || ovuImage::CreateImage(&info.Bitmap) != S_OK ||
                info.Bitmap->LoadFile(file, 24) != S_OK)
                throw std::runtime_error("no picture");
            info.Path = QStringLiteral("IMG_%1.jpg").arg(n, 4, 10, QLatin1Char('0')).toStdU16String();
            const CObjectID image = m_document->AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
            m_document->SetImageFileNames(image, info.Path, nullptr);
            if (!subject.IsEmpty())
                m_document->MatchWithItem(m_document->GetImageMatchEntry(image), subject);
            if (!pose.isEmpty())
                m_document->SetImagePose(image, pose.toStdU16String());
            ids << image;
        }
        return ids;
    }

    QStringList Poses(const CObjectID& image)
    {
        QStringList names;
        for (const CStringW& pose : m_document->GetImagePoses(image))
            names << QString::fromStdU16String(pose);
        return names;
    }

    bool IsPrimary(const CObjectID& image)
    {
        return m_document->IsMatchPrimary(m_document->GetImageMatchEntry(image));
    }

    // The Poses mode's frame on the open job, shown and active, with its menus' keys on it as
    // the main window puts them.
    CPosesFrame& ShowFrame(QSize size = QSize(1100, 700))
    {
        return ShowWithMenus(std::make_unique<CPosesFrame>(ModeContext(*m_document, &m_appEvents)), size,
                             Qt::WidgetWithChildrenShortcut);
    }

private:
    int m_pictures = 0;
};

using PosesJobTest = storetest::ModeJobTest<PosesJob>;

} // namespace posestest
