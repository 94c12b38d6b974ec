// The store keeps a row per node written whole; what any sequence of writes reads back must be what a
// plain tree of leaves (the simplest model of the database) reads back, members in the same order. A
// file kept with a row per leaf (as earlier versions did) reads and changes alike.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/cloud/SqliteDb.h"
#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

using Json = nlohmann::ordered_json;

// The model: every leaf by its full path, in byte order of the paths.
class LeafModel {
public:
    // Replaces the whole subtree at path. An empty value stops after the erase, so it acts as a
    // delete and leaves a scalar at an ancestor alone: with 5 at /users/u1/a, writing null to
    // /users/u1/a/x keeps the 5.
    void Write(const std::string& path, const Json& value) {
        EraseSubtree(path);
        if (IsEmpty(value)) return;
        // A scalar at an ancestor gives way to the new node.
        for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            m_leaves.erase(path.substr(0, slash));
        }
        Flatten(path, value);
    }
    // Rebuilds the JSON from the leaves at and below path, or "null" if there are none. Members
    // keep insertion order, which is the byte order of full paths: leaves a-b and a/x give a-b
    // before a, while leaves a and a-b give a first.
    std::string Read(const std::string& path) const {
        Json root;
        for (auto it = m_leaves.lower_bound(path); it != m_leaves.end(); ++it) {
            const std::string& p = it->first;
            if (p == path) {
                root = it->second;
                continue;
            }
            if (p.compare(0, path.size() + 1, path + "/") != 0) {
                // Siblings whose next byte is below "/" sort between path and its children, so
                // they are skipped and do not end the scan: a-b comes before a/x. "0" is the byte
                // right after "/", so a key past path + "0" lies beyond the subtree.
                if (p > path + "0") break;
                continue;
            }
            Json* node = &root;
            size_t pos = path.size() + 1;
            while (true) {
                size_t slash = p.find('/', pos);
                std::string key = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
                if (!node->is_object()) *node = Json::object();
                node = &(*node)[key];
                if (slash == std::string::npos) break;
                pos = slash + 1;
            }
            *node = it->second;
        }
        ToArrays(root);
        return root.dump();
    }
    const std::map<std::string, Json>& Leaves() const { return m_leaves; }

private:
    static bool IsEmpty(const Json& v) {
        // A container is empty when all it holds is empty, at any depth: {"a":null} and [[],{}]
        // both count.
        if (v.is_object() || v.is_array()) {
            for (const auto& c : v)
                if (!IsEmpty(c)) return false;
            return true;
        }
        return v.is_null();
    }
    void EraseSubtree(const std::string& path) {
        m_leaves.erase(path);
        // Children lie between path + "/" and path + "0", so erasing a leaves a-b and ab in place.
        auto it = m_leaves.upper_bound(path + "/");
        while (it != m_leaves.end() && it->first < path + "0") it = m_leaves.erase(it);
    }
    // Array items become children named by index and nulls leave no leaf, so [null,5] is kept as
    // the single leaf path/1 and reads back as {"1":5}.
    void Flatten(const std::string& path, const Json& v) {
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) Flatten(path + "/" + it.key(), it.value());
        } else if (v.is_array()) {
            for (size_t i = 0; i < v.size(); ++i) Flatten(path + "/" + std::to_string(i), v[i]);
        } else if (!v.is_null()) {
            m_leaves[path] = v;
        }
    }
    // Turns an object of n members into an array when its keys are exactly 0 to n-1, inner objects
    // first. Keys 0 and 1 make an array; 0 and 2 do not, since 2 is not below the size 2.
    static void ToArrays(Json& j) {
        if (!j.is_object()) return;
        for (auto& [k, v] : j.items()) ToArrays(v);
        std::vector<const Json*> slots(j.size(), nullptr);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k.empty() || k.size() > 9 || (k.size() > 1 && k[0] == '0') ||
                k.find_first_not_of("0123456789") != std::string::npos)
                return;
            size_t idx = std::stoul(k);
            if (idx >= slots.size() || slots[idx]) return;
            slots[idx] = &it.value();
        }
        // Distinct indexes below n fill all n slots, so no pointer is null here. The items are
        // copied before j is overwritten because the slots point into j.
        Json arr = Json::array();
        for (const Json* s : slots) arr.push_back(*s);
        j = std::move(arr);
    }

    // No leaf's path is an ancestor of another's, since Write clears both below and above the new
    // node.
    std::map<std::string, Json> m_leaves;
};

class NodeStoreTest : public CloudTest {
protected:
    void SetUp() override {
        me = NewClient();
        ASSERT_TRUE(SignInCustom(*me, backend(), "u1").first.Ok());
    }
    std::unique_ptr<Client> me;
};

// Keys chosen to meet every ordering corner: prefixes of one another with bytes below and above "/",
// and index keys that make arrays (or fail to).
const char* const kKeys[] = {"a", "a-b", "a b", "ab", "0", "1", "2", "10", "x"};

