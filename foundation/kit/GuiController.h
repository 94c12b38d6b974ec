#pragma once
// The kit's window controller: windows are made from templates under the controller's object,
// animated in, kept in PopupsList from the end of their in-animation until they close, and
// destroyed when they close. Message boxes and timed messages are windows of the same kind.

#include <functional>
#include <string>
#include <vector>

#include "foundation/kit/PopUpsController.h"
#include "foundation/kit/WarningMessController.h"
#include "platform/runtime/Component.h"

namespace Kesh {

class GuiController : public platform::Cloneable<GuiController> {
public:
    platform::GameObject* MessageWindowPrefab = nullptr;  // message boxes made without a template
    std::vector<platform::Weak<PopUpsController>> PopupsList;

    // Shows the template under this object; null for a missing template or one without a window.
    PopUpsController* ShowPopUp(const platform::GameObject* windowTemplate);

    WarningMessController* ShowMessageWithCloseButton(const std::string& caption, const std::string& message,
                                                      std::function<void()> cancelCallBack);
    WarningMessController* ShowMessageWithYesNoCloseButton(const platform::GameObject* messageTemplate,
                                                           const std::string& caption,
                                                           const std::string& message,
                                                           std::function<void()> yesCallBack,
                                                           std::function<void()> cancelCallBack,
                                                           std::function<void()> noCallBack);
    WarningMessController* CreateMessage(const platform::GameObject* messageTemplate,
                                         const std::string& caption, const std::string& message,
                                         std::function<void()> yesCallBack,
                                         std::function<void()> cancelCallBack,
                                         std::function<void()> noCallBack);
    // A box without buttons, shown for showTime seconds; completeCallBack runs before it closes.
    void ShowMessage(const std::string& caption, const std::string& message, float showTime,
                     std::function<void()> completeCallBack);
    void ShowMessage(const platform::GameObject* messageTemplate, const std::string& caption,
                     const std::string& message, float showTime, std::function<void()> completeCallBack);

    bool HasNoPopUp() const;
    // The open windows that still exist, oldest first.
    std::vector<PopUpsController*> OpenWindows() const;

    void PopUpOpenEventHandler(PopUpsController* window);
    // Takes the window out of the list and destroys it.
    void PopUpCloseEventHandler(PopUpsController* window);

    // Instantiates the template under `parent`, places its panel and disables its controls.
    static PopUpsController* CreateWindow(const platform::GameObject* windowTemplate,
                                          platform::GameObject* parent);

    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::GuiController"; }

private:
    platform::Routine ShowMessageRoutine(const platform::GameObject* messageTemplate, std::string caption,
                                         std::string message, float showTime,
                                         std::function<void()> completeCallBack);
};

}  // namespace Kesh
