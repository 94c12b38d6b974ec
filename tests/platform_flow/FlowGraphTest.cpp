/*
 * Drives a graph of named states loaded from JSON, then feeds malformed graphs to the parser and
 * checks the text of each error. The driven tests share a fixture whose steps append "step@state"
 * to a log, so one comparison shows which steps ran, in what order, and which state was active at
 * that moment. Time comes from a plain variable that the tests move forward by hand, so a delay
 * passes without waiting. The fixture only loads the graph; a test has to call Start, or SetState
 * with a known state, before events have an effect.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/flow/FlowDefinition.h"
#include "platform/flow/FlowGraph.h"

namespace {

using namespace platform::flow;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::filesystem::path kTestRoot = std::filesystem::path(VORN_SOURCE_DIR) / "tests" / "platform_flow";

// The door graph with an owner whose steps write their names to a log; a step may be given an
// extra action.
class DoorTest : public ::testing::Test {
protected:
    // The clock the graph reads. It starts at 100 rather than zero, so a time in state has to be a
    // difference: after 4.9 seconds the graph must report 4.9, not 104.9.
    double now = 100;
    std::vector<std::string> log;
    // Looked up each time a step runs, so a test can add or clear actions after SetUp has already
    // loaded the graph.
    std::unordered_map<std::string, std::function<void()>> extra;
    // Declared last and therefore destroyed first, while the log, the actions and the clock that
    // its callbacks reach through this still exist.
    std::unique_ptr<FlowGraph> fsm;

    void SetUp() override {
        FlowSteps steps;
        for (const char* name : {"OnClosed", "CountOpen", "OnOpening", "OnOpen"}) {
            // The name is captured as a pointer, which stays valid because it points at a string
            // literal.
            steps[name] = [this, name] {
                // Logging comes before the extra action, so the entry is there even when that
                // action throws or stops the graph.
                log.push_back(std::string(name) + "@" + fsm->ActiveStateName());
                // The dereference relies on the graph declaring "opens" as an int; a read of a
                // missing variable or of another type gives nullopt.
                if (std::string(name) == "CountOpen") fsm->SetInt("opens", *fsm->GetInt("opens") + 1);
                if (auto it = extra.find(name); it != extra.end()) it->second();
            };
        }
        fsm =
            FlowGraph::Load(kTestRoot / "flows" / "door.flow.json", std::move(steps), [this] { return now; });
    }
};

// One OPEN carries the door through two states: it enters Opening, runs both of its steps in
// order, and the undelayed next then moves on to Open before SendEvent returns.
TEST_F(DoorTest, EntryStepsRunInOrderAndUndelayedNextFollowsThem) {
    EXPECT_FALSE(fsm->IsRunning());
    EXPECT_EQ(fsm->ActiveStateName(), "");
    fsm->Start();
    EXPECT_EQ(fsm->ActiveStateName(), "Closed");
    fsm->SendEvent("OPEN");
    EXPECT_EQ(fsm->ActiveStateName(), "Open");
    EXPECT_THAT(log, ElementsAre("OnClosed@Closed", "CountOpen@Opening", "OnOpening@Opening", "OnOpen@Open"));
    EXPECT_EQ(fsm->GetInt("opens"), 1);
}

TEST_F(DoorTest, EventsTheStateDoesNotHandleAreIgnored) {
    fsm->SendEvent("OPEN");  // not started
    EXPECT_THAT(log, IsEmpty());
    fsm->Start();
    // Drops the OnClosed entry made by Start, so the final list holds just the one caused by
    // RESET.
    log.clear();
    fsm->SendEvent("CLOSE");    // declared, not handled in Closed
    fsm->SendEvent("UNKNOWN");  // not declared at all
    fsm->SendEvent("");
    EXPECT_EQ(fsm->ActiveStateName(), "Closed");
    EXPECT_THAT(log, IsEmpty());
    // Entering Locked adds nothing to the log, which is why the last check expects a single entry.
    fsm->SendEvent("LOCK");
    fsm->SendEvent("OPEN");  // Locked has no OPEN
    EXPECT_EQ(fsm->ActiveStateName(), "Locked");
    fsm->SendEvent("RESET");  // global
    EXPECT_EQ(fsm->ActiveStateName(), "Closed");
    EXPECT_THAT(log, ElementsAre("OnClosed@Closed"));
}

TEST_F(DoorTest, DelayedNextWaitsForTheOwnersClock) {
    fsm->Start();
    fsm->SendEvent("OPEN");
    // At 104.9 the delay has not run out; the further 0.1 brings the time in Open to 5 seconds and
    // the next Update closes the door.
    now += 4.9;
    fsm->Update();
    EXPECT_EQ(fsm->ActiveStateName(), "Open");
    // Compared with a tolerance because 104.9 minus 100 is not exactly 4.9 in binary floating
    // point.
    EXPECT_NEAR(fsm->TimeInState(), 4.9, 1e-9);
    now += 0.1;
    fsm->Update();
    EXPECT_EQ(fsm->ActiveStateName(), "Closed");
    // Exactly zero is expected, since the clock has not moved since Closed was entered.
    EXPECT_EQ(fsm->TimeInState(), 0);
}

// Sending from inside a step must not switch state in the middle of that step. The event waits
// until the step has returned and is handled before Start itself returns, so the log already
// reaches Open.
TEST_F(DoorTest, AnEventSentByAStepIsHandledAfterTheStep) {
    bool once = true;
    extra["OnClosed"] = [&] {
        if (!once) return;
        once = false;
        fsm->SendEvent("OPEN");
        log.push_back("after-send@" + fsm->ActiveStateName());  // still in Closed
    };
    fsm->Start();
    EXPECT_THAT(log, ElementsAre("OnClosed@Closed", "after-send@Closed", "CountOpen@Opening",
                                 "OnOpening@Opening", "OnOpen@Open"));
}

// RESET is queued while Opening is still running its steps, and Opening also has an undelayed next
// to Open. The queued event wins, so the log shows a second OnClosed and no OnOpen.
TEST_F(DoorTest, WhatAStepQueuesComesBeforeTheUndelayedNext) {
    extra["OnOpening"] = [&] { fsm->SendEvent("RESET"); };
    fsm->Start();
    fsm->SendEvent("OPEN");
    EXPECT_EQ(fsm->ActiveStateName(), "Closed");
    EXPECT_THAT(log,
                ElementsAre("OnClosed@Closed", "CountOpen@Opening", "OnOpening@Opening", "OnClosed@Closed"));
}

TEST_F(DoorTest, SetStateRunsTheStepsOfThatState) {
    // An unknown state is refused without starting the graph.
    EXPECT_FALSE(fsm->SetState("Ajar"));
    EXPECT_FALSE(fsm->IsRunning());
    ASSERT_TRUE(fsm->SetState("Open"));  // also starts a stopped graph
    EXPECT_TRUE(fsm->IsRunning());
    ASSERT_TRUE(fsm->SetState("Open"));  // entering again runs the steps again
    EXPECT_THAT(log, ElementsAre("OnOpen@Open", "OnOpen@Open"));
    ASSERT_TRUE(fsm->SetState("Locked"));
    EXPECT_EQ(fsm->ActiveStateName(), "Locked");
}

// Stop is called from the first of Opening's two steps. The second step is skipped and the queued
// RESET is lost; had it survived, the log would show another OnClosed.
TEST_F(DoorTest, StopLeavesTheGraphAndDropsWhatWasQueued) {
    extra["CountOpen"] = [&] {
        fsm->SendEvent("RESET");
        fsm->Stop();
    };
    fsm->Start();
    fsm->SendEvent("OPEN");
    EXPECT_FALSE(fsm->IsRunning());
    EXPECT_EQ(fsm->ActiveStateName(), "");
    EXPECT_THAT(log, ElementsAre("OnClosed@Closed", "CountOpen@Opening"));  // OnOpening never ran
    extra.clear();
    // On a stopped graph both an event and an update do nothing, so the log stays at two entries.
    fsm->SendEvent("OPEN");
    fsm->Update();
    EXPECT_EQ(log.size(), 2u);
    fsm->Start();
    EXPECT_EQ(fsm->ActiveStateName(), "Closed");
}

// Variables can be read and written before Start. The first block checks the values the graph
// declares, which ResetVariables brings back at the end.
TEST_F(DoorTest, VariablesRoundTripByExactType) {
    EXPECT_EQ(fsm->GetInt("opens"), 0);
    // Direct comparison works here because 1.5 and 0.25 have exact float representations.
    EXPECT_EQ(fsm->GetFloat("speed"), 1.5f);
    EXPECT_EQ(fsm->GetBool("locked"), false);
    EXPECT_EQ(fsm->GetString("label"), "front");
    EXPECT_EQ(fsm->VariableType("speed"), FlowVarType::Float);

    EXPECT_TRUE(fsm->SetInt("opens", -7));
    EXPECT_TRUE(fsm->SetFloat("speed", 0.25f));
    EXPECT_TRUE(fsm->SetBool("locked", true));
    EXPECT_TRUE(fsm->SetString("label", "back"));
    EXPECT_EQ(fsm->GetInt("opens"), -7);
    EXPECT_EQ(fsm->GetFloat("speed"), 0.25f);
    EXPECT_EQ(fsm->GetBool("locked"), true);
    EXPECT_EQ(fsm->GetString("label"), "back");

    EXPECT_FALSE(fsm->SetFloat("opens", 1.0f));  // another type
    // No conversion takes place: reading an int variable as a float gives nullopt, just as writing
    // it as one is refused.
    EXPECT_EQ(fsm->GetFloat("opens"), std::nullopt);
    EXPECT_FALSE(fsm->SetInt("missing", 1));  // never created by a write
    EXPECT_FALSE(fsm->HasVariable("missing"));
    EXPECT_EQ(fsm->GetInt("opens"), -7);

    fsm->ResetVariables();
    EXPECT_EQ(fsm->GetString("label"), "front");
}

// The exception leaves through SendEvent after the state has already changed to Open. The
// following CLOSE must still be handled at once; a graph that believed it was still inside a step
// would merely queue it.
TEST_F(DoorTest, AStepThatThrowsLeavesTheGraphUsable) {
    extra["OnOpen"] = [] { throw std::runtime_error("step failed"); };
    fsm->Start();
    EXPECT_THROW(fsm->SendEvent("OPEN"), std::runtime_error);
    EXPECT_EQ(fsm->ActiveStateName(), "Open");
    fsm->SendEvent("CLOSE");
    EXPECT_EQ(fsm->ActiveStateName(), "Closed");
}

TEST(FlowLoader, AStepTheOwnerDoesNotOfferIsRefusedByName) {
    // OnOpening is the one step of the door graph left out, so loading must fail before anything
    // runs.
    FlowSteps steps{{"OnClosed", [] {}}, {"CountOpen", [] {}}, {"OnOpen", [] {}}};
    try {
        FlowGraph::Load(kTestRoot / "flows" / "door.flow.json", steps, [] { return 0.0; });
        FAIL() << "loaded";
    } catch (const FlowError& e) {
        // Compares a part of the message, so the folder in front of the file name does not matter.
        EXPECT_THAT(e.what(),
                    HasSubstr("door.flow.json: state \"Opening\": step \"OnOpening\" is not offered"));
    }
}

// A plain name is turned into a file path: "door" finds flows/door.flow.json under the given root.
TEST(FlowLoader, GraphsAreFoundByPlainNameUnderAssets) {
    auto def = FlowDefinition::FromAssets(kTestRoot, "door");
    EXPECT_EQ(def->Name(), "door");
    EXPECT_EQ(def->StartState(), "Closed");
    EXPECT_EQ(def->States().size(), 4u);
    // This path would lead to the same existing file, so the refusal is about the form of the name
    // and not about a missing file.
    EXPECT_THROW(FlowDefinition::FromAssets(kTestRoot, "../flows/door"), FlowError);
    EXPECT_THROW(FlowDefinition::FromAssets(kTestRoot, ""), FlowError);
    try {
        FlowDefinition::FromAssets(kTestRoot, "absent");
        FAIL();
    } catch (const FlowError& e) {
        EXPECT_THAT(e.what(), HasSubstr("absent.flow.json: cannot be read"));
    }
}

struct BadGraph {
    const char* json;
    const char* message;  // part of the error after "bad.flow.json: "
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadGraph. Without it a failing case would be shown as raw bytes.
void PrintTo(const BadGraph& b, std::ostream* os) {
    *os << b.message;
}

class FlowLoaderErrors : public ::testing::TestWithParam<BadGraph> {};

// The second argument to Parse stands at the front of the message, so a text from memory is
// reported like a file.
TEST_P(FlowLoaderErrors, NameTheFileAndTheItem) {
    try {
        FlowDefinition::Parse(GetParam().json, "bad.flow.json");
        FAIL() << "parsed";
    } catch (const FlowError& e) {
        EXPECT_THAT(e.what(), HasSubstr(std::string("bad.flow.json: ") + GetParam().message));
    }
}

// Each graph has one mistake. A state without a name is reported by position, counted from 1. The
// numeric cases lie just beyond their type: 3000000000 exceeds the int maximum of 2147483647, and
// 1e39 exceeds the float maximum of about 3.4e38. The loop case expects the whole path, since A
// and B would otherwise pass control to each other without end.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowLoaderErrors,
    ::testing::Values(
        BadGraph{R"({"start": )", "not valid JSON"}, BadGraph{R"([1])", "graph: must be an object"},
        BadGraph{R"({"states": [{"name": "A"}]})", "graph: missing \"start\""},
        BadGraph{R"({"start": "A", "states": []})", "graph: has no states"},
        BadGraph{R"({"start": "B", "states": [{"name": "A"}]})", "graph: start state \"B\" does not exist"},
        BadGraph{R"({"start": "A", "stats": [], "states": [{"name": "A"}]})", "graph: unknown key \"stats\""},
        BadGraph{R"({"start": "A", "states": [{"name": "A", "stpe": "X"}]})",
                 "state \"A\": unknown key \"stpe\""},
        BadGraph{R"({"start": "A", "states": [{"name": "A"}, {"name": "A"}]})",
                 "state \"A\": is declared twice"},
        BadGraph{R"({"start": "A", "states": [{"step": "X"}]})", "state 1: missing \"name\""},
        BadGraph{R"({"start": "A", "states": [{"name": "A", "step": 3}]})",
                 "state \"A\": \"step\" must be a name or a list of names"},
        BadGraph{
            R"({"start": "A", "events": ["GO"], "states": [{"name": "A", "transitions": [{"event": "GO", "to": "B"}]}]})",
            "state \"A\": event \"GO\" leads to unknown state \"B\""},
        BadGraph{R"({"start": "A", "states": [{"name": "A", "transitions": [{"event": "GO", "to": "A"}]}]})",
                 "state \"A\": event \"GO\" is not declared in \"events\""},
        BadGraph{
            R"({"start": "A", "events": ["GO"], "states": [{"name": "A", "transitions": [{"event": "GO", "to": "A"}, {"event": "GO", "to": "A"}]}]})",
            "state \"A\": event \"GO\" has two transitions"},
        BadGraph{R"({"start": "A", "events": ["GO", "GO"], "states": [{"name": "A"}]})",
                 "events: event \"GO\" is declared twice"},
        BadGraph{R"({"start": "A", "global": [{"event": "X", "to": "A"}], "states": [{"name": "A"}]})",
                 "global: event \"X\" is not declared"},
        BadGraph{R"({"start": "A", "states": [{"name": "A", "next": {"to": "Z"}}]})",
                 "state \"A\": next leads to unknown state \"Z\""},
        BadGraph{R"({"start": "A", "states": [{"name": "A", "next": {"to": "A", "delay": -1}}]})",
                 "state \"A\": next: \"delay\" must be a number of seconds"},
        BadGraph{
            R"({"start": "A", "states": [{"name": "A", "next": {"to": "B"}}, {"name": "B", "next": {"to": "A"}}]})",
            "state \"A\": automatic transitions without delay loop: \"A\" -> \"B\" -> \"A\""},
        BadGraph{
            R"({"start": "A", "variables": [{"name": "v", "type": "double"}], "states": [{"name": "A"}]})",
            "variable \"v\": unknown type \"double\""},
        BadGraph{
            R"({"start": "A", "variables": [{"name": "v", "type": "int", "value": 1.5}], "states": [{"name": "A"}]})",
            "variable \"v\": value must be an integer"},
        BadGraph{
            R"({"start": "A", "variables": [{"name": "v", "type": "int", "value": 3000000000}], "states": [{"name": "A"}]})",
            "variable \"v\": value is outside the 32-bit range"},
        BadGraph{
            R"({"start": "A", "variables": [{"name": "v", "type": "float", "value": 1e39}], "states": [{"name": "A"}]})",
            "variable \"v\": value is outside the float range"},
        BadGraph{
            R"({"start": "A", "variables": [{"name": "v", "type": "bool", "value": 1}], "states": [{"name": "A"}]})",
            "variable \"v\": value must be true or false"},
        BadGraph{
            R"({"start": "A", "variables": [{"name": "v", "type": "int"}, {"name": "v", "type": "int"}], "states": [{"name": "A"}]})",
            "variable \"v\": is declared twice"}));

// The counterpart of the refused loop: a delay on one edge is enough, because the graph then comes
// to rest in B.
TEST(FlowLoader, ALoopWithADelayIsAllowed) {
    auto def = FlowDefinition::Parse(
        R"({"start": "A", "states": [{"name": "A", "next": {"to": "B"}}, {"name": "B", "next": {"to": "A", "delay": 1}}]})",
        "ok.flow.json");
    double now = 0;
    // No steps are offered, which is fine because no state names one.
    FlowGraph fsm(def, {}, [&] { return now; });
    fsm.Start();
    EXPECT_EQ(fsm.ActiveStateName(), "B");
    now = 1;
    fsm.Update();
    EXPECT_EQ(fsm.ActiveStateName(), "B");  // through A and straight on
    EXPECT_EQ(def->Name(), "ok");
}

}  // namespace
