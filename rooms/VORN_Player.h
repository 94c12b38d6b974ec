#pragma once
// One occupant of a table room (the signed-in user, another user or a bot): identity, table chips,
// seat, seat flags, hands, the bets of the current game and game-specific extra records. Every
// client keeps its own records; the key-value form (Serialize) keeps them equal across the room.
//
// Records that arrive from peers are read strictly: a record with a required key missing, a value
// of another type, or a seat, hand or card value out of range is dropped whole, so a record is never
// half-applied. The user id a record is trusted as is the room member's verified id; a profile id
// that differs from it is not taken.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "cards/PlayerTargetBets.h"
#include "platform/core/DateTime.h"
#include "platform/realtime/RoomMember.h"
#include "platform/runtime/Widgets.h"

namespace platform {
class Table;
class Value;
}  // namespace platform

class GameServerBase;
class GameSerializable;

class VORN_Player {
public:
    // ---- record keys ----
    static constexpr const char* PLAYER_ID = "d";
    static constexpr const char* PLAYER_NICKNAME = "m";
    static constexpr const char* PLAYER_ACCOUNT_CHIPS = "ac";
    static constexpr const char* PLAYER_PIC_INDEX = "p";
    static constexpr const char* PLAYER_PIC_URL = "r";
    static constexpr const char* PLAYER_PIC_USE_BUILTIN = "u";
    static constexpr const char* PLAYER_IS_NPC = "n";
    static constexpr const char* PLAYER_ROUND_COUNT = "rc";
    static constexpr const char* PLAYER_LOCK_SEAT_NO = "ls";
    static constexpr const char* PLAYER_BRINGIN_CHIPS = "bc";
    static constexpr const char* PLAYER_BRINGIN_SEAT_NO = "bs";
    static constexpr const char* PLAYER_BRINGIN_AUTO_REFILL_EACH_ROUND = "br1";
    static constexpr const char* PLAYER_BRINGIN_AUTO_REFILL_ON_ZERO = "br2";
    static constexpr const char* PLAYER_REFILL_FROM_AMOUNT = "rf";
    static constexpr const char* PLAYER_REFILL_TO_AMOUNT = "rt";
    static constexpr const char* PLAYER_REFILL_ACCU_AMOUNT = "ra";
    static constexpr const char* PLAYER_CHIPS = "c";
    static constexpr const char* PLAYER_IS_READY_TO_PLAY = "rp";
    static constexpr const char* PLAYER_IS_PLAYING = "pl";
    static constexpr const char* PLAYER_IS_LEAVING = "v";
    static constexpr const char* PLAYER_IS_CHIP_COMPENSATED = "cc";
    static constexpr const char* PLAYER_SEAT_NO = "sn";
    static constexpr const char* PLAYER_HANDCARDS = "hd";
    static constexpr const char* PLAYER_HANDCOUNT = "hc";
    static constexpr const char* PLAYER_HANDINDEX = "hi";
    static constexpr const char* PLAYER_HANDCARDS_2 = "hd2";
    static constexpr const char* PLAYER_CLOSE_CARDS = "ccs";
    static constexpr const char* PLAYER_SELECTED_CARDS = "hds";
    static constexpr const char* PLAYER_NONSELECTED_CARDS = "hdns";
    static constexpr const char* PLAYER_BET_THINKING_TIME = "bt";
    static constexpr const char* PLAYER_DONE_BET = "db";
    static constexpr const char* PLAYER_PLAY_THINKING_TIME = "pt";
    static constexpr const char* PLAYER_DONE_PLAY = "dp";
    static constexpr const char* PLAYER_DONE_CHECK_PLAY = "dcp";
    static constexpr const char* PLAYER_LAST_WIN_AMOUNT = "lw";
    static constexpr const char* PLAYER_LAST_BET = "lb";
    static constexpr const char* PLAYER_LAST_BET_AMOUNT = "lba";
    static constexpr const char* PLAYER_LAST_BET_UNIT_AMOUNT = "lbu";
    static constexpr const char* PLAYER_TARGET_BETS = "tb";
    static constexpr const char* PLAYER_DONE_SPLIT_CARD = "dsp";
    static constexpr const char* PLAYER_DONE_SHOW_CARD = "dsh";
    static constexpr const char* PLAYER_NET_WIN_AMOUNT = "nwa";
    static constexpr const char* PLAYER_REAL_BET_AMOUNT = "rba";
    static constexpr const char* PLAYER_CREDITED_ROUND = "crr";
    static constexpr const char* PLAYER_GAME_EXTRA = "ge";

