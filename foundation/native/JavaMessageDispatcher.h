#pragma once
// Delivers the messages queued on the Player's Java bridge to their scene objects, once per frame
// update, oldest first: every receiver component (IJavaMessageReceiver) on the active object of that
// name gets it. A message for an object that does not exist, or that no component takes, is dropped
// with a warning in the engine log, as the engine does. A receiver that throws is logged and the
// remaining receivers and messages still get theirs. Messages sent during delivery wait for the
// next frame.
//
// One per scene, on an object that the scene keeps; without one the bridge's messages wait.

#include <string>

#include "platform/runtime/Component.h"

namespace platform {
class Player;
struct JavaMessage;
}  // namespace platform

class JavaMessageDispatcher : public platform::Cloneable<JavaMessageDispatcher> {
public:
    void Update() override;

    // Delivers one message now (also for plugin forms that answer on the calling thread). False when
    // no receiver took it.
    static bool Deliver(platform::Player& player, const platform::JavaMessage& message);

    std::string TypeName() const override { return "JavaMessageDispatcher"; }
};
