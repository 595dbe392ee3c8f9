/*
 * Exercises event delivery from sources to sinks: the order of calls, recognition of the event
 * class, and changes to the sink list while an event is being handed out. A sink that writes what
 * happens to it into a shared log is subscribed, events are fired, and the log and both sides'
 * link lists are compared with the expected ones. A hook on the sink lets a test subscribe,
 * unsubscribe, destroy or throw from inside a delivery.
 */
#include "foundation/event.h"
#include "foundation/myexception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

DECLARE_EVENT(PingEvent);
DECLARE_EVENT(PongEvent);

// A request event: sinks write their answer back.
struct ExitRequestEvent : Event {
    bool veto = false;
};

// Derived from another event class: sinks of the base class must not take it for one.
struct DerivedPingEvent : PingEvent {
    int payload = 7;
};

using Log = std::vector<std::string>;

// Logs name:kind for an event, name+ and name- for subscription changes. Sinks of a test share one
// log by reference, so the order between them shows. Declare the log before sinks and sources,
// since a source being destroyed still causes entries.
class RecordingSink : public EventSink {
public:
    RecordingSink(std::string name, Log& log)
        : name(std::move(name))
        , log(log)
    {
    }

    // Logs before running the hook, so the entry is there even if the hook throws and precedes
    // whatever the hook causes.
    long OnEvent(EventSource* source, Event& event) override
    {
        std::string kind = IsEvent<PingEvent>(event) ? "ping" : IsEvent<PongEvent>(event) ? "pong" : "other";
        log.push_back(name + ":" + kind);
        if (onEvent)
            onEvent(source, event);
        return 0;
    }
    void OnSubscribed(EventSource*) override { log.push_back(name + "+"); }
    void OnUnsubscribed(EventSource*) override { log.push_back(name + "-"); }

    std::string name;
    Log& log;
    std::function<void(EventSource*, Event&)> onEvent;
};

// A sink that leaves during a delivery has its place set to null until the outermost delivery
// ends.
bool hasNull(const EventSource& source)
{
    for (EventSink* s : source.Sinks())
        if (!s)
            return true;
    return false;
}

TEST(EventBus, DeliversInSubscriptionOrderAndRecognisesTheExactClass)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log), b("b", log);
    source.Subscribe(&a);
    source.Subscribe(&b);
    log.clear();

    source.FireEvent(PingEvent());
    DerivedPingEvent derived;
    source.FireEvent(derived);
    EXPECT_EQ(log, (Log{"a:ping", "b:ping", "a:other", "b:other"}));
    // A DerivedPingEvent is a PingEvent to C++, but the cast compares the exact class and gives
    // null.
    EXPECT_EQ(EventCast<PingEvent>(derived), nullptr);
    EXPECT_EQ(EventCast<DerivedPingEvent>(derived)->payload, 7);
}

TEST(EventBus, SubscribeRecordsBothSidesAndTellsTheSink)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log);
    source.Subscribe(&a);
    EXPECT_EQ(log, Log{"a+"});
    EXPECT_EQ(source.Sinks(), std::vector<EventSink*>{&a});
    EXPECT_EQ(a.Sources(), std::vector<EventSource*>{&source});
}

TEST(EventBus, RequestEventsCarryTheSinksAnswerBack)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log);
    a.onEvent = [](EventSource*, Event& e) {
        if (auto* request = EventCast<ExitRequestEvent>(e))
            request->veto = true;
    };
    source.Subscribe(&a);
    ExitRequestEvent request;
    source.FireEvent(request);
    EXPECT_TRUE(request.veto);
}

