#pragma once
// The rounds (tournament) table's helper. Here only its entry point for relayed flow-graph names;
// the table game fills in the rounds later.

#include <string>

#include "platform/runtime/Component.h"

class RoundsHelper : public platform::Cloneable<RoundsHelper> {
public:
    std::string TypeName() const override;

    virtual void OnRelayStateMachineEvent(const std::string& eventName);
};
