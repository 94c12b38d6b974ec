#include "engine/RoundRules.h"

namespace RoundRules {

int32_t PhaseStage(int32_t currentStage, TablePhase phase, bool on) {
    int32_t begin = 0;
    switch (phase) {
        case TablePhase::Betting:
            begin = static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_PLAYER_BET_BEGIN);
            break;
        case TablePhase::DispatchingCards:
            begin = static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_DISPATCH_CARDS_BEGIN);
            break;
        case TablePhase::PlayingCard:
            begin = static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_PLAY_CARDS_BEGIN);
            break;
        case TablePhase::PlayingResult:
            begin = static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_SHOW_WINLOSE_BEGIN);
            break;
    }
    if (on) return begin;
    return currentStage == begin ? begin + 1 : currentStage;
}

bool IsValidSeatNo(int32_t seatNo, int32_t seatCount) {
    return seatNo >= 1 && seatNo <= seatCount;
}

int32_t NextSeatNo(int32_t seatNo, int32_t seatCount) {
    if (seatCount <= 0) return seatNo + 1;
    // A seat from the wire may be anything; the ring stays within 1..seatCount.
    const int32_t m = ((seatNo % seatCount) + seatCount) % seatCount;
    return m + 1;
}

}  // namespace RoundRules
