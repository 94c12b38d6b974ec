#pragma once
// Internal: who may read and write which database node and storage object, as the rules file says.
// The file's format is described in Database.h; BackendOptions::accessRules names the file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud/CloudPath.h"

namespace platform::cloud::detail {

enum class Access {
    Deny,
    Allow,
    AllowIfAbsent,  // a write that may only create: allowed when nothing is stored at the node yet
};

class AccessRules {
public:
    // Rules that refuse everything, with this load error.
    explicit AccessRules(std::string loadError = "no rules loaded");

    // Reads the rules file. A file that cannot be read or is malformed gives rules that refuse every
    // request, with a load error that names the file and the item.
    static AccessRules Load(const std::filesystem::path& file);
    // The same from JSON text; `source` names it in the load error.
    static AccessRules Parse(std::string_view text, const std::string& source);

    bool Loaded() const { return m_error.empty(); }
    // Empty when the rules loaded.
    const std::string& LoadError() const { return m_error; }
    // What a request refused for rules that did not load reports after "Permission denied".
    std::string NotLoadedDetail() const { return "access rules not loaded: " + m_error; }

    // `uid` is the signed-in user of the request, empty when nobody is signed in.
    Access DbReadAccess(const std::string& uid, const Segments& path) const;
    Access DbWriteAccess(const std::string& uid, const Segments& path, bool removal) const;
    bool StorageWriteAllowed(const std::string& uid, const Segments& path) const;
    bool StorageReadAllowed(const std::string& uid, const Segments& path) const;

    // A path segment pattern: literal texts and variables ("$uid", "$uid.$ext"), or "**" for any
    // number of segments (last only).
    struct Piece {
        bool variable = false;
        std::string text;  // the literal, or the variable's name
    };
    struct SegmentPattern {
        bool rest = false;  // "**"
        std::vector<Piece> pieces;
    };
    // One clause of a condition; a condition holds when all its clauses do.
    struct Clause {
        enum class Kind { True, SignedIn, UidIs } kind = Kind::True;
        std::string variable;  // UidIs: the path variable the uid must equal
    };
    struct Condition {
        bool given = false;
        std::vector<Clause> clauses;
    };
    struct Rule {
        std::vector<SegmentPattern> path;
        Condition read;
        Condition write;
        bool createOnly = false;
    };

private:
    std::vector<Rule> m_database;
    std::vector<Rule> m_storage;
    std::string m_error;
};

}  // namespace platform::cloud::detail
