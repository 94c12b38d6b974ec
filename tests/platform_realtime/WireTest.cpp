// What crosses the transport: payloads and properties keep their exact types, and bytes that do not
// decode are refused to their sender.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RealtimeTestSupport.h"
#include "platform/core/BinaryCodec.h"

namespace rt_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Equal with the same types everywhere and tables in the same key order.
bool Same(const Value& a, const Value& b);
// Compares entries by position, so the same keys in another order are unequal. Calls Same for the
// values, which calls back here for nested tables.
bool SameTable(const Table& a, const Table& b) {
    if (a.Size() != b.Size()) return false;
    for (size_t i = 0; i < a.Size(); ++i) {
        const auto& x = a.Entries()[i];
        const auto& y = b.Entries()[i];
        if (!(x.key == y.key) || !Same(x.value, y.value)) return false;
    }
    return true;
}
bool Same(const Value& a, const Value& b) {
    // Must come first: once the types match, b can be dereferenced as the same kind as a below. It
    // also makes an int32 3 differ from an int64 3.
    if (a.Type() != b.Type()) return false;
    if (auto t = a.AsTable()) return SameTable(*t, *b.AsTable());
    if (auto x = a.AsArray()) {
        const Array& y = *b.AsArray();
        // The sizes must match before the loop, which indexes y by x's length.
        if (x->size() != y.size()) return false;
        for (size_t i = 0; i < x->size(); ++i)
            if (!Same((*x)[i], y[i])) return false;
        return true;
    }
    return a == b;
}

// The two vectors grow together, so the same index in both belongs to one event.
struct Payloads : IRealtimeListener {
    std::vector<Value> seen;
    std::vector<int32_t> senders;
    void OnEvent(uint8_t, const Value& payload, int32_t sender) override {
        seen.push_back(payload);
        senders.push_back(sender);
    }
};

TEST_F(RealtimeTest, EventPayloadsArriveWithTheirExactTypes) {
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    Payloads got;
    b->AddListener(&got);
    ClearLogs();
    struct Case {
        const char* name;
        Value payload;
    };
    // Many cases pair values that would look alike if a type were lost on the way, such as 3 as
    // int32 and int64, 0.5 as float and double, or the keys 1 and "1".
    const std::vector<Case> cases = {
        {"bare string", "BET"},
        {"int32 is not int64", Table{{"s", int32_t{3}}, {"b", int64_t{3}}}},
        {"float32 is not float64", Table{{"f", 0.5f}, {"d", 0.5}}},
        {"key order", Table{{"z", int32_t{1}}, {"a", int32_t{2}}, {"m", int32_t{3}}}},
        {"int and string keys", Table{{1, "one"}, {"1", "text one"}}},
        {"empty arrays", Table{{"cards", Array{}}, {"bets", Value::FromInt64s({})}}},
        {"nested tables", Table{{"gda", Table{{"gr", int32_t{2}}, {"in", Table{{"x", true}}}}}}},
        {"array of tables", Value::FromTables({Table{{"s", int32_t{1}}}, Table{{"s", int32_t{2}}}})},
        {"typed arrays", Table{{"c", Value::FromInt32s({51, 0, 12})}, {"n", Value::FromStrings({"a", "b"})}}},
        {"null", Value()},
    };
    // All ten are sent before b dispatches once, so the comparison by index below also checks that
    // they arrive in sending order.
    for (const auto& c : cases) ASSERT_TRUE(a->RaiseEvent(7, c.payload)) << c.name;
    b->Dispatch();
    // Stops the test on a wrong count, because the loop indexes got by the number of cases.
    ASSERT_EQ(got.seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(Same(got.seen[i], cases[i].payload)) << ToJsonText(got.seen[i]);
        EXPECT_EQ(got.senders[i], a->LocalActorNumber());
    }
    // The listener is a local of this test while b refers to a peer held elsewhere, so it is taken
    // off before it goes out of scope.
    b->RemoveListener(&got);
}

TEST_F(RealtimeTest, PropertiesKeepTheirTypesForWatchersAndJoiners) {
    // An int32 array, an int64 and a float: types that a conversion through plain numbers could
    // blur.
    const Table room{{"gi", Value::FromInt32s({1, 2})}, {"pot", int64_t{7}}, {"rate", 1.5f}};
    const Table player{{"seat", int32_t{2}}, {"chips", int64_t{5000}}};
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    ClearLogs();
    ASSERT_TRUE(a->SetRoomProperties(room));
    ASSERT_TRUE(a->SetLocalPlayerProperties(player));
    b->Dispatch();
    EXPECT_TRUE(SameTable(b->CurrentRoom()->CustomProperties(), room));
    // Member 1 is a, the first to enter the room, and the writer checks below expect the same
    // number.
    EXPECT_TRUE(SameTable(b->CurrentRoom()->GetMember(1)->CustomProperties(), player));
    EXPECT_EQ(b->CurrentRoom()->PropertyWriter("pot"), 1);

    // A joiner reads them from the room's snapshot, writers included.
    Peer& c = InRoom("r");
    // c entered after both writes, so it can't have learned these values from the change notices
    // that b got.
    EXPECT_TRUE(SameTable(c->CurrentRoom()->CustomProperties(), room));
    EXPECT_TRUE(SameTable(c->CurrentRoom()->GetMember(1)->CustomProperties(), player));
    EXPECT_EQ(c->CurrentRoom()->PropertyWriter("rate"), 1);
    EXPECT_FALSE(c->CurrentRoom()->CustomProperties().GetInt32("pot"));  // a long stays a long
}

TEST_F(RealtimeTest, BytesThatDoNotDecodeAreRefusedToTheirSender) {
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    ClearLogs();
    // Builds a valid event by hand, bypassing the client, so that the cases below can damage it.
    std::string event;
    BinaryWriter w(event);
    w.WriteByte(9);  // raise an event
    w.WriteByte(1);
    ASSERT_TRUE(w.WriteValue(Table{{"k", "v"}}));
    // The intact bytes must be accepted first. That shows the later refusals come from the damage
    // and not from a badly built event.
    ASSERT_EQ(service->Send(a->Id(), event), SendStatus::Sent);
    a->Dispatch();
    b->Dispatch();
    // Drops what the valid event left in the logs, so that b's must be empty at the end.
    ClearLogs();

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The event is cut by one byte and also lengthened by one, so the decoder must neither run
    // short nor leave bytes unread.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"unknown request", "\x63"},
        {"truncated event", event.substr(0, event.size() - 1)},
        {"event with trailing bytes", event + "x"},
        {"table count beyond the bytes", std::string("\x07\x09\x40", 3)},  // room properties
        {"join with a bad mode", std::string("\x05\x09", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal shows twice: in the status that Send returns and as exactly one entry in the
        // sender's own log.
        EXPECT_EQ(service->Send(a->Id(), c.bytes), SendStatus::Malformed);
        EXPECT_THAT(a.DispatchAndTake(), ElementsAre("refused:4:Malformed request"));
    }
    EXPECT_THAT(b.DispatchAndTake(), IsEmpty());
    // Six malformed requests in a row do not cost the sender its place in the room.
    EXPECT_TRUE(a->InRoom());
}

}  // namespace
}  // namespace rt_test
