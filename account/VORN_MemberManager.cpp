/*
 * Builds user ids from the clock and a seeded draw, and picks, downloads and shows avatar
 * pictures. The uploaded and the linked-account photo share one code path: a PhotoSlot names the
 * fields an operation works on. LoadPhoto shows a held photo at once or starts LoadPicture, whose
 * completion stores sprite and address before ShowPhoto fills the caller's image. GetAvatarSprite
 * later answers from those stored fields. The loading mark turns further requests away while it is
 * set, so it has to be cleared on success, failure and stop alike.
 */
#include "account/VORN_MemberManager.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "account/VORN_User.h"
#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/Guid.h"
#include "platform/core/Random.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/ImageLoader.h"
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
    // The bytes are joined lowest first, so the seed does not depend on the machine's byte order.
    // Words 1, 2, 4 and 8 fold to 15.
    uint32_t hash = 0;
    for (size_t i = 0; i < b.size(); i += 4)
        hash ^= static_cast<uint32_t>(b[i]) | static_cast<uint32_t>(b[i + 1]) << 8 |
                static_cast<uint32_t>(b[i + 2]) << 16 | static_cast<uint32_t>(b[i + 3]) << 24;
    return static_cast<int>(hash);
}

std::string VORN_MemberManager::GenerateMemberId(const platform::DateTime& now,
                                                 platform::SeededRandom& random) {
    // The upper bound is exclusive, so the largest draw is 999999. It fits six digits, and the
    // eight-byte buffer has room for them and the terminator. A draw of 42 is padded to 000042,
    // which keeps the id length fixed.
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
    // An empty prefix would match at each position and advance i by zero, so the loop below would
    // not end.
    if (prefix.empty()) return guestId;
    std::string out;
    out.reserve(guestId.size());
    for (size_t i = 0; i < guestId.size();) {
        // The prefix is dropped wherever it stands, not just at the front: with "vn", the id
        // "vn12vn3" becomes "123".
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
    // An empty list gives -1, which makes IsBuiltInAvatarIndex refuse 0 as well.
    return static_cast<int>(BuiltInPictures.size()) - 1;
}

int VORN_MemberManager::RandomAvatarIndex(platform::SeededRandom& random) const {
    // Index 0 is the default avatar, handed out only when there is no other.
    if (BuiltInPictures.size() < 2) return 0;
    // With five sprites MaxAvatarIndex is 4, the draw is 0 to 3 and the result 1 to 4. The size
    // check above keeps the clamp's upper bound from falling below its lower one.
    return std::clamp(random.Next(0, MaxAvatarIndex()) + 1, 1, MaxAvatarIndex());
}

int VORN_MemberManager::RandomAvatarIndex() const {
    platform::SeededRandom random = FreshRandom();
    return RandomAvatarIndex(random);
}

// ---- pictures

const VORN_MemberManager::PhotoSlot VORN_MemberManager::kUploadSlot{
    &VORN_User::PhotoUri,
    &VORN_User::UploadPhotoZ,
    &VORN_MemberManager::CurrentUploadPhotoUrl,
    &VORN_MemberManager::UploadedPhotoSprite,
    &VORN_MemberManager::isLoadingUploadPhoto,
    &VORN_MemberManager::UploadPhoto,
    "UploadPhoto",
    "LoadUploadPhoto"};
// Filled by position, so the entries must follow the member order of PhotoSlot. Several members
// share a type, and two of those swapped would still compile.
const VORN_MemberManager::PhotoSlot VORN_MemberManager::kSnsSlot{&VORN_User::SnsPhotoUri,
                                                                 &VORN_User::SnsPhotoZ,
                                                                 &VORN_MemberManager::CurrentSnsPhotoUrl,
                                                                 &VORN_MemberManager::SnsPhotoSprite,
                                                                 &VORN_MemberManager::isLoadingSnsPhoto,
                                                                 &VORN_MemberManager::SnsPhoto,
                                                                 "SnsPhoto",
                                                                 "LoadSnsPhoto"};

// A copied manager would otherwise keep pointing at the download images of the one it was copied
// from.
void VORN_MemberManager::RemapReferences(const platform::CloneMap& map) {
    SnsPhoto = map.Remap(SnsPhoto);
    UploadPhoto = map.Remap(UploadPhoto);
}

platform::Sprite VORN_MemberManager::GetAvatarSprite(int index) const {
    const VORN_User* user = VORN_User::CurrentUser();
    auto held = [&](const PhotoSlot& slot) -> const platform::Sprite* {
        const std::string& url = this->*slot.currentUrl;
        const platform::Sprite& sprite = this->*slot.sprite;
        // The address is compared with the user's present one, so after a change of user or photo
        // the earlier picture is no longer shown.
        if (!user || url.empty() || sprite.empty() || url != user->*slot.uri) return nullptr;
        return &sprite;
    };
    if (IsUploadAvatarIndex(index) || index == AVATAR_SNS_INDEX) {
        if (const platform::Sprite* photo = held(index == AVATAR_SNS_INDEX ? kSnsSlot : kUploadSlot))
            return *photo;
        index = 0;
    }
    // Anything not built in (negative, past the list, an empty entry) shows the default avatar.
    if (!IsBuiltInAvatarIndex(index) || BuiltInPictures[static_cast<size_t>(index)].empty()) index = 0;
    // Here index is 0 or names a filled entry. Index 0 can still have no picture, when the list or
    // its first entry is empty, hence the fallback sprite.
    if (BuiltInPictures.empty() || BuiltInPictures[0].empty()) return platform::Sprite(kFallbackAvatar);
    return BuiltInPictures[static_cast<size_t>(index)];
}

void VORN_MemberManager::LoadUploadPhoto(VORN_User* user, platform::Image* image) {
    LoadPhoto(kUploadSlot, user, image);
}

void VORN_MemberManager::LoadSnsPhoto(VORN_User* user, platform::Image* image) {
    LoadPhoto(kSnsSlot, user, image);
}

void VORN_MemberManager::PhotoLoaded(VORN_User* user, platform::Image* image) {
    ShowPhoto(kUploadSlot, user, image);
}

void VORN_MemberManager::SnsPhotoLoaded(VORN_User* user, platform::Image* image) {
    ShowPhoto(kSnsSlot, user, image);
}

void VORN_MemberManager::StopLoadingPhoto() {
    StopPhoto(kUploadSlot);
}

void VORN_MemberManager::StopLoadingSnsPhoto() {
    StopPhoto(kSnsSlot);
}

void VORN_MemberManager::LoadPhoto(const PhotoSlot& slot, VORN_User* user, platform::Image* image) {
    try {
        if (!user) return;
        const std::string url = user->*slot.uri;
        // An address whose download failed matches here too, because the completion records it
        // either way; the default avatar is then shown without another attempt.
        if (!url.empty() && url == this->*slot.currentUrl) {
            ShowPhoto(slot, user, image);
            return;
        }
        platform::Image* download = DownloadImage(slot);
        platform::ImageLoader* loader = LoaderOf(download);
        // A mark whose download no longer runs (its loader was stopped or switched off) is stale.
        if (this->*slot.loading && !(loader && loader->IsLoading())) this->*slot.loading = false;
        if (this->*slot.loading || url.empty()) return;
        // Set before LoadPicture, which may run the completion inside the call when the loader
        // cannot start. Set afterwards, the mark would stay on with no download running.
        this->*slot.loading = true;
        platform::Weak<VORN_MemberManager> self(this);
        platform::Weak<VORN_User> who(user);
        platform::Weak<platform::Image> shown(image);
        // The slots are static objects, so their address outlives this call; the completion may
        // run long after it.
        const PhotoSlot* s = &slot;
        LoadPicture(url, loader, download, [self, who, shown, s](bool, const std::string& loaded) {
            VORN_MemberManager* members = self.get();
            if (!members) return;
            try {
                platform::Image* target = members->*s->image;
                members->*s->sprite = target ? target->sprite : members->DefaultAvatarSprite();
                // Recorded on failure as well, which is what stops a second download of a bad
                // address.
                members->*s->currentUrl = loaded;
                // An image that went away meanwhile is skipped (its handle reads null).
                members->ShowPhoto(*s, who.get(), shown.get());
            } catch (const std::exception& e) {
                VORN_FormatHelper::LogException(e, s->where);
            }
            // Stands after the catch, so an exception while showing the photo does not leave the
            // mark set.
            members->*s->loading = false;
        });
    } catch (const std::exception& e) {
        this->*slot.loading = false;
        VORN_FormatHelper::LogException(e, slot.where);
    }
}

void VORN_MemberManager::ShowPhoto(const PhotoSlot& slot, VORN_User* user, platform::Image* image) {
    if (!image) return;
    image->sprite = this->*slot.sprite;
    // Without a user the image is turned back to 0, since it may still carry the angle of an
    // earlier photo.
    image->transform().SetLocalRotation(user ? static_cast<float>(user->*slot.angle) : 0.0f);
}

void VORN_MemberManager::StopPhoto(const PhotoSlot& slot) {
    try {
        // Uses the existing image and creates none, as DownloadImage would: without one there is
        // nothing to stop.
        if (platform::ImageLoader* loader = LoaderOf(this->*slot.image)) loader->Stop();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, slot.where);
    }
    // No completion comes for a stopped download: without this no later download would start.
    this->*slot.loading = false;
}

