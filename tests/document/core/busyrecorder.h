#pragma once

// Stands in for the program's busy indicator while it lives: every indicator the document
// asks for is logged as "begin <text> <seconds>" and, when it ends, "end <text>". Tests may
// add their own lines to the log to show what happened in between.

#include "document/store/busyindicator.h"

#include <QString>
#include <QStringList>

class BusyRecorder {
public:
    BusyRecorder()
    {
        m_previous = SetBusyIndicatorFactory([this](const QString& text, int seconds) -> std::unique_ptr<CProgress> {
            log << QStringLiteral("begin %1 %2").arg(text).arg(seconds);
            return std::make_unique<Level>(log, text);
        });
    }
    ~BusyRecorder() { SetBusyIndicatorFactory(std::move(m_previous)); }
    BusyRecorder(const BusyRecorder&) = delete;
    BusyRecorder& operator=(const BusyRecorder&) = delete;

    QStringList log;

private:
    class Level : public CProgress {
    public:
        Level(QStringList& log, const QString& text) : m_log(log), m_text(text) {}
        ~Level() override { m_log << QStringLiteral("end ") + m_text; }

    private:
        QStringList& m_log;
        QString m_text;
    };

    BusyIndicatorFactory m_previous;
};
