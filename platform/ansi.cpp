#include "platform/ansi.h"

#include <QTextCodec>

#include <atomic>

namespace ansi {
namespace {

std::atomic<QTextCodec*> current{nullptr};

} // namespace

QTextCodec* codec()
{
    QTextCodec* c = current.load();
    if (!c) {
        c = QTextCodec::codecForName("windows-1252");
        current.store(c);
    }
    return c;
}

bool setCodecName(const QByteArray& name)
{
    QTextCodec* c = QTextCodec::codecForName(name);
    if (!c)
        return false;
    current.store(c);
    return true;
}

QString toUnicode(const char* bytes, int length)
{
    return codec()->toUnicode(bytes, length);
}

QByteArray fromUnicode(const QString& text)
{
    return codec()->fromUnicode(text);
}

std::string toStd(const QString& text)
{
    const QByteArray bytes = fromUnicode(text);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace ansi
