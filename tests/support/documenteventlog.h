#pragma once

// The event logs of the document tests. `DocumentEventLog` keeps, in order, a text for each
// event of a document that the subclass describes; events it gives no text for are left
// out. `EventLog` is the plain one: the class name of every event.

#include "document/core/document.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#include <vector>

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
        if (text.isEmpty())
            return 0;
        names << text;
        modifiedWhenSent.push_back(m_document && m_document->HasStore() && m_document->IsModified());
        return 0;
    }
    // The texts kept so far; the log starts empty again.
    QStringList Take()
    {
        QStringList taken = names;
        names.clear();
        modifiedWhenSent.clear();
        return taken;
    }

    QStringList names;
    // The document's modified flag as each kept event was sent (false when not attached).
    std::vector<bool> modifiedWhenSent;

protected:
    virtual QString Describe(Event& event) = 0;

    CTheDocument* m_document = nullptr;
};

// The class name of every event, in the order they came. Subscribed by hand, or attached;
// made on a document, it also keeps the document's fileClosing and fileClosed signals
// where they come.
class EventLog : public DocumentEventLog {
public:
    EventLog() = default;
    explicit EventLog(CTheDocument& document)
    {
        Attach(document);
        m_closing = QObject::connect(&document, &TheDocumentSignals::fileClosing,
                                     [this] { names << QStringLiteral("fileClosing"); });
        m_closed = QObject::connect(&document, &TheDocumentSignals::fileClosed,
                                    [this] { names << QStringLiteral("fileClosed"); });
    }
    ~EventLog() override
    {
        QObject::disconnect(m_closing);
        QObject::disconnect(m_closed);
    }

    template <class T>
    int Count() const
    {
        return names.count(ClassName(typeid(T)));
    }

    static QString ClassName(const std::type_info& type)
    {
        int status = 0;
        char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        const QString text = QString::fromLatin1(status == 0 && name ? name : type.name());
        std::free(name);
        return text;
    }

protected:
    QString Describe(Event& event) override { return ClassName(typeid(event)); }

private:
    QMetaObject::Connection m_closing;
    QMetaObject::Connection m_closed;
};
