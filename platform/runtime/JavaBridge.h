#pragma once
// Stand-in for the Android Java bridge. Off a phone no Java class exists: every call to a class
// that was not registered throws JavaException, as the real bridge fails on a desktop. Tests and
// the SDK stand-ins register fake classes by their Java names, with static methods, static fields,
// constructors and instance objects whose methods take and return typed values. Objects made on
// the app side (listener proxies) are JavaObjects too and can be passed as arguments.
//
// Every call through the bridge is recorded. A fake answers the app the way Java code does: by a
// message to a named scene object (object name, method name, one text), queued here until the
// Player delivers it on its main thread.
//
// Thread-safe: Java-side threads may call back and send messages. No lock is held while a fake's
// method runs, so a fake may call the bridge again.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Value.h"

namespace platform {

class JavaObject;
using JavaObjectPtr = std::shared_ptr<JavaObject>;

// A Java exception surfacing on the app side (class not found, no such method, null object, or
// thrown by a fake).
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An argument or result: a typed value (null included) or a Java object reference.
class JavaValue {
public:
    JavaValue() = default;
    JavaValue(Value v) : m_v(std::move(v)) {}
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, JavaValue> && !std::is_same_v<std::decay_t<T>, Value> &&
             !std::is_same_v<std::decay_t<T>, JavaObjectPtr> && std::is_constructible_v<Value, T>)
        JavaValue(T&& v)
        : m_v(Value(std::forward<T>(v))) {}
    template <class T>
    requires std::is_base_of_v<JavaObject, T> JavaValue(std::shared_ptr<T> object)
        : m_v(JavaObjectPtr(std::move(object))) {}

    // A null value or a null object reference.
    bool IsNull() const;
    bool IsObject() const { return std::holds_alternative<JavaObjectPtr>(m_v); }
    // none for an object reference
    const Value* AsValue() const { return std::get_if<Value>(&m_v); }
    // null unless this is an object reference
    JavaObjectPtr AsObject() const;

    std::optional<bool> AsBool() const;
    std::optional<int32_t> AsInt32() const;
    std::optional<int64_t> AsInt64() const;
    std::optional<float> AsFloat32() const;
    std::optional<double> AsFloat64() const;
    const std::string* AsString() const;

    bool operator==(const JavaValue& o) const { return m_v == o.m_v; }

private:
    std::variant<Value, JavaObjectPtr> m_v;
};

using JavaArgs = std::vector<JavaValue>;
using JavaMethod = std::function<JavaValue(const JavaArgs& args)>;

// An instance of a Java class: methods and fields by name. Fakes either define methods or
// override Invoke.
class JavaObject {
public:
    explicit JavaObject(std::string className);
    virtual ~JavaObject();
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;

    const std::string& ClassName() const { return m_className; }

    void DefineMethod(std::string name, JavaMethod method);
    bool HasMethod(std::string_view name) const;
    void SetField(std::string name, JavaValue value);
    // Throws JavaException (NoSuchFieldError) when there is no such field.
    JavaValue GetField(std::string_view name) const;

    // Runs a method; throws JavaException (NoSuchMethodError) when there is none.
    virtual JavaValue Invoke(std::string_view method, const JavaArgs& args);

private:
    std::string m_className;
    mutable std::mutex m_mutex;
    std::map<std::string, JavaMethod, std::less<>> m_methods;
    std::map<std::string, JavaValue, std::less<>> m_fields;
};

// A fake Java class: static methods, static fields and a constructor.
class JavaClass {
public:
    using Constructor = std::function<JavaObjectPtr(const JavaArgs& args)>;

    explicit JavaClass(std::string name);
    virtual ~JavaClass();
    JavaClass(const JavaClass&) = delete;
    JavaClass& operator=(const JavaClass&) = delete;

    const std::string& Name() const { return m_name; }

    void DefineStaticMethod(std::string name, JavaMethod method);
    void SetStaticField(std::string name, JavaValue value);
    bool HasStaticField(std::string_view name) const;
    // Without a constructor, NewObject makes a plain JavaObject of this class.
    void DefineConstructor(Constructor constructor);

    // These throw JavaException when the member does not exist.
    virtual JavaValue InvokeStatic(std::string_view method, const JavaArgs& args);
    virtual JavaValue GetStatic(std::string_view field) const;
    virtual JavaObjectPtr Construct(const JavaArgs& args);

private:
    std::string m_name;
    mutable std::mutex m_mutex;
    std::map<std::string, JavaMethod, std::less<>> m_methods;
    std::map<std::string, JavaValue, std::less<>> m_fields;
    Constructor m_constructor;
};

enum class JavaCallKind { StaticMethod, GetStaticField, SetStaticField, Construct, Method };

const char* JavaCallKindName(JavaCallKind kind);

struct JavaCall {
    JavaCallKind kind;
    std::string className;  // of the object for Method
    std::string member;     // method or field name; empty for Construct
    JavaArgs args;          // the value for SetStaticField
    bool threw;             // the call ended with a JavaException
};

// A message from the Java side to a scene object.
struct JavaMessage {
    std::string objectName;
    std::string methodName;
    std::string text;
    bool operator==(const JavaMessage&) const = default;
};

class JavaBridge {
public:
    void RegisterClass(std::string name, std::shared_ptr<JavaClass> javaClass);
    void UnregisterClass(std::string_view name);
    bool HasClass(std::string_view name) const;

    // All of these throw JavaException: ClassNotFoundException for an unregistered class, and
    // whatever the fake throws.
    JavaValue CallStatic(std::string_view className, std::string_view method, JavaArgs args = {});
    JavaValue GetStatic(std::string_view className, std::string_view field);
    void SetStatic(std::string_view className, std::string_view field, JavaValue value);
    JavaObjectPtr NewObject(std::string_view className, JavaArgs args = {});
    // NullPointerException for a null object.
    JavaValue Call(const JavaObjectPtr& object, std::string_view method, JavaArgs args = {});

    // From the Java side (any thread): queue a message for a named scene object.
    void SendMessage(std::string_view objectName, std::string_view methodName, std::string_view text);
    std::vector<JavaMessage> PendingMessages() const;
    // Removes and returns the queued messages, oldest first (the Player delivers them).
    std::vector<JavaMessage> TakePendingMessages();

    std::vector<JavaCall> Calls() const;
    // Calls of one member (method or field name), in order.
    std::vector<JavaCall> CallsOf(std::string_view member) const;
    void ClearCalls();

private:
    std::shared_ptr<JavaClass> FindClass(std::string_view name) const;
    void Record(JavaCallKind kind, std::string_view className, std::string_view member, JavaArgs args,
                bool threw);

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<JavaClass>, std::less<>> m_classes;
    std::vector<JavaCall> m_calls;
    std::vector<JavaMessage> m_messages;
};

}  // namespace platform
