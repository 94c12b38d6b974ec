// Flow graphs: any text gives a checked graph or FlowError, never a fault or another exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/flow/FlowDefinition.h"

using platform::flow::FlowDefinition;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto def = FlowDefinition::Parse(text, "fuzz.flow.json");
        // A checked graph names only states it has.
        if (!def->FindState(def->StartState())) std::abort();
        for (const auto& state : def->States()) {
            for (const auto& t : state.Transitions)
                if (!def->FindState(t.Target) || !def->Target(state, t.Event)) std::abort();
            if (state.Next && !def->FindState(*state.Next)) std::abort();
        }
    } catch (const platform::flow::FlowError&) {
    }
    return 0;
}
