#pragma once
// Internal: who may read and write which database node and storage object. The public description of
// the rules is in Database.h and Storage.h.

#include <string>

#include "platform/cloud/CloudPath.h"

namespace platform::cloud::detail {

enum class Access {
    Deny,
    Allow,
    AllowIfAbsent,  // a write that may only create: allowed when nothing is stored at the node yet
};

// `uid` is the signed-in user of the request, empty when nobody is signed in.
Access DbReadAccess(const std::string& uid, const Segments& path);
Access DbWriteAccess(const std::string& uid, const Segments& path, bool removal);

bool StorageWriteAllowed(const std::string& uid, const Segments& path);
bool StorageReadAllowed(const std::string& uid, const Segments& path);

}  // namespace platform::cloud::detail
