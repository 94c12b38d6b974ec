#pragma once
// Device-wide settings in the Player's preferences, and the app's static configuration.
//
// A scene singleton that loads every setting in its Awake, before any screen is used. Two groups:
//  - written to the preferences at once by their setters: MusicValue, SoundValue, ShowLoginPassword,
//    IsEverRun and the bring-in choice;
//  - changed by callers in the public fields, then SaveConfig(): the next frame update writes the
//    guest fields and the four play/vibrate flags, then lets the current user record save its own
//    settings file (VORN_User::SaveConfig).
// At load a stored guest photo index outside the built-in avatars (VORN_MemberManager) is replaced by
// a random built-in one; without a member manager in the scene the highest index counts as 1 and a
// replaced index becomes 1.
// The guest token is a credential: it lives in the Player's protected storage under the same key,
// never in the plain preferences. A plain copy left by an older version is moved over at load and
// the plain key is deleted and the preferences file rewritten at once.
//
// The static configuration (support address, sign-in client id, storage root, the web service's
// game code, ...) is deployment data read from config/app.json of the current Player's assets
// folder (Player::AssetsFolder).
//
// Main thread only (callers on other threads go through Loom).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/core/VORN_BringInChips.h"
#include "platform/runtime/Component.h"

class VORN_ConfigController : public platform::Component {
public:
    static constexpr const char* PREF_KEY_MUSIC_ON = "music_on";
    static constexpr const char* PREF_KEY_SOUND_ON = "sound_on";
    static constexpr const char* PREF_KEY_SHOWLOGINPASS = "show_login_password";
    static constexpr const char* PREF_KEY_EVER_RUN = "ever_run";
    static constexpr const char* PREF_KEY_BRING_IN_CHIPS = "bring_in_chips";
    static constexpr const char* PREF_KEY_GUEST_UID = "guest_uid";
    static constexpr const char* PREF_KEY_GUEST_TOKEN = "guest_token";
    static constexpr const char* PREF_KEY_GUEST_NICKNAME = "guest_nickname";
    static constexpr const char* PREF_KEY_GUEST_PHOTO_INDEX = "guest_photo_index";
    static constexpr const char* PREF_KEY_GUEST_PHOTO_URI = "guest_photo_uri";
    static constexpr const char* PREF_KEY_PLAY_GAME_MUSIC = "play_game_music";
    static constexpr const char* PREF_KEY_PLAY_GAME_SOUND = "play_game_sound";
    static constexpr const char* PREF_KEY_VIBRATE_LAST_SECONDS = "vibrate_last_seconds";
    static constexpr const char* PREF_KEY_VIBRATE_MY_TURN = "vibrate_my_turn";

    static constexpr int32_t DEFAULT_GUEST_PHOTO_INDEX = 2147483647;
    // The bring-in choice before anything was stored, and the count-down every read returns.
    static constexpr float BRING_IN_COUNT_DOWN_SECONDS = 30;
    static constexpr int64_t BRING_IN_OWN_AMOUNT = 5000;
    static constexpr int64_t BRING_IN_MIN_AMOUNT = 100;
    static constexpr int64_t BRING_IN_MAX_AMOUNT = 2000;

    // ---- static configuration ----
    struct StaticConfig {
        std::string SERVICE_EMAIL_ADDR;
        std::string SERVICE_EMAIL_TITLE = "{0}({1})";  // app name, app version
        std::string GOOGLE_SIGIN_WEB_CLIENTID;
        bool VERIFY_EMAIL_ACCOUNT = false;
        std::string STORAGE_ROOT_URL;
        std::string VORNSITE_GAME_CODE;
        int32_t VORNSITE_GAME_ID = 8;
        std::string GUEST_ID_PREFIX = "vn";
    };
    // Reads a settings file; members that are missing or of the wrong type keep the defaults above
    // (the failure hook hears of a missing or malformed file).
    static StaticConfig LoadStaticConfig(const std::filesystem::path& file);
    // The settings of config/app.json in the current Player's assets folder (without a current
    // Player: $VORN_ASSETS, else the source tree's assets/), read once per folder. Any thread.
    static std::shared_ptr<const StaticConfig> Static();
    static std::filesystem::path StaticConfigFile();
    static std::string SERVICE_EMAIL_ADDR() { return Static()->SERVICE_EMAIL_ADDR; }
    static std::string SERVICE_EMAIL_TITLE() { return Static()->SERVICE_EMAIL_TITLE; }
    static std::string GOOGLE_SIGIN_WEB_CLIENTID() { return Static()->GOOGLE_SIGIN_WEB_CLIENTID; }
    static bool VERIFY_EMAIL_ACCOUNT() { return Static()->VERIFY_EMAIL_ACCOUNT; }
    static std::string STORAGE_ROOT_URL() { return Static()->STORAGE_ROOT_URL; }
    static std::string VORNSITE_GAME_CODE() { return Static()->VORNSITE_GAME_CODE; }
    static int32_t VORNSITE_GAME_ID() { return Static()->VORNSITE_GAME_ID; }
    static std::string GUEST_ID_PREFIX() { return Static()->GUEST_ID_PREFIX; }

    // ---- the component ----
    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_ConfigController* Instance();

    // The dirty group: change them, then SaveConfig().
    std::string GuestId;
    std::string GuestToken;  // a secret: never log it
    std::string GuestNickname;
    int32_t GuestPhotoIndex = DEFAULT_GUEST_PHOTO_INDEX;
    std::string GuestPhotoUri;
    bool PlayGameMusic = true;
    bool PlayGameSound = false;
    bool VibrateLastSeconds = false;
    bool VibrateMyTurn = false;
    bool isDirty = false;  // a save is due in the next frame update

    // Written at once.
    int MusicValue() const { return musicValue; }
    void SetMusicValue(int value);  // also the background music's volume, when its player exists
    int SoundValue() const { return soundValue; }
    void SetSoundValue(int value);
    bool ShowLoginPassword() const;
    void SetShowLoginPassword(bool on);
    bool IsEverRun() const;
    void SetIsEverRun(bool on);

    // The held bring-in choice: made on the first call from the defaults above and the stored JSON;
    // every call resets its count-down to 30 s and returns the same object.
    std::shared_ptr<VORN_BringInChips> BringInChips();
    // Null or the held object: stores the held object. Otherwise the value becomes the held object
    // (none held yet) or is copied into it; then stored.
    void SetBringInChips(const std::shared_ptr<VORN_BringInChips>& value);

    void SaveConfig() { isDirty = true; }
    // Empties the guest fields, photo index 0, and marks dirty.
    void CleanGuest();

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void Load();
    // The dirty group now (when dirty); false when a write failed (isDirty stays set).
    bool SaveDirty();
    bool WriteGuestToken();
    void RemovePlainGuestToken();
    void StoreBringInChips();

    int musicValue = 0;
    int soundValue = 0;
    std::shared_ptr<VORN_BringInChips> m_BringInChips;
};
