/*
 * Registers the component as the Player's ad controller from Awake until OnDestroy, which is how
 * Instance finds it; requesting an interstitial has no effect.
 */
#include "lobby/VORN_AdController.h"

#include "platform/runtime/Player.h"

VORN_AdController* VORN_AdController::Instance() {
    return platform::CurrentInstance<VORN_AdController>();
}

void VORN_AdController::RequestInterstitial() {}

void VORN_AdController::Awake() {
    player().Registry().SetInstance<VORN_AdController>(this);
}

void VORN_AdController::OnDestroy() {
    player().Registry().ClearInstance<VORN_AdController>(this);
}