    // Bounds of what a record from a peer may hold.
    static constexpr int32_t kMaxSeatNo = 64;
    static constexpr int32_t kMaxHandCount = 2;
    static constexpr size_t kMaxCardsPerList = 64;

    VORN_Player();
    explicit VORN_Player(platform::realtime::MemberPtr member);
    virtual ~VORN_Player() = default;

    virtual std::string ToString() const;
    // Fills the record from data and stores it under key; false (nothing stored) when it does not read.
    virtual bool DeserializeExtData(const platform::Table& data, const std::string& key,
                                    std::shared_ptr<GameSerializable> record);

    // ---- identity ----
    // The cached record of the signed-in user of the current Player, built at first use.
    static std::shared_ptr<VORN_Player> LocalPlayer();
    static void ClearLocalPlayer();
    bool IsLocal() const;
    // The member's verified user id is the signed-in user's.
    static bool IsLocalPlayer(const platform::realtime::MemberPtr& member);
    // A member's verified user id (none for no member or an empty id); a record's "d".
    static std::optional<std::string> GetPlayerId(const platform::realtime::MemberPtr& member);
    static std::optional<std::string> GetPlayerId(const platform::Table& record);
    static std::optional<std::string> DeserializePlayerId(const platform::Table& record);
    bool IsInGame() const;

    // ---- profile ----
    platform::Table ProfileProperties() const;
    void CopyMemberProfile(const platform::realtime::MemberPtr& member);

    // ---- player record ----
    static platform::Table Serialize(GameServerBase* gameServer, const VORN_Player& player);
    // The record read into player (a new one when none is given); none, with player unchanged, when
    // the record does not read.
    static std::shared_ptr<VORN_Player> Deserialize(GameServerBase* gameServer, const platform::Table& data,
                                                    std::shared_ptr<VORN_Player> player);

    // ---- extra records ----
    void SetExtData(const std::string& key, std::shared_ptr<GameSerializable> record);
    std::shared_ptr<GameSerializable> GetExtData(const std::string& key) const;
    platform::Table SerializeExtData() const;

    // ---- hands ----
    CardList& HandCards();
    const CardList& HandCards() const;
    CardList& GetHandCards(int32_t index);
    void DealCard(CardPtr card);
    void ResetHandCards();
    void NewGame(GameServerBase* gameServer);
    CardList TwoCards() const;
    CardList ThreeCards() const;
    CardList FiveCards() const;

    // ---- bets ----
    void CheckBet(float elapsedTime);
    int64_t GetNpcBetAmount() const;
    int64_t RandomBet(int64_t minBet, int64_t maxBet, int64_t defaultBet) const;
    // True when the bet was booked (or, with amount 0 on target 0, when target betting ended). A
    // bet the chips do not cover is refused: nothing changes and nothing is announced.
    bool PlaceBet(int64_t betAmount, int64_t unitAmount, int32_t betTarget, bool skipGameServer,
                  const std::string& debugTitle = {});
    int64_t GetTotalBet(int64_t unitAmount) const;
    bool DoubleBet();
    bool InsureBet();
    void SurrenderBet();
    void RollbackBet();
    bool PlaceSideBet(int64_t betAmount, int64_t unitAmount);
    void WinLoseBet(int64_t netWinAmount, int64_t realBetAmount);
    void OtherDoneBet() { DoneBet = true; }
    void OtherDonePlay() { DonePlay = true; }

