#include "engine/NiuNiuBattleGame.h"

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/core/VORN_FormatHelper.h"

namespace {

std::function<void()> GuardedStep(std::string name, std::function<void()> op) {
    return [name = std::move(name), op = std::move(op)] {
        try {
            op();
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(e, name);
        } catch (...) {
            VORN_FormatHelper::LogException(name);
        }
    };
}

}  // namespace

int32_t NiuNiuBattleGame::GetStateOrder(const std::string&) {
    return {};
}
void NiuNiuBattleGame::GotoState(const std::string&, const std::string&, bool) {}
bool NiuNiuBattleGame::CheckPlayerStatus() {
    return {};
}
void NiuNiuBattleGame::OnGameFlagsChanged() {}
void NiuNiuBattleGame::OnGamePlayersChanged() {}
void NiuNiuBattleGame::ShowSnapshot() {}
void NiuNiuBattleGame::ResumeShuffleCards() {}
void NiuNiuBattleGame::ResumeDispatchCards() {}
void NiuNiuBattleGame::ResumeShowCards() {}
void NiuNiuBattleGame::ResumeCheckPlayersForNextGame() {}
bool NiuNiuBattleGame::ResumeState(const std::string&) {
    return {};
}
void NiuNiuBattleGame::RedrawSyncData() {}
void NiuNiuBattleGame::AddFlowSteps(std::unordered_map<std::string, std::function<void()>>& steps) {
    GameServerBase::AddFlowSteps(steps);
    const auto add = [&steps](const char* name, std::function<void()> op) {
        steps[name] = GuardedStep(name, std::move(op));
    };
    add("StartGame", [this] { StartGame(); });
    add("DecideDealer", [this] { DecideDealer(); });
    add("DispatchCards", [this] { DispatchCards(); });
    add("ShowCards", [this] { ShowCards(); });
    add("ShowAllPlayerCards", [this] { ShowAllPlayerCards(); });
    add("DecideWinners", [this] { DecideWinners(); });
    add("ShowWinners", [this] { ShowWinners(); });
    add("RecycleCards", [this] { RecycleCards(); });
    add("RedrawSyncData", [this] { RedrawSyncData(); });
}
