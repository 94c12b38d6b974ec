#pragma once
// The iPhone form of the alert plugin: the base's behaviour throughout. The factory never makes it.

#include "foundation/native/Alert_Base.h"

namespace Vorn::Plugins {

class Alert_iOS : public Alert_Base {
public:
    using Alert_Base::Alert_Base;
};

}  // namespace Vorn::Plugins