    // ---- play ----
    bool AllowCheckPlay(float elapsedTime) const;
    // When allowed, plays the current hand split by the NiuNiu rule into its two groups.
    void CheckPlay(float elapsedTime);
    void PlayCards(const CardList& cards, const CardList& selectedCards, const CardList& nonSelectedCards,
                   bool setOnly);

    // ---- properties ----
    int64_t AccountChipAmount() const;
    void AccountChipAmount(int64_t v) { m_AccountChipAmount = v; }
    float BetThinkingTime() const { return betThinkingTime; }
    void BetThinkingTime(float v) { betThinkingTime = v; }
    float PlayThinkingTime() const { return playThinkingTime; }
    void PlayThinkingTime(float v) { playThinkingTime = v; }
    PlayerTargetBets& GetPlayerTargetBets() { return m_PlayerTargetBets; }
    const PlayerTargetBets& GetPlayerTargetBets() const { return m_PlayerTargetBets; }
    const platform::realtime::MemberPtr& PunPlayer() const { return m_PunPlayer; }
    void PunPlayer(platform::realtime::MemberPtr member) { m_PunPlayer = std::move(member); }
    int32_t SeatIndex() const { return SeatNo - 1; }
    int64_t BringOutAmount() const { return ChipAmount - BringInChipAmount - RefillAccuAmount; }
    const platform::Sprite& PictureSprite() const { return m_PictureSprite; }
    void PictureSprite(platform::Sprite s) { m_PictureSprite = std::move(s); }

    std::string Id;
    std::string Nickname;
    int64_t m_AccountChipAmount = 0;
    int64_t BringInChipAmount = 0;
    int32_t BringInSeatNo = 0;
    bool AutoRefillEachRound = false;
    bool AutoRefillOnZero = false;
    int64_t RefillFromAmount = 0;
    int64_t RefillToAmount = 0;
    int64_t RefillAccuAmount = 0;
    int64_t ChipAmount = 0;
    int32_t PictureIndex = 0;
    // Only ever handed to the image loader, which checks it; never fetched here.
    std::optional<std::string> PictureUrl;
    bool UseBuiltInPicture = false;
    bool IsNpc = false;
    bool IsReadyToPlay = false;
    bool IsPlaying = false;
    bool IsLeaving = false;
    bool IsChipCompensated = false;
    int32_t PlayRoundCount = 0;
    int32_t LockSeatNo = 0;
    platform::DateTime SitDownTime;
    int32_t SeatNo = 0;
    int32_t HandCount = 1;
    int32_t HandIndex = 0;
    CardList FirstHandCards;
    CardList SecondHandCards;
    bool IsCloseCards = false;
    GameServerBase* GameServer = nullptr;
    float betThinkingTime = 0;
    float NextBetThinkingTime = 0;
    float LastBetTime = 0;
    bool DoneBet = false;
    int64_t LastWinAmount = 0;
    float playThinkingTime = 0;
    bool DonePlay = false;
    bool DoneCheckPlay = false;
    int64_t LastBet = 0;
    int64_t LastBetAmount = 0;
    int64_t LastBetUnitAmount = 0;
    PlayerTargetBets m_PlayerTargetBets;
    CardList SelectedCards;
    CardList NonSelectedCards;
    bool DoneSplitCard = false;
    bool DoneShowCard = false;
    int64_t NetWinAmount = 0;
    int64_t RealBetAmount = 0;
    // The round whose results ChipAmount holds (credited by whichever client wrote the record): a
    // client that reads the record back must not credit that round again.
    std::string CreditedRoundId;
    platform::realtime::MemberPtr m_PunPlayer;
    std::map<std::string, std::shared_ptr<GameSerializable>> extData;
    int32_t ActionToken = 0;
    int64_t RoundsFeeAmount = 0;
    int64_t RoundsWinAmount = 0;
    int64_t RoundsPrizeAmount = 0;
    platform::Sprite m_PictureSprite;

private:
    CardList GroupCards(size_t count) const;
};
