#pragma once
// The realtime JSON database of one client connection: one-shot reads, whole-node writes, multi-path
// updates and removal, by path ("/users/u1", "users/u1/n"; "" or "/" is the root).
//
// Every operation is a request that runs on the client's worker thread in the order issued (so writes
// that are not awaited still apply in that order); its callback is called there, with the issuing
// Player current. Callbacks may be empty. Requests act as the user signed in when they were issued.
//
// Values: written as platform::Value or as JSON text, read back as platform::Value (integers as int64)
// or JSON text. Writing null, an empty object or an empty array removes the node. Objects whose keys are
// exactly "0".."n-1" read back as arrays. kServerTimestampJson / ServerTimestamp() anywhere in a written
// value is replaced by the backend's time of the write (ms since the Unix epoch). Object keys follow the
// path rules. There is no local cache: each read asks the store. No queries or listeners are offered.
//
// Paths: each segment is 1 to 768 bytes of UTF-8 without '.', '#', '$', '[', ']' or control characters;
// no empty segment (so "a//b", "a/" and "a/../b" are refused with InvalidPath); at most 32 segments.
//
// Access rules: the "database" rules of the access rules file (see Backend.h) decide each request.
// The file is a JSON object {"database": [rule...], "storage": [rule...]} (and an optional "comment"
// text); each rule is an object:
//   "path": a pattern of the node it covers: "/" and segments, each a literal key, a variable
//     ("$uid": any one segment, named so for the conditions) or a mix of literals and variables
//     ("$uid.$ext"; a variable stands for one or more characters, and the rule grants when some way
//     of matching the path makes its condition hold);
//     a last segment "**" covers the node and everything below it ("/users/$uid/**").
//   "read", "write": the condition under which the rule grants reads or writes (removals too), as
//     clauses joined by "&&": "true", "auth != null" (somebody is signed in), "auth.uid == $v" (the
//     signed-in user is the path's variable v). A rule without the member grants nothing of it.
//   "create_only": true (database only): the rule's writes may only create a node where nothing is
//     stored yet; it grants no removal and no change of a stored node.
//   "comment": a text for the reader.
// A request is granted when any rule covering its path grants it; otherwise it is refused with
// PermissionDenied ("Permission denied: /the/path"). A write that only create-only rules grant is
// refused when something is stored at the node already. Unknown members, a malformed pattern or
// condition, or a variable a condition names that its path lacks make the whole file a load error.
// A multi-path update is refused whole when any of its paths is refused; it changes nothing then.
//
// Writes issued one after another (not awaited) are committed together, but each keeps its own outcome:
// one refused or failed fails alone, and a callback reporting success is called only once its write is
// stored.
//
// Transactions (RunTransaction, CompareAndSet) change one node from the value stored there, so that two
// devices of one account changing it at once lose neither change: the update function gets the stored
// value and answers the new one (or aborts); the backend writes it only when the node still holds the
// value the function was given, and otherwise calls the function again with the value stored now. The
// function runs on the client's worker, with the issuing Player current, possibly several times; it
// must only compute (no scene, no waiting), and it runs also for a transaction still queued when the
// Client is destroyed (its write is not lost; only its completion is dropped). A transaction needs the
// rules' read and write grants of the node, as a read and a write would; a create-only grant lets it
// commit only while nothing is stored.

#include <functional>
#include <string>
#include <string_view>

#include "platform/cloud/CloudTypes.h"
#include "platform/cloud/Snapshot.h"
#include "platform/core/Value.h"

namespace platform::cloud {

namespace detail {
class ClientCore;
}

// What a transaction's update function answers.
class TransactionResult {
public:
    // Write this value at the node (null removes it; server timestamps are filled in).
    static TransactionResult Success(platform::Value value);
    // Leave the node as it is and end the transaction without writing.
    static TransactionResult Abort();

    bool IsAborted() const { return m_aborted; }
    const platform::Value& Value() const { return m_value; }

private:
    bool m_aborted = true;
    platform::Value m_value;
};

class Database {
public:
    using Done = std::function<void(const Outcome&)>;
    using ReadDone = std::function<void(const Outcome&, const Snapshot&)>;
    // The stored value (a snapshot without value when nothing is stored) -> the new value or abort.
    using TransactionHandler = std::function<TransactionResult(const Snapshot& current)>;
    // Committed: Ok, true, the value now stored. Aborted: Ok, false, the value the function last saw
    // (for CompareAndSet: the value stored instead of the one expected). Failed: the failure, false, no
    // value; MaxRetries when the node changed under every one of kMaxTransactionAttempts attempts,
    // UpdateFunctionFailed when the function threw.
    using TransactionDone = std::function<void(const Outcome&, bool committed, const Snapshot& value)>;
    static constexpr int kMaxTransactionAttempts = 25;

    explicit Database(detail::ClientCore& core) : m_core(core) {}

    // Succeeds with a snapshot without value when nothing is stored at the path.
    void GetValue(std::string path, ReadDone done);
    // Replaces the node with the value.
    void SetValue(std::string path, const platform::Value& value, Done done = {});
    void SetRawJson(std::string path, std::string json, Done done = {});
    // Each entry's key is a path relative to `path` ("chip/u1/current"); each node named so is replaced
    // by its value (null removes it), all in one transaction: all or nothing. Paths that overlap (one
    // inside another) are refused with InvalidArgument.
    void UpdateChildren(std::string path, const platform::Table& updates, Done done = {});
    void UpdateChildrenRawJson(std::string path, std::string jsonObject, Done done = {});
    void RemoveValue(std::string path, Done done = {});

    // Writes the node only when nothing is stored there; otherwise fails with AlreadyExists and the
    // stored value stays. A value without a leaf (null, {}) is refused with InvalidArgument.
    void SetValueIfAbsent(std::string path, const platform::Value& value, Done done = {});
    void SetRawJsonIfAbsent(std::string path, std::string json, Done done = {});

    // A transaction on the node at path, as told above.
    void RunTransaction(std::string path, TransactionHandler update, TransactionDone done = {});
    // Writes value only when the node stores what `expected` stores (null: nothing); aborts otherwise.
    void CompareAndSet(std::string path, const platform::Value& expected, const platform::Value& value,
                       TransactionDone done = {});

    // Accepted for the app's start-up call; nothing is ever cached locally.
    void SetPersistenceEnabled(bool /*enabled*/) {}

private:
    detail::ClientCore& m_core;
};

}  // namespace platform::cloud
