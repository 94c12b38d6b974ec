// The shop: the chip-pack and VIP-pass pages behind their tabs, the balance and the way back.

#include <tuple>

#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "lobby/ShopUI.h"
#include "platform/runtime/Widgets.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

// Wires the shop component to its widgets and gives the shell the screen object. parts.shell must
// already be set. Both tabs call straight into the component, which holds the page pointers it
// needs to switch between them.
void BuildShopScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "ShopUI", false);
    ShopUI* shop = screen->AddComponent<ShopUI>();
    parts.shell->ShopUI = screen;

    shop->ChipAmountText = SceneKit::Label(screen, "ChipAmountText", "0");
    shop->ChipButton = SceneKit::Button(screen, "ChipTab", ScriptLocalization::UI_CHIPS());
    SceneKit::Bind(shop->ChipButton, shop, &ShopUI::OnShowChipProduct);
    shop->VipButton = SceneKit::Button(screen, "VipTab", ScriptLocalization::VIP_PASS());
    SceneKit::Bind(shop->VipButton, shop, &ShopUI::OnShowVipProduct);
    // Each tuple carries the address of a component field, so assigning through page fills that
    // field.
    for (auto [page, name, listName] :
         {std::tuple{&shop->ChipProductPage, "ChipProductPage", "ChipProductListView"},
          std::tuple{&shop->VipProductPage, "VipProductPage", "VipProductListView"}}) {
        *page = screen->CreateChild(name);
        platform::GameObject* list = (*page)->CreateChild(listName);
        // The scroll view sits on the list inside the page, giving for example ChipProductPage,
        // then ChipProductListView, then Content.
        list->AddComponent<platform::ScrollRect>()->content = list->CreateChild("Content");
    }
    SceneKit::Bind(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), shop,
                   &ShopUI::BackToLobby);
}