void VORN_MemberManager::LoadPicture(const std::string& url, platform::ImageLoader* loader,
                                     platform::Image* target, PictureDone done) {
    auto finish = [done](bool ok, const std::string& u) {
        if (done) done(ok, u);
    };
    try {
        // Thrown inside the try so that a missing loader and one that refuses to start share the
        // catch below: log, default avatar, done(false).
        if (!loader) throw std::invalid_argument("no image loader");
        loader->url = url;
        loader->target = target;
        loader->errorSprite = DefaultAvatarSprite();
        loader->useCache = true;
        // The handlers copy finish and url, since they run after this call has returned. They are
        // set before Load so that no answer finds them missing.
        loader->onLoaded = [finish, url](const platform::Sprite&) { finish(true, url); };
        loader->onError = [finish, url](const std::string&) { finish(false, url); };
        if (!loader->Load()) throw std::logic_error("the image loader is not active");
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadPicture");
        if (target) target->sprite = DefaultAvatarSprite();
        finish(false, url);
    }
}

platform::Image* VORN_MemberManager::DownloadImage(const PhotoSlot& slot) {
    // A reference to the manager's own pointer: the assignment below stores the new image in the
    // slot's field, and the next call finds it.
    platform::Image*& image = this->*slot.image;
    if (!image) {
        platform::GameObject* obj = gameObject()->CreateChild(slot.objectName);
        image = obj->AddComponent<platform::Image>();
        obj->AddComponent<platform::ImageLoader>();
    }
    return image;
}

platform::ImageLoader* VORN_MemberManager::LoaderOf(platform::Image* image) const {
    return image ? image->GetComponent<platform::ImageLoader>() : nullptr;
}
