/*
 * Registers the component as the Player's daily-reward controller in Awake and withdraws it in
 * OnDestroy, so Instance can find it in between; the popup query and the reward preparation are
 * fixed, empty answers.
 */
#include "lobby/VORN_DailyRewardController.h"

#include "platform/runtime/Player.h"

VORN_DailyRewardController* VORN_DailyRewardController::Instance() {
    return platform::CurrentInstance<VORN_DailyRewardController>();
}

bool VORN_DailyRewardController::IsVisible() const {
    return false;
}

void VORN_DailyRewardController::PrepareDailyReward(VORN_User* /*user*/) {}

void VORN_DailyRewardController::Awake() {
    player().Registry().SetInstance<VORN_DailyRewardController>(this);
}

void VORN_DailyRewardController::OnDestroy() {
    player().Registry().ClearInstance<VORN_DailyRewardController>(this);
}
