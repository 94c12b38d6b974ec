#pragma once
// A component that takes messages which Java-side code sends to its scene object by name (an
// operation name and one text), as the engine's native plugins answer the app.

#include <string>

class IJavaMessageReceiver {
public:
    virtual ~IJavaMessageReceiver() = default;
    // Returns true when the component has an operation of that name (and ran it).
    virtual bool ReceiveJavaMessage(const std::string& methodName, const std::string& text) = 0;
};
