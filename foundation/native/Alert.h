#pragma once
// The scene component that receives the alert plugin's answers (and demonstrates the plugin): it
// makes its own plugin when it starts, named after its own object, so answers come back to it.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/native/Alert_Base.h"
#include "foundation/native/IJavaMessageReceiver.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"
#include "platform/runtime/Widgets.h"

namespace Vorn::Plugins {

class Alert : public platform::Cloneable<Alert>, public IJavaMessageReceiver {
public:
    static constexpr float kProgressSeconds = 5.0f;

    struct Text {
        std::string title;
        std::string message;
        std::string buttonTitle = "Ok";
        std::string cancelButtonTitle = "Cancel";
    };
    using StringEvent = platform::Event<std::string>;

    Text text;
    StringEvent alertDidFinishWithResult;  // the title of the button that closed an alert
    std::unique_ptr<Alert_Base> plugin;

    // The demonstration's counter, per Player (starts at 0).
    static int32_t& index();

    Alert() = default;
    Alert(const Alert& o);  // a copy makes its own plugin when it starts

    void Start() override;
    // The alert with the four texts, then ShowToast().
    void Show();
    // Toast "訊息測試", short on an even index and long on an odd one; the spinner hidden on an odd
    // index, else shown with "載入中..."; then the index grows by one.
    void ShowToast();
    // The spinner with the message, hidden again after 5 seconds.
    void ShowProgress(const std::string& message);
    void HideProgress();
    // Logs "Button '<title>' selected." and raises alertDidFinishWithResult.
    void AlertDidFinishWithResult(const std::string& selectedButtonTitle);

    bool ReceiveJavaMessage(const std::string& methodName, const std::string& text) override;
    void RemapReferences(const platform::CloneMap& map) override {
        alertDidFinishWithResult.RemapReferences(map);
    }
    std::string TypeName() const override { return "Vorn::Plugins::Alert"; }

private:
    Alert_Base& Plugin();
    platform::Routine HideProgressLater(float seconds);
};

}  // namespace Vorn::Plugins
