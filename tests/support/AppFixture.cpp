#include "tests/support/AppFixture.h"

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
    shell = GameManager::Instance();
    Frames(1);  // every component starts
}

}  // namespace testing_support
