/*
 * Relays a store's signals as the document's own, paired by signature through Qt's meta-objects at
 * run time. SetImpl swaps stores, while ReleaseImpl only lets go. Both detach the owner before
 * dropping the pointer, since a store held elsewhere lives on.
 */
#include "document/store/documentsignals.h"

#include "document/store/documentimpl.h"

#include <QMetaMethod>

TheDocumentSignals::TheDocumentSignals() : QObject(nullptr) {}

TheDocumentSignals::~TheDocumentSignals() = default;

void TheDocumentSignals::FireEvent(Event& event)
{
    EventSource::FireEvent(event);
}

void TheDocumentSignals::SetImpl(const QSharedPointer<CTheDocumentImpl>& impl)
{
    if (impl == m_impl)
        return;
    if (m_impl) {
        // With no receiver named, every connection from the old store goes, not just the
        // document's relays.
        QObject::disconnect(m_impl.data(), nullptr, nullptr, nullptr);
        m_impl->DetachOwner();
        m_impl.reset();
    }
    if (impl) {
        const QMetaObject* storeMeta = impl->metaObject();
        const QMetaObject* ownMeta = metaObject();
        try {
            // The signals the store's classes add, not those of QObject itself.
            for (int i = QObject::staticMetaObject.methodCount(); i < storeMeta->methodCount(); ++i) {
                const QMetaMethod signal = storeMeta->method(i);
                if (signal.methodType() != QMetaMethod::Signal)
                    continue;
                const int own = ownMeta->indexOfSignal(signal.methodSignature().constData());
                if (own < 0)
                    continue; // a signal the document does not relay
                QObject::connect(impl.data(), signal, this, ownMeta->method(own), Qt::AutoConnection);
            }
        } catch (...) {
            // m_impl is already empty here, so a failed connect leaves the document without a
            // store and without half a relay.
            QObject::disconnect(impl.data(), nullptr, nullptr, nullptr);
            throw;
        }
    }
    m_impl = impl;
}

void TheDocumentSignals::ReleaseImpl()
{
    if (m_impl) {
        // Only the connections to this document go; other listeners keep theirs.
        QObject::disconnect(m_impl.data(), nullptr, this, nullptr);
        m_impl->DetachOwner();
    }
    m_impl.reset();
}
