/*
 * Flips either the sound or the music setting of the shared sound controller on a click, then
 * redraws button, icon and text from the controller's state, which is the only place the setting
 * is held.
 */
#include "slotkit/GUIMusicSoundButtonBehavior.h"

#include "slotkit/SlotSoundController.h"

namespace Kesh {

void GUIMusicSoundButtonBehavior::Start() {
    if (platform::Button* b = GetComponent<platform::Button>()) {
        // Earlier listeners of both kinds are dropped, since a second toggle on the same click
        // would undo the first.
        b->onClick.RemoveAllPersistentListeners();
        b->onClick.RemoveAllListeners();
        // The weak reference makes a click harmless once this component is gone.
        platform::Weak<GUIMusicSoundButtonBehavior> self(this);
        b->onClick.AddListener([self]() {
            if (auto* s = self.get()) s->Button_Click();
        });
    }
    Refresh();
}

void GUIMusicSoundButtonBehavior::Button_Click() {
    if (SlotSoundController* sm = SlotSoundController::Instance()) {
        if (soundOrMusic == SoundMusic::Sound)
            sm->SetSound(!sm->SoundOn());
        else
            sm->SetMusic(!sm->MusicOn());
    }
    Refresh();
}

void GUIMusicSoundButtonBehavior::Refresh() {
    SlotSoundController* sm = SlotSoundController::Instance();
    // Without a controller the button shows its off look.
    const bool on = sm && (soundOrMusic == SoundMusic::Sound ? sm->SoundOn() : sm->MusicOn());
    if (platform::Image* img = GetComponent<platform::Image>())
        img->sprite = on ? buttonSpriteOn : buttonSpriteOff;
    if (iconOnOff) iconOnOff->sprite = on ? iconSpriteOn : iconSpriteOff;
    if (textOnOff) textOnOff->text = on ? textOn : textOff;
}

// Points a clone at its own icon and text instead of those of the source.
void GUIMusicSoundButtonBehavior::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(iconOnOff);
    map.RemapInPlace(textOnOff);
}

}  // namespace Kesh
