#include "engine/RoundsHelper.h"

std::string RoundsHelper::TypeName() const {
    return "RoundsHelper";
}

void RoundsHelper::OnRelayStateMachineEvent(const std::string& eventName) {
    (void)eventName;
}
