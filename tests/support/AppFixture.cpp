/*
 * Builds the test app in its own world, starts it and switches the consent toggle on before the
 * test body runs.
 */
#include "tests/support/AppFixture.h"

#include "account/LoginUI.h"

namespace testing_support {

namespace {

AppInstanceOptions AppOptions(IAccountService* account) {
    AppInstanceOptions o;
    o.name = "phone";
    o.accountService = account;
    return o;
}

}  // namespace

App::App()
    : instance(world.AddApp(AppOptions(&account))), alerts(&instance.alerts()), m_scope(instance.player()) {
    // Looked up only here because m_scope has by now made this app's player current for the static
    // Instance() call.
    shell = GameManager::Instance();
    Frames(1);  // every component starts
    AcceptTerms(true);
}

void App::AcceptTerms(bool accepted) {
    platform::GameObject* landing = Screen("LoginUI");
    LoginUI* login = landing ? landing->GetComponent<LoginUI>() : nullptr;
    platform::Toggle* toggle = login ? login->ZoneToggle() : nullptr;
    ASSERT_NE(toggle, nullptr) << "no consent toggle on the landing screen";
    toggle->SetIsOn(accepted);
}

}  // namespace testing_support
