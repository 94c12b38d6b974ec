/*
 * Empties the bridge's message queue each update and passes each message to the receivers on the
 * named object. Update and callers with a message of their own share Deliver, so lookup, error
 * handling and warnings are the same for both.
 */
#include "foundation/native/JavaMessageDispatcher.h"

#include <exception>

#include "foundation/native/IJavaMessageReceiver.h"
#include "platform/runtime/JavaBridge.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"

void JavaMessageDispatcher::Update() {
    platform::Player& p = player();
    for (const platform::JavaMessage& message : p.Java().TakePendingMessages()) Deliver(p, message);
}

bool JavaMessageDispatcher::Deliver(platform::Player& player, const platform::JavaMessage& message) {
    platform::GameObject* target = player.FindByName(message.objectName);
    bool taken = false;
    if (target) {
        for (IJavaMessageReceiver* receiver : target->GetComponents<IJavaMessageReceiver>()) {
            try {
                if (receiver->ReceiveJavaMessage(message.methodName, message.text)) taken = true;
            } catch (const std::exception& e) {
                player.LogException(e, "JavaMessage " + message.methodName);
                // A receiver that threw counts as having taken the message, so the logged
                // exception is not followed by a misleading "has no receiver" warning.
                taken = true;
            }
        }
    }
    if (!target)
        player.Log().LogWarning("SendMessage: no object named '" + message.objectName + "'");
    else if (!taken)
        player.Log().LogWarning("SendMessage " + message.methodName + " has no receiver on '" +
                                message.objectName + "'");
    return taken;
}
