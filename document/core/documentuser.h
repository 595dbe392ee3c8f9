#pragma once

// The base of the objects that watch the document for their whole life (the main frame,
// the mode frames, the subject selection dialog): it keeps the document and is subscribed
// to the document's events from construction to destruction.

#include "foundation/event.h"

class CTheDocument;

class CTheDocumentUser : public EventSink {
public:
    // A null document subscribes nowhere.
    explicit CTheDocumentUser(CTheDocument* document);
    ~CTheDocumentUser() override;

    void OnSubscribed(EventSource* source) override;
    void OnUnsubscribed(EventSource* source) override;
    long OnEvent(EventSource* source, Event& event) override;

    virtual CTheDocument* GetTheDocument() const;

private:
    CTheDocument* m_document; // not owned
    EventSource* m_source = nullptr; // the document's event source
};
