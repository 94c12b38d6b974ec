#pragma once
// The app's own user ids and the built-in avatars: a scene singleton.
//
// Member id: the local time of its creation as "yyyyMMddHHmmss" followed by a draw from 0 to 999999
// written with 6 digits, 20 digits in all; it names the user's local folder and the profile shows it.
// Guest id (a guest's cloud user id): GUEST_ID_PREFIX ("vn") followed by a new member id.
//
// Every id and every random avatar index draws once from a new generator seeded from the hash of a
// new GUID, so the id operations share no state and may run on any thread (they are static for that
// reason: the scene registry is the main thread's). The avatar operations read the scene's sprite
// list and belong to the main thread.
//
// Avatar index: 0 to MaxAvatarIndex a built-in avatar (0 the default one); AVATAR_UPLOADED_INDEX
// (and -1) the user's uploaded photo; AVATAR_SNS_INDEX the linked account's photo.
//
// Not here yet: the photo side (GetAvatarSprite, DefaultAvatarSprite, LoadUploadPhoto, LoadSnsPhoto,
// PhotoLoaded, LoadPicture, StopLoadingPhoto and the held photo sprites and URLs). It downloads
// through an image loader, which the runtime does not offer yet; it comes with that loader.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace platform {
class Guid;
class SeededRandom;
}  // namespace platform

class VORN_MemberManager : public platform::Cloneable<VORN_MemberManager> {
public:
    static constexpr int32_t AVATAR_UPLOADED_INDEX = 10000;
    static constexpr int32_t AVATAR_SNS_INDEX = 10001;
    static constexpr int32_t kMemberIdDraws = 1000000;  // the draw is below this

    // The built-in avatars, index = avatar index (scene data, at least one).
    std::vector<platform::Sprite> BuiltInPictures;

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_MemberManager* Instance();

    // ---- ids (any thread) ----
    static std::string GenerateMemberId();
    static std::string GenerateGuestId();
    // The guest id with every GUEST_ID_PREFIX removed (a member id has digits only).
    static std::string GetMemberIdFromGuestId(const std::string& guestId);
    // The member id of the stamp of `now` and a draw from `random` (the forms above use a fresh
    // generator and the local clock).
    static std::string GenerateMemberId(const platform::DateTime& now, platform::SeededRandom& random);
    // The generator every draw here starts from: seeded with the hash of `guid`.
    static int SeedOf(const platform::Guid& guid);

    // ---- avatar indexes (main thread) ----
    // A built-in index from 1 to MaxAvatarIndex, never 0 (the default avatar); 1 with fewer than two
    // sprites.
    int RandomAvatarIndex() const;
    int RandomAvatarIndex(platform::SeededRandom& random) const;
    // The number of built-in sprites minus 1.
    int MaxAvatarIndex() const;
    static bool IsUploadAvatarIndex(int index) { return index == AVATAR_UPLOADED_INDEX || index == -1; }
    bool IsBuiltInAvatarIndex(int index) const { return index >= 0 && index <= MaxAvatarIndex(); }

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "VORN_MemberManager"; }
};
