/*
 * Checks a bridge through which app code calls Java classes by name, with the Java side played by
 * C++ fakes. A test defines methods, fields or a constructor on a JavaClass or JavaObject,
 * registers the class and then calls through the bridge. The bridge records calls, failed ones
 * included, and holds a queue of messages addressed to named objects. Unknown names and exceptions
 * thrown inside a fake both reach the caller as JavaException.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/JavaBridge.h"

using platform::JavaArgs;
using platform::JavaBridge;
using platform::JavaCallKind;
using platform::JavaClass;
using platform::JavaException;
using platform::JavaMessage;
using platform::JavaObject;
using platform::JavaValue;

// With nothing registered, a static call, a static read, a construction and a call on a null
// object all throw. Each is still recorded, with threw set, so a test can see what the app tried.
TEST(JavaBridge, AnUnregisteredClassFailsAsOnADesktop) {
    JavaBridge bridge;
    EXPECT_THROW(bridge.CallStatic("com.vornlabs.Alert", "start", {"Native"}), JavaException);
    EXPECT_THROW(bridge.GetStatic("com.vornlabs.Alert", "instance"), JavaException);
    EXPECT_THROW(bridge.NewObject("com.example.Builder"), JavaException);
    EXPECT_THROW(bridge.Call(nullptr, "moveTaskToBack", {true}), JavaException);
    auto calls = bridge.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, JavaCallKind::StaticMethod);
    EXPECT_EQ(calls[0].className, "com.vornlabs.Alert");
    EXPECT_EQ(calls[0].member, "start");
    EXPECT_EQ(calls[0].args, (JavaArgs{"Native"}));
    for (const auto& c : calls) EXPECT_TRUE(c.threw);
}

// A fake of a plugin class: "start" remembers the answering object, the static field "instance"
// holds the object whose methods the app calls, and an alert answers by a message.
TEST(JavaBridge, AFakeClassAnswersThroughStaticsInstancesAndMessages) {
    JavaBridge bridge;
    auto cls = std::make_shared<JavaClass>("com.vornlabs.Alert");
    auto instance = std::make_shared<JavaObject>("com.vornlabs.Alert");
    // Shared by two lambdas: start writes the name and showAlertWithAttributes reads it. Start has
    // to be called first, or the message would go to an empty name.
    auto receiver = std::make_shared<std::string>();
    cls->DefineStaticMethod("start", [receiver](const JavaArgs& a) {
        *receiver = *a.at(0).AsString();
        return JavaValue();
    });
    cls->SetStaticField("instance", instance);
    instance->DefineMethod("showAlertWithAttributes", [&bridge, receiver](const JavaArgs& a) {
        // Argument 2 of "T", "M", "Ok", "Cancel" is "Ok", and it becomes the text of the message.
        bridge.SendMessage(*receiver, "AlertDidFinishWithResult", *a.at(2).AsString());
        return JavaValue();
    });
    instance->DefineMethod("twice", [](const JavaArgs& a) { return JavaValue(*a.at(0).AsInt32() * 2); });
    bridge.RegisterClass("com.vornlabs.Alert", cls);

    bridge.CallStatic("com.vornlabs.Alert", "start", {"AlertObject"});
    auto obj = bridge.GetStatic("com.vornlabs.Alert", "instance").AsObject();
    ASSERT_EQ(obj, instance);
    bridge.Call(obj, "showAlertWithAttributes", {"T", "M", "Ok", "Cancel"});
    EXPECT_EQ(bridge.Call(obj, "twice", {int32_t{21}}).AsInt32(), 42);
    // The method returned an int32, and AsInt64 does not widen it but gives an empty result.
    EXPECT_FALSE(bridge.Call(obj, "twice", {int32_t{1}}).AsInt64());  // exact types only
    EXPECT_THROW(bridge.Call(obj, "missing"), JavaException);
    EXPECT_THROW(bridge.GetStatic("com.vornlabs.Alert", "nope"), JavaException);

    // PendingMessages looks at the queue and leaves it as it is; TakePendingMessages hands the
    // messages over and empties it.
    EXPECT_EQ(bridge.PendingMessages(),
              (std::vector<JavaMessage>{{"AlertObject", "AlertDidFinishWithResult", "Ok"}}));
    EXPECT_EQ(bridge.TakePendingMessages().size(), 1u);
    EXPECT_TRUE(bridge.PendingMessages().empty());

    auto shows = bridge.CallsOf("showAlertWithAttributes");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].kind, JavaCallKind::Method);
    EXPECT_EQ(shows[0].args.size(), 4u);
    EXPECT_TRUE(bridge.CallsOf("missing").at(0).threw);
}

// App-side proxies are objects too: a fake may call them back from its own thread.
TEST(JavaBridge, ProxiesAreCalledBackFromJavaThreads) {
    JavaBridge bridge;
    auto cls = std::make_shared<JavaClass>("com.example.Consent");
    std::thread javaThread;
    cls->DefineStaticMethod("request", [&](const JavaArgs& a) {
        auto listener = a.at(0).AsObject();
        // The listener is captured by value, so the thread keeps the object alive after request
        // has returned and its arguments are gone.
        javaThread = std::thread([listener] { listener->Invoke("onSuccess", {int32_t{2}}); });
        return JavaValue();
    });
    cls->DefineConstructor([](const JavaArgs& a) {
        auto o = std::make_shared<JavaObject>("com.example.Consent");
        // Without arguments the field gets an empty value; reading a[0] then would go past the
        // end.
        o->SetField("tag", a.empty() ? JavaValue() : a[0]);
        return o;
    });
    bridge.RegisterClass("com.example.Consent", cls);

    auto listener = std::make_shared<JavaObject>("com.example.Consent$Listener");
    listener->DefineMethod("onSuccess", [&](const JavaArgs& a) {
        bridge.SendMessage("Consent", "OnStatus", std::to_string(*a.at(0).AsInt32()));
        return JavaValue();
    });
    bridge.CallStatic("com.example.Consent", "request", {listener});
    // The join makes sure onSuccess has sent its message before the queue is read. It is also
    // needed because destroying a std::thread that is still joinable ends the process.
    javaThread.join();
    EXPECT_EQ(bridge.TakePendingMessages(), (std::vector<JavaMessage>{{"Consent", "OnStatus", "2"}}));

    auto made = bridge.NewObject("com.example.Consent", {"t"});
    EXPECT_EQ(*made->GetField("tag").AsString(), "t");
    EXPECT_TRUE(JavaValue(nullptr).IsNull());
    // An empty object pointer counts as null just as nullptr does, so a fake need not tell them
    // apart.
    EXPECT_TRUE(JavaValue(std::shared_ptr<JavaObject>()).IsNull());
}

TEST(JavaBridge, AnyFailureOfAFakeSurfacesAsAJavaException) {
    JavaBridge bridge;
    auto cls = std::make_shared<JavaClass>("c");
    // Throws a plain standard exception. The bridge turns it into a JavaException and carries its
    // text along, so app code needs one kind of catch.
    cls->DefineStaticMethod("fail", [](const JavaArgs&) -> JavaValue { throw std::out_of_range("index"); });
    bridge.RegisterClass("c", cls);
    try {
        bridge.CallStatic("c", "fail");
        // Reached if the call returns normally; without this line the test would then pass
        // unnoticed.
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_NE(std::string(e.what()).find("index"), std::string::npos);
    }
    bridge.UnregisterClass("c");
    EXPECT_FALSE(bridge.HasClass("c"));
}
