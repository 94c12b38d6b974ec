/*
 * Loads and saves the device settings and caches the static configuration per settings file. Awake
 * registers the component and loads; after that, callers change the public fields and set isDirty,
 * and the next Update, pause, quit or destroy writes them through SaveDirty. The guest token takes
 * its own path through WriteGuestToken into protected storage, and a plain copy is removed only
 * after that write has succeeded. The static part shares nothing with the component: it is a map
 * behind a mutex, which hands out immutable shared objects.
 */
#include "foundation/core/VORN_ConfigController.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "account/VORN_MemberManager.h"
#include "account/VORN_User.h"
#include "foundation/audio/VORN_BackgroundMusic.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "platform/runtime/SecureStorage.h"

namespace {

// ---- the static configuration, one per settings file

std::mutex g_configMutex;
// Guarded by g_configMutex. Entries are never removed or replaced, so a changed settings file
// isn't seen again under the same path.
std::map<std::filesystem::path, std::shared_ptr<const VORN_ConfigController::StaticConfig>> g_static;

std::filesystem::path DefaultAssetsFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("VORN_ASSETS"); env && *env) return std::filesystem::path(env);
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets";
}

void ReadText(const nlohmann::json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) out = it->get<std::string>();
}

void ReadBool(const nlohmann::json& j, const char* key, bool& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_boolean()) out = it->get<bool>();
}

// Leaves out unchanged for a missing key, a non-integer or a number beyond 32 bits: 2147483648
// keeps the default instead of wrapping to a negative id.
void ReadInt(const nlohmann::json& j, const char* key, int32_t& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return;
    if (it->is_number_unsigned()) {
        uint64_t u = it->get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) out = static_cast<int32_t>(u);
        return;
    }
    int64_t v = it->get<int64_t>();
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        out = static_cast<int32_t>(v);
}

int32_t BoolInt(bool b) {
    return b ? 1 : 0;
}

}  // namespace

// ---- static configuration

VORN_ConfigController::StaticConfig VORN_ConfigController::LoadStaticConfig(
    const std::filesystem::path& file) {
    StaticConfig config;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        VORN_FormatHelper::LogException("VORN_ConfigController: no settings file " + file.string());
        return config;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, the parser reports bad text as a discarded value, which the next
    // test catches together with valid JSON that isn't an object.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        VORN_FormatHelper::LogException("VORN_ConfigController: malformed settings file " + file.string());
        return config;
    }
    ReadText(j, "SERVICE_EMAIL_ADDR", config.SERVICE_EMAIL_ADDR);
    ReadText(j, "SERVICE_EMAIL_TITLE", config.SERVICE_EMAIL_TITLE);
    ReadText(j, "GOOGLE_SIGIN_WEB_CLIENTID", config.GOOGLE_SIGIN_WEB_CLIENTID);
    ReadBool(j, "VERIFY_EMAIL_ACCOUNT", config.VERIFY_EMAIL_ACCOUNT);
    ReadText(j, "STORAGE_ROOT_URL", config.STORAGE_ROOT_URL);
    ReadText(j, "VORNSITE_GAME_CODE", config.VORNSITE_GAME_CODE);
    ReadInt(j, "VORNSITE_GAME_ID", config.VORNSITE_GAME_ID);
    ReadText(j, "GUEST_ID_PREFIX", config.GUEST_ID_PREFIX);
    return config;
}

std::filesystem::path VORN_ConfigController::StaticConfigFile() {
    platform::Player* p = platform::Player::Current();
    return (p ? p->AssetsFolder() : DefaultAssetsFolder()) / "config" / "app.json";
}

std::shared_ptr<const VORN_ConfigController::StaticConfig> VORN_ConfigController::Static() {
    std::filesystem::path file = StaticConfigFile();
    // The lock is held during the load, so two threads can't both read the file. The mutex isn't
    // recursive: nothing called while loading, the log hook included, may call Static() again.
    std::lock_guard lock(g_configMutex);
    auto& slot = g_static[file];
    // A failed load is cached too, as a configuration of defaults, so the file isn't tried again.
    if (!slot) slot = std::make_shared<const StaticConfig>(LoadStaticConfig(file));
    return slot;
}

// ---- the component

VORN_ConfigController* VORN_ConfigController::Instance() {
    return platform::CurrentInstance<VORN_ConfigController>();
}

void VORN_ConfigController::Awake() {
    player().Registry().SetInstance<VORN_ConfigController>(this);
    Load();
}

void VORN_ConfigController::OnDestroy() {
    // A change made in the last frame before the app closes would be lost otherwise.
    SaveDirty();
    player().Registry().ClearInstance<VORN_ConfigController>(this);
}

void VORN_ConfigController::OnApplicationPause(bool paused) {
    // No frame update may follow soon after a pause, so pending changes are written now.
    if (paused) SaveDirty();
}