std::string RandomPath(std::mt19937& rng, int maxDepth) {
    std::string path = "/users/u1";
    int depth = static_cast<int>(rng() % static_cast<unsigned>(maxDepth + 1));
    for (int i = 0; i < depth; ++i) path += std::string("/") + kKeys[rng() % std::size(kKeys)];
    return path;
}

// With depth left, half the draws are containers of up to three items; at depth 0 only scalars and
// null remain, which ends the recursion. Nulls and empty containers make some writes deletes.
Json RandomValue(std::mt19937& rng, int depth) {
    switch (rng() % (depth > 0 ? 8 : 4)) {
        case 0:
            return Json();
        case 1:
            return static_cast<int64_t>(rng() % 100);
        case 2:
            return std::string(1, static_cast<char>('a' + rng() % 26));
        case 3:
            return rng() % 2 == 0;
        case 4:
        case 5: {
            Json obj = Json::object();
            int n = static_cast<int>(rng() % 4);
            for (int i = 0; i < n; ++i) obj[kKeys[rng() % std::size(kKeys)]] = RandomValue(rng, depth - 1);
            return obj;
        }
        default: {
            Json arr = Json::array();
            int n = static_cast<int>(rng() % 4);
            for (int i = 0; i < n; ++i) arr.push_back(RandomValue(rng, depth - 1));
            return arr;
        }
    }
}

TEST_F(NodeStoreTest, AnySequenceOfWritesReadsBackAsTheLeafModel) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The engine's output is fixed by the standard, so a failing seed replays the same writes.
        // The node is removed first to match the empty model.
        std::mt19937 rng(seed);
        LeafModel model;
        ASSERT_TRUE(Remove(*me, "/users/u1").Ok());
        for (int step = 0; step < 200; ++step) {
            std::string path = RandomPath(rng, 3);
            Json value = RandomValue(rng, 3);
            std::string what = path + " = " + value.dump();
            if (rng() % 4 == 0) {
                // A multi-path update: each named node replaced, in one request.
                std::string a = RandomPath(rng, 2).substr(9), b = RandomPath(rng, 2).substr(9);
                // The model applies the two paths one after the other, so nested paths would make
                // the result depend on order. The test is on plain text and also skips siblings
                // such as /a and /ab.
                if (a.empty() || b.empty() || a.rfind(b, 0) == 0 || b.rfind(a, 0) == 0) continue;
                Json update = Json::object();
                update[a.substr(1)] = value;
                update[b.substr(1)] = RandomValue(rng, 2);
                ASSERT_TRUE(Done([&](auto cb) {
                                me->database().UpdateChildrenRawJson("/users/u1", update.dump(), cb);
                            }).Ok())
                    << update.dump();
                model.Write("/users/u1" + a, update[a.substr(1)]);
                model.Write("/users/u1" + b, update[b.substr(1)]);
                what = "update " + update.dump();
            } else {
                ASSERT_TRUE(SetJson(*me, path, value.dump()).Ok()) << what;
                model.Write(path, value);
            }
            for (int probe = 0; probe < 3; ++probe) {
                std::string at = RandomPath(rng, 3);
                ASSERT_EQ(GetJson(*me, at), model.Read(at)) << "after " << what << ", reading " << at;
            }
            // The probes check reads of parts, even of absent nodes; this full read catches a
            // change outside the written path.
            ASSERT_EQ(GetJson(*me, "/users/u1"), model.Read("/users/u1")) << "after " << what;
        }
    }
}

// A file kept with a row per leaf: reads, writes below and above its rows all work as on a new file.
TEST_F(NodeStoreTest, AFileWithARowPerLeafReadsAndChangesAlike) {
    std::mt19937 rng(7);
    LeafModel model;
    model.Write("/users/u1", RandomValue(rng, 3));
    // Whatever the random value was, this leaves four known rows under a: a/a, a/a-b/0, a/a-b/1
    // and a/x.
    model.Write("/users/u1/a", Json{{"x", 1}, {"a-b", Json::array({1, 2})}, {"a", "t"}});
    {
        // Writes the rows straight into the backend's file, bypassing the client, because a client
        // write would not produce one row per leaf.
        detail::SqliteDb db(backend().DatabaseFile());
        detail::SqliteTx tx(db, true);
        for (const auto& [path, leaf] : model.Leaves()) {
            auto& st = db.Cached("INSERT OR REPLACE INTO nodes(path, value) VALUES(?1, ?2)");
            st.Bind(1, path).Bind(2, leaf.dump());
            st.Run();
        }
        tx.Commit();
    }
    ASSERT_EQ(GetJson(*me, "/users/u1"), model.Read("/users/u1"));
    for (int step = 0; step < 100; ++step) {
        std::string path = RandomPath(rng, 3);
        Json value = RandomValue(rng, 2);
        ASSERT_TRUE(SetJson(*me, path, value.dump()).Ok());
        model.Write(path, value);
        std::string at = RandomPath(rng, 3);
        ASSERT_EQ(GetJson(*me, at), model.Read(at))
            << "after " << path << " = " << value.dump() << ", reading " << at;
    }
    ASSERT_EQ(GetJson(*me, "/users/u1"), model.Read("/users/u1"));
}

}  // namespace
}  // namespace cloudtest
