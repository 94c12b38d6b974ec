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
// Access rules ({uid} = the signed-in user; nobody signed in: every request is refused):
//   /users/{uid}, /chip/{uid}, /vip/{uid}, /mission/{uid}, /buy/{uid}, /gamelog/{uid} and everything
//     below them: read and write.
//   /gamelog/{other}/{round} and below (one game record of another player): read, so that the clients
//     at a table can see whether a round is stored or credited already.
//   /gamelog/{other}/{round} itself: created whole when nothing is stored there yet (the client that
//     logged another player's round uploads it); never changed, marked or removed by another user.
//   anything else: refused with PermissionDenied ("Permission denied").
// A multi-path update is refused whole when any of its paths is refused; it changes nothing then.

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

class Database {
public:
    using Done = std::function<void(const Outcome&)>;
    using ReadDone = std::function<void(const Outcome&, const Snapshot&)>;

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

    // Accepted for the app's start-up call; nothing is ever cached locally.
    void SetPersistenceEnabled(bool /*enabled*/) {}

private:
    detail::ClientCore& m_core;
};

}  // namespace platform::cloud
