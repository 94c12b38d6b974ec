/*
 * Resolves each setting afresh on every call, with no cache: a live VORN_ConfigController wins,
 * then the stored preference, then the default given to Stored.
 */
#include "foundation/audio/VORN_SoundSettings.h"

#include "foundation/core/VORN_ConfigController.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"

namespace {

int Stored(const char* key, int defaultValue) {
    platform::Player* p = platform::Player::Current();
    // Without a current Player the default stands, so effects and music read as on and the volume
    // as 0.
    return p ? p->Prefs().GetInt(key, defaultValue) : defaultValue;
}

}  // namespace

bool VORN_SoundSettings::PlayGameSound() {
    if (auto* c = VORN_ConfigController::Instance()) return c->PlayGameSound;
    // Only a stored 1 means on; any other number reads as off.
    return Stored(VORN_ConfigController::PREF_KEY_PLAY_GAME_SOUND, 1) == 1;
}

bool VORN_SoundSettings::PlayGameMusic() {
    if (auto* c = VORN_ConfigController::Instance()) return c->PlayGameMusic;
    return Stored(VORN_ConfigController::PREF_KEY_PLAY_GAME_MUSIC, 1) == 1;
}

int VORN_SoundSettings::MusicValue() {
    if (auto* c = VORN_ConfigController::Instance()) return c->MusicValue();
    return Stored(VORN_ConfigController::PREF_KEY_MUSIC_ON, 0);
}
