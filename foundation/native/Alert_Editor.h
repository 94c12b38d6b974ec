#pragma once
// The editor form of the alert plugin: an alert is answered at once, on the calling thread, as if
// its first button had been pressed. Everything else does nothing.

#include "foundation/native/Alert_Base.h"

namespace Vorn::Plugins {

class Alert_Editor : public Alert_Base {
public:
    using Alert_Base::Alert_Base;

    void ShowAlertWithAttributes(const std::string& title, const std::string& message,
                                 const std::string& buttonTitle,
                                 const std::string& cancelButtonTitle) override;
};

}  // namespace Vorn::Plugins
