/*
 * Walks the player list once and raises the chips of occupants below their bring-in to that
 * amount, if their refill choice and account allow it. For each occupant considered, the refill is
 * first proposed in RefillFromAmount and RefillToAmount, then either booked or set back to zero.
 * The shell is used for logging only, so refills also happen without it.
 */
#include "rooms/VORN_GameChipManager.h"

#include <fmt/format.h>

#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "rooms/VORN_PlayerList.h"

std::string VORN_GameChipManager::TypeName() const {
    return "VORN_GameChipManager";
}

void VORN_GameChipManager::RefillChips(VORN_PlayerList& players) {
    try {
        GameManager* shell = GameManager::Instance();
        for (const auto& p : players) {
            // Empty entries, leaving occupants and those already at or above their bring-in are
            // passed over.
            if (!p || p->IsLeaving || p->ChipAmount >= p->BringInChipAmount) continue;
            if (shell)
                shell->MakeLog(fmt::format("RefillChips-1: SeatNo={}, Nickname={}, AccountChipAmount={}, "
                                           "BringInChipAmount={}, ChipAmount={}, AutoRefillEachRound={}, "
                                           "AutoRefillOnZero={}, RefillAccuAmount={}",
                                           p->SeatNo, p->Nickname, p->AccountChipAmount(),
                                           p->BringInChipAmount, p->ChipAmount, p->AutoRefillEachRound,
                                           p->AutoRefillOnZero, p->RefillAccuAmount),
                               true, false);
            p->RefillFromAmount = 0;
            p->RefillToAmount = 0;
            // If neither choice applies, both amounts stay 0, so need is 0 and nothing is booked.
            if (p->AutoRefillEachRound || (p->AutoRefillOnZero && p->ChipAmount <= 0)) {
                p->RefillFromAmount = p->ChipAmount;
                p->RefillToAmount = p->BringInChipAmount;
            }
            const int64_t need = p->RefillToAmount - p->RefillFromAmount;
            // The account is not reduced here, so earlier refills have to be counted again each
            // time. With a bring-in of 1000, 400 chips left and 500 refilled before, need is 600
            // and the account must hold at least 2100.
            if (need <= 0 || p->AccountChipAmount() < need + p->BringInChipAmount + p->RefillAccuAmount) {
                p->RefillFromAmount = 0;
                p->RefillToAmount = 0;
            } else {
                p->RefillAccuAmount += need;
                p->ChipAmount = p->RefillToAmount;
            }
            if (shell)
                shell->MakeLog(
                    fmt::format("RefillChips-2: SeatNo={}, Nickname={}, AccountChipAmount={}, "
                                "BringInChipAmount={}, ChipAmount={}, RefillFromAmount={}, "
                                "RefillToAmount={}, RefillAccuAmount={}",
                                p->SeatNo, p->Nickname, p->AccountChipAmount(), p->BringInChipAmount,
                                p->ChipAmount, p->RefillFromAmount, p->RefillToAmount, p->RefillAccuAmount),
                    true, false);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_GameChipManager.RefillChips");
    }
}