void VORN_ConfigController::OnApplicationQuit() {
    SaveDirty();
}

void VORN_ConfigController::Update() {
    SaveDirty();
}

void VORN_ConfigController::Load() {
    platform::Preferences& prefs = player().Prefs();
    try {
        // The setters also write the value back, so after the first load both keys exist with 0 if
        // nothing was stored.
        SetMusicValue(prefs.GetInt(PREF_KEY_MUSIC_ON, 0));
        SetSoundValue(prefs.GetInt(PREF_KEY_SOUND_ON, 0));
        GuestId = prefs.GetString(PREF_KEY_GUEST_UID, "");
        GuestToken = player().Secure().Get(PREF_KEY_GUEST_TOKEN).value_or("");
        if (prefs.HasKey(PREF_KEY_GUEST_TOKEN)) {
            // An older version kept the token in the clear: take it over and move it.
            std::string plain = prefs.GetString(PREF_KEY_GUEST_TOKEN, "");
            // A non-empty plain token wins over the one in protected storage; an empty one leaves
            // the protected token in force and only its key is cleared away.
            if (!plain.empty()) GuestToken = std::move(plain);
            if (WriteGuestToken())
                RemovePlainGuestToken();
            else
                isDirty = true;  // the next frame's save moves it
        }
        GuestNickname = prefs.GetString(PREF_KEY_GUEST_NICKNAME, "");
        GuestPhotoIndex = prefs.GetInt(PREF_KEY_GUEST_PHOTO_INDEX, DEFAULT_GUEST_PHOTO_INDEX);
        const VORN_MemberManager* members = VORN_MemberManager::Instance();
        const int maxIndex = members ? members->MaxAvatarIndex() : 1;
        // The default of 2147483647 exceeds a normal avatar count, so a first run ends up here and
        // gets a random avatar. The replacement doesn't set isDirty; it is stored with the next
        // save.
        if (GuestPhotoIndex < 1 || GuestPhotoIndex > maxIndex)
            GuestPhotoIndex = members ? members->RandomAvatarIndex() : 1;
        GuestPhotoUri = prefs.GetString(PREF_KEY_GUEST_PHOTO_URI, "");
        // Only a stored 1 means on; a missing key also reads as on, whatever the field's initial
        // value in the class.
        PlayGameMusic = prefs.GetInt(PREF_KEY_PLAY_GAME_MUSIC, 1) == 1;
        PlayGameSound = prefs.GetInt(PREF_KEY_PLAY_GAME_SOUND, 1) == 1;
        VibrateLastSeconds = prefs.GetInt(PREF_KEY_VIBRATE_LAST_SECONDS, 1) == 1;
        VibrateMyTurn = prefs.GetInt(PREF_KEY_VIBRATE_MY_TURN, 1) == 1;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_ConfigController.Load");
    } catch (...) {
        VORN_FormatHelper::LogException("VORN_ConfigController.Load");
    }
}

// Returns true once protected storage matches GuestToken, which callers need before deleting the
// plain copy. An empty token is stored as no entry at all.
bool VORN_ConfigController::WriteGuestToken() {
    platform::SecureStorage& secure = player().Secure();
    if (GuestToken.empty()) return secure.Delete(PREF_KEY_GUEST_TOKEN);
    // Every save of the dirty group comes through here, so an unchanged token is not written
    // again.
    if (secure.Get(PREF_KEY_GUEST_TOKEN) == GuestToken) return true;
    return secure.Set(PREF_KEY_GUEST_TOKEN, GuestToken);
}

void VORN_ConfigController::RemovePlainGuestToken() {
    platform::Preferences& prefs = player().Prefs();
    if (!prefs.HasKey(PREF_KEY_GUEST_TOKEN)) return;
    prefs.DeleteKey(PREF_KEY_GUEST_TOKEN);
    // A credential must not wait on disk for the next frame; a failed write is retried every frame.
    prefs.Save();
}

