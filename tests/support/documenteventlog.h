#pragma once

// A sink that keeps, in order, a text for each event of a document that the subclass
// describes; events it gives no text for are left out.

#include "document/core/document.h"

#include <QString>
#include <QStringList>

class DocumentEventLog : public EventSink {
public:
    ~DocumentEventLog() override
    {
        if (m_document)
            m_document->Unsubscribe(this);
    }
    void Attach(CTheDocument& document)
    {
        m_document = &document;
        document.Subscribe(this);
    }
    long OnEvent(EventSource*, Event& event) override
    {
        const QString text = Describe(event);
        if (!text.isEmpty())
            m_names << text;
        return 0;
    }
    // The texts kept so far; the log starts empty again.
    QStringList Take()
    {
        QStringList taken = m_names;
        m_names.clear();
        return taken;
    }

protected:
    virtual QString Describe(Event& event) = 0;

private:
    CTheDocument* m_document = nullptr;
    QStringList m_names;
};
