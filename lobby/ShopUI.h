#pragma once
// The shop screen: a chip-pack page and a VIP-pass page behind two tab buttons. It first shows the
// chip page.
//
// This first form switches the pages and leaves for the lobby; the product lists come with the
// shop catalogue.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Routine.h"
#include "platform/runtime/Widgets.h"

class ShopUI : public platform::Cloneable<ShopUI> {
public:
    platform::Text* ChipAmountText = nullptr;
    platform::GameObject* ChipProductPage = nullptr;
    platform::GameObject* VipProductPage = nullptr;
    platform::Button* ChipButton = nullptr;
    platform::Button* VipButton = nullptr;

    // Opens the VIP page as soon as the screen is active and enabled (also when it is asked for
    // while the screen is still hidden).
    void ForceShowVipProduct();
    // Tabs: the "Toggle" sound, then the page.
    void OnShowChipProduct();
    void OnShowVipProduct();
    // The "ClosePop" sound, this screen hidden, the lobby shown.
    void BackToLobby();
    // Each tab button is interactable only while the other page is shown.
    void ChangeShopProduct(bool isChipProduct);
    bool IsShowingVipProducts() const;

    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "ShopUI"; }

private:
    static platform::Routine ShowVipWhenActive(platform::Weak<ShopUI> shop);
};
