/*
 * Turns a seat's status into the look of its button, and a press into a seating request. SetStatus
 * stores the status and Refresh applies it to the widgets, while OnSitDown checks the stored
 * status again before it acts.
 */
#include "engine/SitDownButton.h"

#include "engine/NiuNiuBattleGame.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"

void SitDownButton::SetStatus(SitDownStatus status) {
    m_Status = status;
    Refresh();
}

bool SitDownButton::ShowButton() const {
    return m_Status == SitDownStatus::SHOW_ALLOW_SITDOWN || m_Status == SitDownStatus::SHOW_DISALLOW_SITDOWN;
}

void SitDownButton::Refresh() {
    if (!Button) return;
    const bool show = ShowButton();
    Button->gameObject()->SetActive(show);
    // A hidden button keeps its last interactable flag and text state; both are set again when it
    // next shows.
    if (!show) return;
    const bool allow = m_Status == SitDownStatus::SHOW_ALLOW_SITDOWN;
    Button->interactable = allow;
    if (Text) Text->gameObject()->SetActive(allow);
}

void SitDownButton::OnSitDown() {
    // A call in any other status does nothing, not even the sound.
    if (m_Status != SitDownStatus::SHOW_ALLOW_SITDOWN) return;
    if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->PlaySound(Sound);
    // The seating flow is the NiuNiu table game's, which every table game extends.
    if (auto* game = dynamic_cast<NiuNiuBattleGame*>(GameServer)) game->LocalPlayerSitDown(SeatNo);
}

void SitDownButton::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(GameServer);
    map.RemapInPlace(Button);
    map.RemapInPlace(Text);
}
