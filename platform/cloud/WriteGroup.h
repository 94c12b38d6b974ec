#pragma once
// Internal: database writes and their group commit. The writes a client issues one after another, with
// no other request between them, run on its worker as one group: in one store transaction, in the
// order issued, each in a savepoint of its own, so a write refused by the rules, by a fault or by a bad
// value fails alone and the others still commit. Their callbacks are called, in order, only once the
// group has committed (a failed commit fails every write of it). Before a request waits at a Delay or
// Hold fault, the writes before it commit and hear their answers, as they would without grouping.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/CloudTypes.h"
#include "platform/cloud/IssuerScope.h"

namespace platform::cloud::detail {

class ClientCore;

// Paths relative to the request's base and their new values.
using WriteEntries = std::vector<std::pair<std::string, nlohmann::ordered_json>>;

enum class WriteMode {
    Replace,   // each named node is replaced by its value
    IfAbsent,  // one node, written only when nothing is stored there (else AlreadyExists)
};

struct WriteRequest {
    RequestKind kind = RequestKind::Write;
    std::string base;
    // Fills the entries on the worker (JSON text is parsed there); a failure is the request's outcome.
    std::function<Outcome(WriteEntries&)> prepare;
    bool isUpdate = false;  // the entries' paths are relative to base; otherwise one entry "" at base
    WriteMode mode = WriteMode::Replace;
    std::string uid;  // signed in when issued
    Issuer issuer;
    std::function<void(const Outcome&)> done;
};

// Worker: runs the group as told above.
void RunWriteGroup(ClientCore& core, std::vector<WriteRequest>& group);

}  // namespace platform::cloud::detail
