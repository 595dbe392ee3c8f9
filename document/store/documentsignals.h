#pragma once

// The Qt side and the event source of the document: the three signals a store relays, the
// store itself, and the delivery of the job's events to the sinks that registered with the
// document.

#include "foundation/event.h"

#include <QObject>
#include <QSharedPointer>

class CTheDocumentImpl;

// Asked for "EventSource" through Qt's cast, the document answers its event source.
Q_DECLARE_INTERFACE(EventSource, "EventSource")

class TheDocumentSignals : public QObject, public EventSource {
    Q_OBJECT
    Q_INTERFACES(EventSource)

public:
    TheDocumentSignals();
    ~TheDocumentSignals() override;

    // Synchronous delivery to every registered sink, in registration order.
    void FireEvent(Event& event);
    void FireEvent(Event&& event) { FireEvent(static_cast<Event&>(event)); }

    // Installs a store: the old store's connections go and the document drops it (which
    // deletes it unless another shared pointer holds it); each signal of the new store is
    // relayed by the document's signal of the same signature. Installing the store that is
    // already installed changes nothing.
    void SetImpl(const QSharedPointer<CTheDocumentImpl>& impl);
    const QSharedPointer<CTheDocumentImpl>& GetImpl() const { return m_impl; }

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

protected:
    // Drops the store without installing another (the document's destructor).
    void ReleaseImpl();

private:
    QSharedPointer<CTheDocumentImpl> m_impl;
};
