#include "account/VORN_MemberManager.h"

#include <cstdio>

#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/VORN_ConfigController.h"
#include "platform/core/Guid.h"
#include "platform/core/Random.h"
#include "platform/runtime/Player.h"

namespace {

// A generator for one draw.
platform::SeededRandom FreshRandom() {
    return platform::SeededRandom(VORN_MemberManager::SeedOf(platform::Guid::NewGuid()));
}

}  // namespace

VORN_MemberManager* VORN_MemberManager::Instance() {
    return platform::CurrentInstance<VORN_MemberManager>();
}

void VORN_MemberManager::Awake() {
    player().Registry().SetInstance<VORN_MemberManager>(this);
}

void VORN_MemberManager::OnDestroy() {
    player().Registry().ClearInstance<VORN_MemberManager>(this);
}

// ---- ids

int VORN_MemberManager::SeedOf(const platform::Guid& guid) {
    // The four 32-bit words of the GUID folded into one.
    const auto& b = guid.Bytes();
    uint32_t hash = 0;
    for (size_t i = 0; i < b.size(); i += 4)
        hash ^= static_cast<uint32_t>(b[i]) | static_cast<uint32_t>(b[i + 1]) << 8 |
                static_cast<uint32_t>(b[i + 2]) << 16 | static_cast<uint32_t>(b[i + 3]) << 24;
    return static_cast<int>(hash);
}

std::string VORN_MemberManager::GenerateMemberId(const platform::DateTime& now,
                                                 platform::SeededRandom& random) {
    const int draw = random.Next(0, kMemberIdDraws);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", draw);
    return DateTimeHelper::GetSimpleStampString(now) + digits;
}

std::string VORN_MemberManager::GenerateMemberId() {
    platform::SeededRandom random = FreshRandom();
    return GenerateMemberId(platform::DateTime::Now(), random);
}

std::string VORN_MemberManager::GenerateGuestId() {
    return VORN_ConfigController::GUEST_ID_PREFIX() + GenerateMemberId();
}

std::string VORN_MemberManager::GetMemberIdFromGuestId(const std::string& guestId) {
    const std::string prefix = VORN_ConfigController::GUEST_ID_PREFIX();
    if (prefix.empty()) return guestId;
    std::string out;
    out.reserve(guestId.size());
    for (size_t i = 0; i < guestId.size();) {
        if (guestId.compare(i, prefix.size(), prefix) == 0) {
            i += prefix.size();
        } else {
            out += guestId[i];
            ++i;
        }
    }
    return out;
}

// ---- avatar indexes

int VORN_MemberManager::MaxAvatarIndex() const {
    return static_cast<int>(BuiltInPictures.size()) - 1;
}

int VORN_MemberManager::RandomAvatarIndex(platform::SeededRandom& random) const {
    // Index 0 is the default avatar, never handed out.
    if (BuiltInPictures.size() < 2) return 1;
    return random.Next(0, MaxAvatarIndex()) + 1;
}

int VORN_MemberManager::RandomAvatarIndex() const {
    platform::SeededRandom random = FreshRandom();
    return RandomAvatarIndex(random);
}
