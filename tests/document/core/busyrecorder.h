#pragma once

// Stands in for the program's busy indicator while it lives: every indicator the document
// asks for is logged as "begin <text> <seconds>" and, when it ends, "end <text>". Tests may
// add their own lines to the log to show what happened in between, and press Cancel by
// making `cancelled` answer true.

#include "document/store/busyindicator.h"

#include <QString>
#include <QStringList>

#include <functional>

class BusyRecorder {
public:
    BusyRecorder()
    {
        m_previous = SetBusyIndicatorFactory([this](const QString& text, int seconds) -> std::unique_ptr<CProgress> {
            log << QStringLiteral("begin %1 %2").arg(text).arg(seconds);
            return std::make_unique<Level>(*this, text);
        });
    }
    ~BusyRecorder() { SetBusyIndicatorFactory(std::move(m_previous)); }
    BusyRecorder(const BusyRecorder&) = delete;
    BusyRecorder& operator=(const BusyRecorder&) = delete;

    QStringList log;
    std::function<bool()> cancelled = [] { return false; };

private:
    class Level : public CProgress {
    public:
        Level(BusyRecorder& recorder, const QString& text) : m_recorder(recorder), m_text(text) {}
        ~Level() override { m_recorder.log << QStringLiteral("end ") + m_text; }
        bool IsCancelled() override { return m_recorder.cancelled(); }

    private:
        BusyRecorder& m_recorder;
        QString m_text;
    };

    BusyIndicatorFactory m_previous;
};
