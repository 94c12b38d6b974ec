/*
 * Switches the shop between its chip and VIP pages and leads back to the lobby. Start, the tab
 * handlers and the forced VIP opening all end in ChangeShopProduct, which sets buttons and pages
 * together. The forced opening goes through a routine that waits for the screen.
 */
#include "lobby/ShopUI.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

void ShopUI::Start() {
    ChangeShopProduct(true);
}

void ShopUI::ChangeShopProduct(bool isChipProduct) {
    if (ChipButton) ChipButton->interactable = !isChipProduct;
    if (VipButton) VipButton->interactable = isChipProduct;
    if (ChipProductPage) ChipProductPage->SetActive(isChipProduct);
    if (VipProductPage) VipProductPage->SetActive(!isChipProduct);
}

bool ShopUI::IsShowingVipProducts() const {
    return VipProductPage && VipProductPage->activeSelf();
}

void ShopUI::OnShowChipProduct() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Toggle);
    ChangeShopProduct(true);
}

void ShopUI::OnShowVipProduct() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Toggle);
    ChangeShopProduct(false);
}

void ShopUI::ForceShowVipProduct() {
    // A routine of the Player, not of this component: the screen may not be active yet.
    player().StartRoutine(ShowVipWhenActive(platform::Weak<ShopUI>(this)));
}

platform::Routine ShopUI::ShowVipWhenActive(platform::Weak<ShopUI> shop) {
    // A named awaiter: g++ 12 mishandles a braced temporary with a lambda inside co_await.
    platform::WaitUntil active{[shop] {
        ShopUI* s = shop.get();
        return !s || (s->isActiveAndEnabled() && s->started());
    }};
    co_await active;
    // The wait also ends when the shop is gone, so the pointer is fetched and checked again before
    // use.
    if (ShopUI* s = shop.get()) s->OnShowVipProduct();
}

void ShopUI::BackToLobby() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    gm->ShowUI(gameObject(), false);
    gm->ShowLobby(true, false, true, true);
}

void ShopUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(ChipAmountText);
    map.RemapInPlace(ChipProductPage);
    map.RemapInPlace(VipProductPage);
    map.RemapInPlace(ChipButton);
    map.RemapInPlace(VipButton);
}