bool VORN_ConfigController::SaveDirty() {
    if (!isDirty) return true;
    try {
        platform::Preferences& prefs = player().Prefs();
        prefs.SetString(PREF_KEY_GUEST_UID, GuestId);
        // Throwing skips the remaining writes and leaves isDirty set, so the next frame tries the
        // whole group again; the plain copy, if there is one, survives until then.
        if (!WriteGuestToken()) throw std::runtime_error("protected storage did not take the guest token");
        RemovePlainGuestToken();
        prefs.SetString(PREF_KEY_GUEST_NICKNAME, GuestNickname);
        prefs.SetInt(PREF_KEY_GUEST_PHOTO_INDEX, GuestPhotoIndex);
        prefs.SetString(PREF_KEY_GUEST_PHOTO_URI, GuestPhotoUri);
        prefs.SetInt(PREF_KEY_PLAY_GAME_MUSIC, BoolInt(PlayGameMusic));
        prefs.SetInt(PREF_KEY_PLAY_GAME_SOUND, BoolInt(PlayGameSound));
        prefs.SetInt(PREF_KEY_VIBRATE_LAST_SECONDS, BoolInt(VibrateLastSeconds));
        prefs.SetInt(PREF_KEY_VIBRATE_MY_TURN, BoolInt(VibrateMyTurn));
        // Cleared before the user record saves, so a SaveConfig() call made during that save still
        // counts for the next frame.
        isDirty = false;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_ConfigController.SaveConfig");
        return false;
    } catch (...) {
        VORN_FormatHelper::LogException("VORN_ConfigController.SaveConfig");
        return false;
    }
    // Kept apart from the first block: a failure here is logged, but the device settings are
    // already handed over, so the result stays true and no retry follows.
    try {
        if (VORN_User* user = VORN_User::CurrentUser()) user->SaveConfig();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_ConfigController.SaveConfig user settings");
    } catch (...) {
        VORN_FormatHelper::LogException("VORN_ConfigController.SaveConfig user settings");
    }
    return true;
}

void VORN_ConfigController::SetMusicValue(int value) {
    musicValue = value;
    // Without a music player only the volume call is skipped; the value is still kept and stored.
    if (VORN_BackgroundMusic* music = VORN_BackgroundMusic::Instance())
        music->SetVolume(static_cast<float>(value));
    player().Prefs().SetInt(PREF_KEY_MUSIC_ON, value);
}

void VORN_ConfigController::SetSoundValue(int value) {
    soundValue = value;
    player().Prefs().SetInt(PREF_KEY_SOUND_ON, value);
}

bool VORN_ConfigController::ShowLoginPassword() const {
    return player().Prefs().GetInt(PREF_KEY_SHOWLOGINPASS, 0) == 1;
}

void VORN_ConfigController::SetShowLoginPassword(bool on) {
    player().Prefs().SetInt(PREF_KEY_SHOWLOGINPASS, BoolInt(on));
}

bool VORN_ConfigController::IsEverRun() const {
    return player().Prefs().GetInt(PREF_KEY_EVER_RUN, 0) > 0;
}

void VORN_ConfigController::SetIsEverRun(bool on) {
    player().Prefs().SetInt(PREF_KEY_EVER_RUN, BoolInt(on));
}

std::shared_ptr<VORN_BringInChips> VORN_ConfigController::BringInChips() {
    if (!m_BringInChips) {
        // Starts from the defaults so that members missing in the stored JSON have a value: the
        // amount begins at min(5000, (100 + 2000) / 2) = 1050. Unreadable JSON changes nothing and
        // leaves these defaults.
        m_BringInChips = std::make_shared<VORN_BringInChips>(BRING_IN_COUNT_DOWN_SECONDS, BRING_IN_OWN_AMOUNT,
                                                             BRING_IN_MIN_AMOUNT, BRING_IN_MAX_AMOUNT);
        platform::Preferences& prefs = player().Prefs();
        if (prefs.HasKey(PREF_KEY_BRING_IN_CHIPS)) {
            std::string json = prefs.GetString(PREF_KEY_BRING_IN_CHIPS, "");
            if (!m_BringInChips->PopulateFromJson(json))
                VORN_FormatHelper::LogException(
                    "VORN_ConfigController.BringInChips: stored choice unreadable");
        }
    }
    // Overrides whatever count-down the JSON or an earlier caller left in the shared object.
    m_BringInChips->CountDownSeconds = BRING_IN_COUNT_DOWN_SECONDS;
    return m_BringInChips;
}

void VORN_ConfigController::SetBringInChips(const std::shared_ptr<VORN_BringInChips>& value) {
    if (value && value != m_BringInChips) {
        // Copying into the held object keeps pointers from earlier BringInChips() calls on the
        // current choice; swapping the pointer would leave them with an outdated one.
        if (m_BringInChips)
            *m_BringInChips = *value;
        else
            m_BringInChips = value;
    }
    StoreBringInChips();
}

void VORN_ConfigController::StoreBringInChips() {
    // Reached when null is passed before any choice exists: nothing is stored.
    if (!m_BringInChips) return;
    player().Prefs().SetString(PREF_KEY_BRING_IN_CHIPS, m_BringInChips->ToJson());
}

void VORN_ConfigController::CleanGuest() {
    GuestId.clear();
    GuestToken.clear();
    GuestNickname.clear();
    GuestPhotoUri.clear();
    // 0 lies below the lowest valid index, so if it is still stored at the next load, an avatar is
    // picked anew. The emptied token makes the coming save delete the protected entry.
    GuestPhotoIndex = 0;
    isDirty = true;
}
