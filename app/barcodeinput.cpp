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

template <class Event>
std::unique_ptr<BCEvent> Make(const CStringW& text)
{
    return std::make_unique<Event>(text);
}

// The code letters, upper case, with the event each starts. A letter's key code is the letter.
struct CodeLetter {
    char16_t letter;
    std::unique_ptr<BCEvent> (*make)(const CStringW& text);
};
constexpr CodeLetter kCodeLetters[] = {
    {u'S', Make<BCSubjectEvent>}, {u'I', Make<BCImageEvent>},  {u'O', Make<BCOrderEvent>},
    {u'R', Make<BCRetouchEvent>}, {u'D', Make<BCDetailsEvent>}, {u'P', Make<BCPoseEvent>},
    {u'C', Make<BCCommandEvent>}, {u'T', Make<BCTicketEvent>}, {u'K', Make<BCKeyEvent>},
    {u'H', Make<BCHeightEvent>},  {u'.', Make<BCCustomerEvent>},
};

const CodeLetter* FindCodeLetter(char16_t letter)
{
    for (const CodeLetter& code : kCodeLetters)
        if (code.letter == letter)
            return &code;
    return nullptr;
}

// Null for a character that is no code letter.
std::unique_ptr<BCEvent> MakeBarcodeEvent(QChar letter, const CStringW& text)
{
    const CodeLetter* code = FindCodeLetter(letter.toUpper().unicode());
    return code ? code->make(text) : nullptr;
}

// A letter has one key code in either case, so a lower-case letter starts a code too.
bool IsCodeLetterKey(int key)
{
    return key > 0 && key < 0x80 && FindCodeLetter(char16_t(key));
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