TEST(EventBus, ASinkUnsubscribingItselfIsCalledOnceAndTheOthersStillReceive)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log), b("b", log), c("c", log);
    for (EventSink* s : {static_cast<EventSink*>(&a), static_cast<EventSink*>(&b), static_cast<EventSink*>(&c)})
        source.Subscribe(s);
    b.onEvent = [&](EventSource* from, Event&) {
        // If the list closed up at once, c would move into b's place and the delivery, going on to
        // the next position, would pass it by.
        EXPECT_TRUE(from->Unsubscribe(&b));
        EXPECT_TRUE(hasNull(*from)); // no shifting during the delivery
    };
    log.clear();

    source.FireEvent(PingEvent());
    EXPECT_EQ(log, (Log{"a:ping", "b:ping", "b-", "c:ping"}));
    EXPECT_EQ(source.Sinks(), (std::vector<EventSink*>{&a, &c}));
    EXPECT_TRUE(b.Sources().empty());

    log.clear();
    source.FireEvent(PingEvent());
    EXPECT_EQ(log, (Log{"a:ping", "c:ping"}));
}

TEST(EventBus, ASinkUnsubscribedByAnEarlierOneMissesTheEvent)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log), b("b", log), c("c", log);
    source.Subscribe(&a);
    source.Subscribe(&b);
    source.Subscribe(&c);
    a.onEvent = [&](EventSource* from, Event&) { from->Unsubscribe(&b); };
    log.clear();

    source.FireEvent(PingEvent());
    EXPECT_EQ(log, (Log{"a:ping", "b-", "c:ping"}));
    EXPECT_EQ(source.Sinks(), (std::vector<EventSink*>{&a, &c}));
}

TEST(EventBus, ASinkSubscribedDuringADeliveryReceivesThatEvent)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log), late("late", log);
    source.Subscribe(&a);
    // The list grows under the running delivery, which therefore cannot rely on a length or
    // iterator taken at its start.
    a.onEvent = [&](EventSource* from, Event&) {
        if (late.Sources().empty())
            from->Subscribe(&late);
    };
    log.clear();

    source.FireEvent(PingEvent());
    EXPECT_EQ(log, (Log{"a:ping", "late+", "late:ping"}));
}

TEST(EventBus, NestedDeliveriesReachEverySinkAndCompactOnlyAtTheEnd)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log), b("b", log), c("c", log);
    source.Subscribe(&a);
    source.Subscribe(&b);
    source.Subscribe(&c);
    bool nullAfterInner = false;
    a.onEvent = [&](EventSource* from, Event& e) {
        // The Pong fired below comes back to this hook; without the return it would fire Pong
        // again without end.
        if (!IsEvent<PingEvent>(e))
            return;
        from->Unsubscribe(&c);
        from->FireEvent(PongEvent());
        // The inner delivery must leave the null in place, because the outer one is still at a's
        // position and has yet to reach b.
        nullAfterInner = hasNull(*from);
    };
    log.clear();

    source.FireEvent(PingEvent());
    EXPECT_EQ(log, (Log{"a:ping", "c-", "a:pong", "b:pong", "b:ping"}));
    EXPECT_TRUE(nullAfterInner);
    EXPECT_FALSE(hasNull(source));
    EXPECT_EQ(source.Sinks(), (std::vector<EventSink*>{&a, &b}));
}

TEST(EventBus, ASinkSubscribedTwiceReceivesTwiceUntilOneUnsubscribe)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log);
    source.Subscribe(&a);
    source.Subscribe(&a);
    log.clear();

    source.FireEvent(PingEvent());
    EXPECT_EQ(log, (Log{"a:ping", "a:ping"}));

    // Removes one of the two entries, on the sink's side as well.
    EXPECT_TRUE(source.Unsubscribe(&a));
    log.clear();
    source.FireEvent(PingEvent());
    EXPECT_EQ(log, Log{"a:ping"});
    EXPECT_EQ(a.Sources().size(), 1u);
}

TEST(EventBus, UnsubscribingWhatIsNotSubscribedReturnsFalseAndCallsNothing)
{
    Log log;
    EventSource source, other;
    RecordingSink a("a", log);
    other.Subscribe(&a);
    log.clear();

    EXPECT_FALSE(source.Unsubscribe(&a));
    EXPECT_FALSE(source.Unsubscribe(nullptr));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a.Sources(), std::vector<EventSource*>{&other});
    EXPECT_FALSE(a.DetachSource(&source));
    EXPECT_TRUE(log.empty());
}

