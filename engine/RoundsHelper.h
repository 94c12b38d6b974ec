#pragma once
// The rounds (tournament) table's helper: matching contestants with bots, the count-down, counting
// rounds, watchers, the end and the prize pool. The table game calls the hooks below at the points
// of its round; the base helper does nothing in them.

#include <memory>
#include <string>

#include "platform/runtime/Component.h"

class GameServerBase;

class RoundsHelper : public platform::Cloneable<RoundsHelper> {
public:
    std::string TypeName() const override;

    // The table game it serves (set by the table screen).
    GameServerBase* GameServer = nullptr;

    // ---- hooks of the table game ----
    virtual void OnRelayStateMachineEvent(const std::string& eventName);
    virtual void BeforeEnterGameRoom();
    virtual void OnEnterGameRoom();
    virtual void BeforeLeaving();
    virtual void OnDisplayPlayers(const std::string& debugTitle);
    virtual void OnNewRound();
    virtual void OnShowWinners();
    virtual void FinishOneRound();
    virtual bool AllowNextGame();
    virtual bool AllowWatch();
    virtual void EndRoundsGame();
    virtual void StopGame();
    // Contestants are being matched (the watchdog is off meanwhile).
    virtual bool IsMatching() const;
};
