#include "app/barcodeinput.h"

#include "document/store/barcodeevents.h"
#include "foundation/event.h"
#include "foundation/myexception.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

namespace {

const QString kPrefix = QStringLiteral("/%");
// The prefix and the code letter come before the code's text.
constexpr int kTextStart = 3;

// Null for a character that is no code letter.
std::unique_ptr<BCEvent> MakeBarcodeEvent(QChar letter, const CStringW& text)
{
    switch (letter.toUpper().unicode()) {
    case u'S':
        return std::make_unique<BCSubjectEvent>(text);
    case u'I':
        return std::make_unique<BCImageEvent>(text);
    case u'O':
        return std::make_unique<BCOrderEvent>(text);
    case u'R':
        return std::make_unique<BCRetouchEvent>(text);
    case u'D':
        return std::make_unique<BCDetailsEvent>(text);
    case u'P':
        return std::make_unique<BCPoseEvent>(text);
    case u'C':
        return std::make_unique<BCCommandEvent>(text);
    case u'T':
        return std::make_unique<BCTicketEvent>(text);
    case u'K':
        return std::make_unique<BCKeyEvent>(text);
    case u'H':
        return std::make_unique<BCHeightEvent>(text);
    case u'.':
        return std::make_unique<BCCustomerEvent>(text);
    default:
        return nullptr;
    }
}

// A letter has one key code in either case, so a lower-case letter starts a code too.
bool IsCodeLetterKey(int key)
{
    switch (key) {
    case Qt::Key_S:
    case Qt::Key_I:
    case Qt::Key_O:
    case Qt::Key_R:
    case Qt::Key_D:
    case Qt::Key_P:
    case Qt::Key_C:
    case Qt::Key_T:
    case Qt::Key_K:
    case Qt::Key_H:
    case Qt::Key_Period:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<QKeyEvent> CopyOf(const QKeyEvent& key)
{
    return std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                       key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                                       key.isAutoRepeat(), static_cast<ushort>(key.count()));
}

} // namespace

BarcodeEventFilter::BarcodeEventFilter(EventSource& events, QObject* parent) : QObject(parent), m_events(events)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kKeyPauseMs);
    connect(&m_timer, &QTimer::timeout, this, &BarcodeEventFilter::timeout);
}

BarcodeEventFilter::~BarcodeEventFilter() = default;

bool BarcodeEventFilter::eventFilter(QObject* object, QEvent* event)
{
    if (!m_enabled || event->type() != QEvent::KeyPress)
        return false;
    // A key press reaches the window first, which hands it to its focus widget: it is looked
    // at there, once.
    if (object->isWindowType())
        return false;
    bool swallowed = false;
    TRY_COMMAND
    {
        m_timer.stop();
        if (Offer(static_cast<const QKeyEvent&>(*event))) {
            m_timer.start();
            swallowed = true;
        } else {
            Redeliver();
            m_state = Idle;
        }
    }
    CATCH_COMMAND
    return swallowed;
}

void BarcodeEventFilter::timeout()
{
    TRY_COMMAND
    {
        Redeliver();
        m_state = Idle;
    }
    CATCH_COMMAND
}

bool BarcodeEventFilter::Offer(const QKeyEvent& key)
{
    const int code = key.key();
    if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        if (m_state != InsideCode)
            return false;
        m_state = Idle;
        Finish(HeldText().size());
        return true;
    }
    // Shift and other keys without text stay in their place among the held ones.
    if (key.text().isEmpty()) {
        if (m_state == Idle)
            return false;
        m_held.push_back(CopyOf(key));
        return true;
    }
    switch (m_state) {
    case Idle:
        if (code != Qt::Key_Slash)
            return false;
        m_state = AfterSlash;
        break;
    case AfterSlash:
        if (code != Qt::Key_Percent)
            return false;
        m_state = AfterPrefix;
        break;
    case AfterPrefix:
        if (!IsCodeLetterKey(code))
            return false;
        m_state = InsideCode;
        break;
    case InsideCode: {
        m_held.push_back(CopyOf(key));
        // The next scan began before this one's Enter: this one ends here, and the held
        // prefix waits for the next code letter.
        const QString text = HeldText();
        if (text.size() > kPrefix.size() && text.endsWith(kPrefix)) {
            m_state = AfterPrefix;
            Finish(text.size() - kPrefix.size());
        }
        return true;
    }
    }
    m_held.push_back(CopyOf(key));
    return true;
}

QString BarcodeEventFilter::HeldText() const
{
    QString text;
    for (const auto& key : m_held)
        text += key->text();
    return text;
}

// The held keys that typed the first `length` characters are used up and fire their code.
void BarcodeEventFilter::Finish(int length)
{
    QString text;
    auto end = m_held.begin();
    while (end != m_held.end() && text.size() < length) {
        text += (*end)->text();
        ++end;
    }
    m_held.erase(m_held.begin(), end);
    text.truncate(length);
    if (text.size() < kTextStart)
        return;
    const std::unique_ptr<BCEvent> scanned = MakeBarcodeEvent(text.at(kTextStart - 1), text.mid(kTextStart).toStdU16String());
    if (scanned)
        m_events.FireEvent(*scanned);
}

void BarcodeEventFilter::Redeliver()
{
    if (m_held.empty())
        return;
    std::vector<std::unique_ptr<QKeyEvent>> keys;
    keys.swap(m_held);
    // The filter would hold the keys again.
    const bool wasEnabled = m_enabled;
    const auto restore = qScopeGuard([this, wasEnabled] { m_enabled = wasEnabled; });
    m_enabled = false;
    for (const auto& key : keys) {
        QObject* target = QGuiApplication::focusWindow();
        if (!target)
            target = QApplication::focusWidget();
        if (target)
            QCoreApplication::sendEvent(target, key.get());
    }
}