struct Failure {
    const char* label;
    std::function<void()> raise;
};

void PrintTo(const Failure& c, std::ostream* out) { *out << c.label; }

class FailingSink : public ::testing::TestWithParam<Failure> {};

// Exceptions are caught for each sink separately, so c still gets the event. The second firing
// shows that b stays subscribed: three more entries make six.
TEST_P(FailingSink, DoesNotStopTheDeliveryToTheOthers)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log), b("b", log), c("c", log);
    source.Subscribe(&a);
    source.Subscribe(&b);
    source.Subscribe(&c);
    b.onEvent = [&](EventSource*, Event&) { GetParam().raise(); };
    log.clear();

    EXPECT_NO_THROW(source.FireEvent(PingEvent()));
    EXPECT_EQ(log, (Log{"a:ping", "b:ping", "c:ping"}));
    source.FireEvent(PingEvent());
    EXPECT_EQ(log.size(), 6u);
}

// The thrown int derives from no exception class, so a handler for std::exception would not catch
// it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FailingSink,
    ::testing::Values(Failure{"own", [] { THROW_HR(E_FAIL); }},
                      Failure{"standard", [] { throw std::runtime_error("refresh failed"); }},
                      Failure{"anything", [] { throw 1; }}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.label); });

// The dying sink is first in s1 and last in s2, covering both positions. Its own notice cannot be
// logged: when the base destructor runs, the derived part is gone and virtual calls no longer
// reach RecordingSink.
TEST(EventBus, DestroyingASinkRemovesItFromAllItsSourcesSilently)
{
    Log log;
    EventSource s1, s2;
    RecordingSink keep("keep", log);
    {
        RecordingSink gone("gone", log);
        s1.Subscribe(&gone);
        s2.Subscribe(&keep);
        s2.Subscribe(&gone);
        s1.Subscribe(&keep);
        log.clear();
    }
    EXPECT_TRUE(log.empty()); // its own OnUnsubscribed is not called
    EXPECT_EQ(s1.Sinks(), std::vector<EventSink*>{&keep});
    EXPECT_EQ(s2.Sinks(), std::vector<EventSink*>{&keep});
    s1.FireEvent(PingEvent());
    EXPECT_EQ(log, Log{"keep:ping"});
}

TEST(EventBus, ASinkDestroyedDuringADeliveryIsSkipped)
{
    Log log;
    EventSource source;
    RecordingSink a("a", log);
    auto doomed = std::make_unique<RecordingSink>("doomed", log);
    RecordingSink c("c", log);
    source.Subscribe(&a);
    source.Subscribe(doomed.get());
    source.Subscribe(&c);
    // Destroys the sink during a's turn, before its own, so the delivery must find a null there
    // and not a dangling pointer.
    a.onEvent = [&](EventSource*, Event&) { doomed.reset(); };
    log.clear();

    source.FireEvent(PingEvent());
    EXPECT_EQ(log, (Log{"a:ping", "c:ping"}));
    EXPECT_EQ(source.Sinks(), (std::vector<EventSink*>{&a, &c}));
}

// Notices go out per subscription in list order, so b, entered twice, is told twice. The link from
// a to the other source is untouched.
TEST(EventBus, DestroyingASourceTellsEverySinkAndLeavesIt)
{
    Log log;
    RecordingSink a("a", log), b("b", log);
    EventSource keep;
    {
        EventSource gone;
        gone.Subscribe(&a);
        keep.Subscribe(&a);
        gone.Subscribe(&b);
        gone.Subscribe(&b);
        log.clear();
    }
    EXPECT_EQ(log, (Log{"a-", "b-", "b-"}));
    EXPECT_EQ(a.Sources(), std::vector<EventSource*>{&keep});
    EXPECT_TRUE(b.Sources().empty());
}

} // namespace
