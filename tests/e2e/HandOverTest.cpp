// Completions on worker threads reach the app while its main thread runs frames: the calls the app
// allows from any thread (sounds, the busy mask, notices, toasts) find their instances through the
// registry and hand their work to the main thread. The ThreadSanitizer build runs this with both
// threads busy at once.

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "platform/runtime/Device.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;

TEST(HandOver, WorkersReachTheAppWhileItRunsFrames) {
    App app;
    platform::Player& player = app.player();
    const int deals = app.Played("DealCard");
    const size_t toasts = player.Device().Toasts().size();
    constexpr int kCalls = 200;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        platform::PlayerScope scope(player);
        for (int i = 0; i < kCalls; ++i) {
            VORN_SoundBase::Instance()->PlayDealCardSound();
            VORN_PopupManager::Instance()->ShowMask(i % 2 == 0, false, false);
            VORN_NativePlugController::Instance()->ShowToast("toast " + std::to_string(i), true);
            GameManager::ShowErrorMessage("notice " + std::to_string(i % 3));
            if (i % 10 == 9) GameManager::HideErrorMessage();
        }
        done = true;
    });
    while (!done) app.Frames(1);
    worker.join();
    app.Frames(2);
    EXPECT_EQ(app.Played("DealCard"), deals + kCalls);
    EXPECT_EQ(player.Device().Toasts().size(), toasts + kCalls);
    EXPECT_FALSE(app.MaskShown());  // the last call hid it
}

}  // namespace
