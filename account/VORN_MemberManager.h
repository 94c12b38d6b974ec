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
// Photos: the uploaded photo (the user's PhotoUri) and the linked account's photo (SnsPhotoUri) are
// each downloaded once per address into a download image of the scene (UploadPhoto, SnsPhoto, each
// with an image loader on its object) and then held as a sprite. A held photo answers only while its
// address is the current user's; a failed download holds the default avatar for that address and is
// not retried in the run. Stopping a download (sign-out) clears its loading mark, so the next request
// starts a new one.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace platform {
class Guid;
class ImageLoader;
class SeededRandom;
}  // namespace platform

class VORN_User;

class VORN_MemberManager : public platform::Cloneable<VORN_MemberManager> {
public:
    static constexpr int32_t AVATAR_UPLOADED_INDEX = 10000;
    static constexpr int32_t AVATAR_SNS_INDEX = 10001;
    static constexpr int32_t kMemberIdDraws = 1000000;  // the draw is below this
    // The default avatar when the scene gave no built-in sprite at all.
    static constexpr const char* kFallbackAvatar = "avatar_00";

    using PictureDone = std::function<void(bool ok, const std::string& url)>;

    // The built-in avatars, index = avatar index (scene data, at least one).
    std::vector<platform::Sprite> BuiltInPictures;
    // The address whose picture UploadedPhotoSprite holds; empty until a download has ended.
    std::string CurrentUploadPhotoUrl;
    std::string CurrentSnsPhotoUrl;
    platform::Sprite UploadedPhotoSprite;
    platform::Sprite SnsPhotoSprite;
    bool isLoadingUploadPhoto = false;
    bool isLoadingSnsPhoto = false;
    // The download images; each object carries the image loader. Scene data; when the scene gave
    // none, the manager makes them under its own object on first use.
    platform::Image* SnsPhoto = nullptr;
    platform::Image* UploadPhoto = nullptr;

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
    // A built-in index from 1 to MaxAvatarIndex, never 0 (the default avatar) while there is another;
    // 0 with fewer than two sprites.
    int RandomAvatarIndex() const;
    int RandomAvatarIndex(platform::SeededRandom& random) const;
    // The number of built-in sprites minus 1.
    int MaxAvatarIndex() const;
    static bool IsUploadAvatarIndex(int index) { return index == AVATAR_UPLOADED_INDEX || index == -1; }
    bool IsBuiltInAvatarIndex(int index) const { return index >= 0 && index <= MaxAvatarIndex(); }

    // ---- pictures (main thread) ----
    // The picture of an avatar index, never an empty sprite: a held photo while its address is the
    // current user's, a built-in avatar for a built-in index, otherwise (a photo not loaded, an
    // index outside the list) the default avatar.
    platform::Sprite GetAvatarSprite(int index) const;
    platform::Sprite DefaultAvatarSprite() const { return GetAvatarSprite(0); }

    // Shows the user's uploaded (social) photo in `image`, downloading it first unless it is held; a
    // request while that photo downloads, or for a user without an address, changes nothing. The
    // image may be null, which only loads the photo.
    void LoadUploadPhoto(VORN_User* user, platform::Image* image);
    void LoadSnsPhoto(VORN_User* user, platform::Image* image);
    // Puts the held photo into the image, turned by the user's photo angle.
    void PhotoLoaded(VORN_User* user, platform::Image* image);
    void SnsPhotoLoaded(VORN_User* user, platform::Image* image);
    // One download of `url` into `target` through `loader`, the default avatar as placeholder; done
    // gets (true, url) or (false, url), never inside this call unless the loader cannot start.
    void LoadPicture(const std::string& url, platform::ImageLoader* loader, platform::Image* target,
                     PictureDone done);
    // Ends a running download of that photo without completion and clears its loading mark.
    void StopLoadingPhoto();
    void StopLoadingSnsPhoto();

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_MemberManager"; }

private:
    // Which of the two photos an operation is about.
    struct PhotoSlot {
        std::string VORN_User::*uri;
        int32_t VORN_User::*angle;
        std::string VORN_MemberManager::*currentUrl;
        platform::Sprite VORN_MemberManager::*sprite;
        bool VORN_MemberManager::*loading;
        platform::Image* VORN_MemberManager::*image;
        const char* objectName;
        const char* where;
    };
    static const PhotoSlot kUploadSlot;
    static const PhotoSlot kSnsSlot;

    void LoadPhoto(const PhotoSlot& slot, VORN_User* user, platform::Image* image);
    void ShowPhoto(const PhotoSlot& slot, VORN_User* user, platform::Image* image);
    void StopPhoto(const PhotoSlot& slot);
    platform::Image* DownloadImage(const PhotoSlot& slot);
    platform::ImageLoader* LoaderOf(platform::Image* image) const;
};
