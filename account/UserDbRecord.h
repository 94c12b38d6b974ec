#pragma once
// The user record as stored at /users/{uid}: a flat JSON object, keys in the order below, texts that
// are not set written as "". Only mid, n, pi, pu, puz and psz are copied back into a loaded user; the
// other keys come from the sign-in in progress and are only written.

#include <cstdint>
#include <string>

class VORN_User;

class UserDbRecord {
public:
    // Photo addresses stored under the old host name load with the current one.
    static constexpr const char* OLD_PHOTO_HOST = "photos.vorn-cards.example";
    static constexpr const char* PHOTO_HOST = "storage.vorn-games.example";

    std::string t;
    std::string mid;
    std::string n;
    int32_t pi = 0;
    std::string pu;
    std::string ps;
    int32_t puz = 0;
    int32_t psz = 0;
    std::string sid;
    std::string sn;
    std::string e;

    static UserDbRecord FromUser(const VORN_User& user);
    std::string ToJson() const;
    // Keys of the JSON object overwrite the members; a missing key, a value of another type or an
    // integer outside 32 bits keeps the member, null clears a text. Throws std::invalid_argument when
    // the text is not a JSON object.
    void Overwrite(const std::string& json);
    // The copy-back of a loaded record (see the class comment).
    void CopyTo(VORN_User& user) const;

    static std::string RewritePhotoHost(const std::string& uri);
};
