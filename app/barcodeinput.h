#pragma once

// Barcode scanners that type like keyboards. A scan arrives as "/", "%", a code letter, the
// code's text and Enter, with at most 150 ms between keystrokes. The filter watches every key
// press of the application, holds back the ones that may belong to a code and turns a complete
// code into the event of its letter (document/store/barcodeevents.h) on the event source it
// was given. Keys that turn out not to be a code go to the focus window in their order, so
// typing "/" or "/%" by hand still works; they arrive as late as the pause that broke them off.

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class EventSource;
class QKeyEvent;

class BarcodeEventFilter : public QObject {
    Q_OBJECT
public:
    // The longest pause between the keystrokes of one scan.
    static constexpr int kKeyPauseMs = 150;

    explicit BarcodeEventFilter(EventSource& events, QObject* parent = nullptr);
    ~BarcodeEventFilter() override;

    // True swallows the event.
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    // The pause ran out: the held keys go to the focus window.
    void timeout();

private:
    enum State { Idle, AfterSlash, AfterPrefix, InsideCode };

    bool Offer(const QKeyEvent& key);
    QString HeldText() const;
    void Finish(int length);
    void Redeliver();

    EventSource& m_events;
    bool m_enabled = true;
    State m_state = Idle;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
    QTimer m_timer;
};
