/*
 * Turns a JSON text into access rules for a database and a storage, then answers whether a uid may
 * read or write a path. Load reads the file and Parse builds the rule lists; a mistake in them
 * yields an object that carries an error message instead. Each query goes through ForGranting,
 * which matches the path against a rule's pattern and tests the condition with the variables bound
 * on the way. Rules can only grant, so a path that no rule covers is denied, as is everything
 * after a failed load.
 */
#include "platform/cloud/AccessRules.h"

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace platform::cloud::detail {

namespace {

using Json = nlohmann::ordered_json;
using Bindings = std::vector<std::pair<std::string, std::string>>;
using Piece = AccessRules::Piece;
using SegmentPattern = AccessRules::SegmentPattern;
using Clause = AccessRules::Clause;
using Condition = AccessRules::Condition;
using Rule = AccessRules::Rule;

// A load error; the message names the item, the loader adds the file.
struct RulesError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// A digit may follow but not lead, so "$1a" is refused while "$a1" is a variable.
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Cuts a segment into literal and variable pieces: "log_$uid-x" gives the literal "log_", the
// variable uid and the literal "-x". The names list is shared by the whole path, so a repeated
// variable is caught across segments too.
SegmentPattern ParseSegment(std::string_view seg, const std::string& item, std::vector<std::string>& names) {
    SegmentPattern out;
    if (seg == "**") {
        out.rest = true;
        return out;
    }
    size_t i = 0;
    while (i < seg.size()) {
        // The literal scan below stops at a star, so one in the middle of a text, as in "a*", ends
        // up here as well.
        if (seg[i] == '*') throw RulesError(item + ": \"*\" stands only as the whole last segment \"**\"");
        if (seg[i] == '$') {
            size_t b = ++i;
            if (i >= seg.size() || !IsNameStart(seg[i]))
                throw RulesError(item + ": \"$\" must start a variable name");
            while (i < seg.size() && IsNameChar(seg[i])) ++i;
            // Side by side, two variables would leave no mark for where one value ends and the
            // next begins.
            if (!out.pieces.empty() && out.pieces.back().variable)
                throw RulesError(item + ": two variables need a literal text between them");
            std::string name(seg.substr(b, i - b));
            for (const auto& n : names)
                if (n == name) throw RulesError(item + ": variable $" + name + " stands twice");
            names.push_back(name);
            out.pieces.push_back({true, std::move(name)});
        } else {
            size_t b = i;
            while (i < seg.size() && seg[i] != '$' && seg[i] != '*') ++i;
            out.pieces.push_back({false, std::string(seg.substr(b, i - b))});
        }
    }
    return out;
}

std::vector<SegmentPattern> ParsePath(const std::string& path, const std::string& item,
                                      std::vector<std::string>& names) {
    if (path.empty() || path[0] != '/') throw RulesError(item + ": a path starts with \"/\"");
    std::vector<SegmentPattern> out;
    // The root gives an empty pattern, which matches only a path without segments.
    if (path == "/") return out;
    size_t b = 1;
    while (true) {
        size_t e = path.find('/', b);
        std::string_view seg =
            std::string_view(path).substr(b, e == std::string::npos ? std::string::npos : e - b);
        // This refuses both a double slash, as in "/a//b", and a trailing one, as in "/a/".
        if (seg.empty()) throw RulesError(item + ": empty path segment");
        if (!out.empty() && out.back().rest) throw RulesError(item + ": \"**\" must be the last segment");
        out.push_back(ParseSegment(seg, item, names));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return out;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// "true", "auth != null", "auth.uid == $name", joined by "&&".
Condition ParseCondition(const std::string& text, const std::string& item,
                         const std::vector<std::string>& names) {
    Condition c;
    // Marks the condition as written in the rule. One that stays unmarked grants nothing, which is
    // how a missing read or write key works.
    c.given = true;
    size_t b = 0;
    while (true) {
        size_t e = text.find("&&", b);
        std::string clause =
            Trim(std::string_view(text).substr(b, e == std::string::npos ? std::string::npos : e - b));
        // Blanks are dropped for the comparison, so "auth.uid==$uid" and "auth.uid == $uid" mean
        // the same; the error message still quotes the clause as written.
        std::string compact;
        for (char ch : clause)
            if (ch != ' ' && ch != '\t') compact += ch;
        const std::string uidIs = "auth.uid==$";
        if (compact == "true") {
            c.clauses.push_back({Clause::Kind::True, {}});
        } else if (compact == "auth!=null") {
            c.clauses.push_back({Clause::Kind::SignedIn, {}});
        } else if (compact.rfind(uidIs, 0) == 0) {
            std::string name = compact.substr(uidIs.size());
            // The variable must be one the path binds, because Holds could otherwise find no value
            // for it and the clause would always fail.
            bool known = false;
            for (const auto& n : names) known = known || n == name;
            if (!known) throw RulesError(item + ": $" + name + " is no variable of the rule's path");
            c.clauses.push_back({Clause::Kind::UidIs, name});
        } else {
            // An empty clause lands here too, so an empty condition or a trailing "&&" is a load
            // error and not a grant.
            throw RulesError(item + ": unknown condition " + Quoted(clause) +
                             " (known: true, auth != null, auth.uid == $variable, joined by &&)");
        }
        if (e == std::string::npos) break;
        b = e + 2;
    }
    return c;
}

std::vector<Rule> ParseRules(const Json& list, const std::string& section, bool createOnlyOffered) {
    if (!list.is_array()) throw RulesError(section + ": must be an array of rules");
    std::vector<Rule> rules;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string item = section + "[" + std::to_string(i) + "]";
        const Json& r = list[i];
        if (!r.is_object()) throw RulesError(item + ": a rule must be an object");
        // Unknown keys are errors, so a misspelt "write" is reported instead of being silently
        // ignored. "create_only" is known only where the section offers it.
        for (auto it = r.begin(); it != r.end(); ++it) {
            const std::string& k = it.key();
            bool known = k == "path" || k == "read" || k == "write" || k == "comment" ||
                         (createOnlyOffered && k == "create_only");
            if (!known) throw RulesError(item + ": unknown key " + Quoted(k));
        }
        if (!r.contains("path") || !r["path"].is_string()) throw RulesError(item + ".path: must be a text");
        Rule rule;
        std::vector<std::string> names;
        // The path is parsed before the conditions because it fills the names they are checked
        // against.
        rule.path = ParsePath(r["path"].get<std::string>(), item + ".path", names);
        // Both keys are handled alike through pointers into the rule; an absent key leaves its
        // condition ungiven.
        for (auto [key, cond] : {std::pair{"read", &rule.read}, std::pair{"write", &rule.write}}) {
            if (!r.contains(key)) continue;
            if (!r[key].is_string()) throw RulesError(item + "." + key + ": must be a condition text");
            *cond = ParseCondition(r[key].get<std::string>(), item + "." + key, names);
        }
        if (r.contains("comment") && !r["comment"].is_string())
            throw RulesError(item + ".comment: must be a text");
        if (r.contains("create_only")) {
            if (!r["create_only"].is_boolean())
                throw RulesError(item + ".create_only: must be true or false");
            rule.createOnly = r["create_only"].get<bool>();
            if (rule.createOnly && !rule.write.given)
                throw RulesError(item + ".create_only: only a rule that grants writes can be create-only");
        }
        if (!rule.read.given && !rule.write.given) throw RulesError(item + ": grants neither read nor write");
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Calls found with the bindings of each way the pattern matches the path (a variable takes one or
// more characters) until it answers true; true then.
using Found = std::function<bool(const Bindings&)>;

bool MatchFrom(const std::vector<SegmentPattern>& pattern, size_t seg, const Segments& path, Bindings& b,
               const Found& found);

// Matches the pieces from k on against text, the part of the current segment not yet consumed, and
// goes on to the next segment through MatchFrom.
bool MatchPieces(const std::vector<SegmentPattern>& pattern, size_t seg, size_t k, std::string_view text,
                 const Segments& path, Bindings& b, const Found& found) {
    const std::vector<Piece>& pieces = pattern[seg].pieces;
    // Once the pieces are used up, leftover characters mean no match: the pattern "a" does not
    // cover "ab".
    if (k == pieces.size()) return text.empty() && MatchFrom(pattern, seg + 1, path, b, found);
    const Piece& p = pieces[k];
    if (!p.variable) {
        if (text.substr(0, p.text.size()) != p.text) return false;
        return MatchPieces(pattern, seg, k + 1, text.substr(p.text.size()), path, b, found);
    }
    // Tries each length for the variable, shortest first. For "$a-$b" and "x-y-z" the first full
    // match is a = "x", b = "y-z"; if found rejects it, a = "x-y", b = "z" follows.
    for (size_t n = 1; n <= text.size(); ++n) {
        b.emplace_back(p.text, std::string(text.substr(0, n)));
        bool done = MatchPieces(pattern, seg, k + 1, text.substr(n), path, b, found);
        // The binding is removed on success as well, so found must use the bindings during its
        // call and not keep a reference to them.
        b.pop_back();
        if (done) return true;
    }
    return false;
}

bool MatchFrom(const std::vector<SegmentPattern>& pattern, size_t seg, const Segments& path, Bindings& b,
               const Found& found) {
    if (seg == pattern.size()) return seg == path.size() && found(b);
    if (pattern[seg].rest) return found(b);  // this node and everything below it
    if (seg >= path.size()) return false;
    return MatchPieces(pattern, seg, 0, path[seg], path, b, found);
}

// All clauses must hold, so the first one that fails settles the answer.
bool Holds(const Condition& c, const std::string& uid, const Bindings& b) {
    if (!c.given) return false;
    for (const Clause& clause : c.clauses) {
        switch (clause.kind) {
            case Clause::Kind::True:
                break;
            case Clause::Kind::SignedIn:
                if (uid.empty()) return false;
                break;
            case Clause::Kind::UidIs: {
                bool same = false;
                // With the pattern "/users/$id" and the path "/users/u1", id is bound to "u1", and
                // the clause holds for the uid "u1" alone.
                for (const auto& [name, value] : b) same = same || (name == clause.variable && value == uid);
                if (uid.empty() || !same) return false;
                break;
            }
        }
    }
    return true;
}

// The rules that match the path and whose condition of the kind holds.
template <class Fn>
void ForGranting(const std::vector<Rule>& rules, Condition Rule::*kind, const std::string& uid,
                 const Segments& path, Fn fn) {
    for (const Rule& r : rules) {
        if (!(r.*kind).given) continue;
        Bindings b;
        // The condition is tested inside the match, so a split of the path whose bindings fail
        // sends the search on to the next split. It stops at the first that holds, hence fn runs
        // at most once per rule.
        if (MatchFrom(r.path, 0, path, b, [&](const Bindings& found) { return Holds(r.*kind, uid, found); }))
            fn(r);
    }
}

}  // namespace

AccessRules::AccessRules(std::string loadError) : m_error(std::move(loadError)) {}

// Faults in the text do not reach the caller as exceptions; they come back as a message with the
// source in front.
AccessRules AccessRules::Parse(std::string_view text, const std::string& source) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return AccessRules(source + ": not valid JSON (" + e.what() + ")");
    }
    try {
        if (!j.is_object()) throw RulesError("the rules must be a JSON object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() != "database" && it.key() != "storage" && it.key() != "comment")
                throw RulesError("unknown item " + Quoted(it.key()));
        }
        // Both sections must be present, though either may be an empty array, which grants nothing
        // there.
        if (!j.contains("database")) throw RulesError("database: missing");
        if (!j.contains("storage")) throw RulesError("storage: missing");
        AccessRules rules("");
        rules.m_database = ParseRules(j["database"], "database", true);
        rules.m_storage = ParseRules(j["storage"], "storage", false);
        return rules;
    } catch (const RulesError& e) {
        // The lists built so far are dropped with the local object, so a single faulty rule
        // refuses the whole text and no partial set takes effect.
        return AccessRules(source + ": " + e.what());
    }
}

AccessRules AccessRules::Load(const std::filesystem::path& file) {
    if (file.empty()) return AccessRules("no access rules file given");
    std::ifstream in(file, std::ios::binary);
    if (!in) return AccessRules(file.string() + ": cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

Access AccessRules::DbReadAccess(const std::string& uid, const Segments& path) const {
    // Rules that failed to load deny every request.
    if (!Loaded()) return Access::Deny;
    bool allowed = false;
    ForGranting(m_database, &Rule::read, uid, path, [&](const Rule&) { allowed = true; });
    return allowed ? Access::Allow : Access::Deny;
}

// Gives one of three answers: a plain grant, a grant that depends on nothing being there yet, or a
// denial. The caller has to check for existing data itself when it gets AllowIfAbsent.
Access AccessRules::DbWriteAccess(const std::string& uid, const Segments& path, bool removal) const {
    if (!Loaded()) return Access::Deny;
    bool allowed = false, ifAbsent = false;
    ForGranting(m_database, &Rule::write, uid, path, [&](const Rule& r) {
        if (!r.createOnly)
            allowed = true;
        else if (!removal)
            ifAbsent = true;  // a create-only rule never grants a removal
    });
    // A plain rule outweighs a create-only one when both match. If only a create-only rule
    // matches, a write gives AllowIfAbsent and a removal gives Deny.
    return allowed ? Access::Allow : ifAbsent ? Access::AllowIfAbsent : Access::Deny;
}

// Storage rules cannot be create-only, since ParseRules refuses that key for them, so yes or no is
// enough here.
bool AccessRules::StorageWriteAllowed(const std::string& uid, const Segments& path) const {
    if (!Loaded()) return false;
    bool allowed = false;
    ForGranting(m_storage, &Rule::write, uid, path, [&](const Rule&) { allowed = true; });
    return allowed;
}

// Looks at read conditions alone; a rule that grants only writes does not make the path readable.
bool AccessRules::StorageReadAllowed(const std::string& uid, const Segments& path) const {
    if (!Loaded()) return false;
    bool allowed = false;
    ForGranting(m_storage, &Rule::read, uid, path, [&](const Rule&) { allowed = true; });
    return allowed;
}

}  // namespace platform::cloud::detail
