#include "engine/GameServerBase.h"

#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"

std::string GameServerBase::TypeName() const {
    return "GameServerBase";
}

void GameServerBase::Init() {
    if (m_initialized) return;
    m_initialized = true;
    m_gameDataManager = gameObject()->GetComponent<VORN_GameDataManager>();
    m_eventHandler = gameObject()->GetComponent<PunEventHandler>();
    m_eventConverter = gameObject()->GetComponent<PunEventConverter>();
    if (m_eventHandler && m_eventConverter) {
        m_eventHandler->EventHandlerListener = m_eventConverter;
        m_eventHandler->SeatOwners = m_eventConverter;
    }
}

void GameServerBase::SyncGameData(const std::string& debugTitle, SyncDataRange range) {
    if (!m_gameDataManager || !m_gameDataManager->IsMasterClient()) return;
    if (range == SyncDataRange::CARD && m_eventHandler) {
        const auto& deck = m_gameDataManager->CardDeck();
        m_eventHandler->SendGameCommand_UpdateDeckCards(deck->CardValues(), deck->DealtCardCount());
    }
    m_gameDataManager->SyncGameData(debugTitle, range);
}

void GameServerBase::SyncGameData() {
    if (m_gameDataManager) m_gameDataManager->SyncRoomProperties(true);
}

void GameServerBase::DisplayPlayers(const std::string* debugTitle,
                                    const std::vector<platform::Table>* gamePlayers) {
    (void)debugTitle;
    (void)gamePlayers;
}

RoundsHelper* GameServerBase::GetRoundsHelper() {
    return nullptr;
}

int32_t GameServerBase::SeatCount() const {
    if (!CurrentGameTable) return 0;
    switch (CurrentGameTable->TableType) {
        case GAME_TABLE_TYPE::MULTIPLAYERS:
        case GAME_TABLE_TYPE::ROUNDS:
            return 4;
        case GAME_TABLE_TYPE::NONE:
            return 0;
        default:
            return 2;
    }
}

bool GameServerBase::IsSideBetGame() const {
    return CurrentGameTable && CurrentGameTable->TableType == GAME_TABLE_TYPE::SIDE_BET;
}

bool GameServerBase::IsRoundsGame() const {
    return CurrentGameTable && CurrentGameTable->TableType == GAME_TABLE_TYPE::ROUNDS;
}

int32_t GameServerBase::MinGamePlayerCount() const {
    return CurrentGameTable ? CurrentGameTable->MinGamePlayerCount : 0;
}

int32_t GameServerBase::MaxGamePlayerCount() const {
    return CurrentGameTable ? CurrentGameTable->MaxGamePlayerCount : 0;
}

bool GameServerBase::IsGameRunning() const {
    return m_gameDataManager && m_gameDataManager->IsRunningGame();
}

void GameServerBase::JoinPlayer(const std::shared_ptr<VORN_Player>&) {}

std::optional<std::string> GameServerBase::SeatOwnerUserId(int32_t seatNo) const {
    (void)seatNo;
    return std::nullopt;
}

std::optional<platform::Value> GameServerBase::Serialize(const VORN_Player&) {
    return std::nullopt;
}

bool GameServerBase::Deserialize(const platform::Value&, VORN_Player&) {
    return true;
}

void GameServerBase::PlaceBet(int32_t, int64_t, int64_t, int32_t) {}

void GameServerBase::PlayCards(int32_t, const CardList&, const CardList&, const CardList&) {}

int64_t GameServerBase::MinBet() const {
    return 0;
}

int64_t GameServerBase::MaxBet() const {
    return 0;
}

int32_t GameServerBase::BetTimeout() const {
    return 0;
}

int32_t GameServerBase::PlayCardTimeout() const {
    return 0;
}

GameletType GameServerBase::GetGameletType() const {
    return GameletType::NONE;
}

int64_t GameServerBase::RichestOpponentChips(const VORN_Player&) const {
    return 0;
}

bool GameServerBase::IsPlayerInGame(const VORN_Player& player) const {
    return player.SeatNo > 0 && (SeatCount() <= 0 || player.SeatNo <= SeatCount());
}

std::shared_ptr<VORN_Player> GameServerBase::GetLocalPlayer() const {
    return playerManager ? playerManager->GetLocalPlayer() : nullptr;
}

void GameServerBase::SetCurrentGameTable(const GameTableConfig& gameTable) {
    CurrentGameTable = gameTable;
}

void GameServerBase::BeforeEnterGameRoom() {}

void GameServerBase::EnterGameRoom() {
    Init();
    if (!playerManager) return;
    // The lists start from the room: the master counts itself in, any other client reads what the
    // master published.
    playerManager->Reset();
    if (playerManager->IsMasterClient())
        playerManager->EnterLocalPlayer();
    else
        playerManager->SyncRoomProperties(false, false);
}

void GameServerBase::AfterEnterGameRoom() {}

bool GameServerBase::IsDuplicateLogin() const {
    const platform::realtime::Client* client = VORN_RealtimeConnection::CurrentClient();
    if (!client || !client->InRoom() || client->UserId().empty()) return false;
    const auto room = client->CurrentRoom();
    if (!room) return false;
    int same = 0;
    for (const auto& m : room->Members())
        if (m && m->UserId() == client->UserId()) ++same;
    return same > 1;
}
