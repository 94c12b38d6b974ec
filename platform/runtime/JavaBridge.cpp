/*
 * Plays the Java side in C++: classes and objects hold functions and field values under names, and
 * the bridge looks them up and runs them. A static call or construction goes through FindClass to
 * a JavaClass, while Call goes straight to the given JavaObject. Each such call is logged with its
 * arguments and whether it threw, and its failures surface as JavaException with a Java
 * throwable's name at the start of the text. Registered functions run with the class and object
 * locks released, so they may call back in. Messages take a separate path, queued by SendMessage
 * until TakePendingMessages collects them.
 */
#include "platform/runtime/JavaBridge.h"

namespace platform {

// ---- JavaValue ----

bool JavaValue::IsNull() const {
    // A JavaValue holds either a plain Value, which knows its own null, or an object pointer,
    // which may be null too. Both count as a Java null.
    if (auto v = std::get_if<Value>(&m_v)) return v->IsNull();
    return std::get<JavaObjectPtr>(m_v) == nullptr;
}

JavaObjectPtr JavaValue::AsObject() const {
    if (auto o = std::get_if<JavaObjectPtr>(&m_v)) return *o;
    // A plain value and a null object both come out as null here, so the result alone doesn't tell
    // them apart.
    return nullptr;
}

std::optional<bool> JavaValue::AsBool() const {
    // This and the readers below give an empty result for a JavaValue that holds an object, and
    // otherwise leave the type check to Value.
    return AsValue() ? AsValue()->AsBool() : std::nullopt;
}
std::optional<int32_t> JavaValue::AsInt32() const {
    return AsValue() ? AsValue()->AsInt32() : std::nullopt;
}
std::optional<int64_t> JavaValue::AsInt64() const {
    return AsValue() ? AsValue()->AsInt64() : std::nullopt;
}
std::optional<float> JavaValue::AsFloat32() const {
    return AsValue() ? AsValue()->AsFloat32() : std::nullopt;
}
std::optional<double> JavaValue::AsFloat64() const {
    return AsValue() ? AsValue()->AsFloat64() : std::nullopt;
}
const std::string* JavaValue::AsString() const {
    return AsValue() ? AsValue()->AsString() : nullptr;
}

// ---- JavaObject ----

JavaObject::JavaObject(std::string className) : m_className(std::move(className)) {}
JavaObject::~JavaObject() = default;

void JavaObject::DefineMethod(std::string name, JavaMethod method) {
    std::lock_guard lock(m_mutex);
    // Defining a name again replaces the earlier method, so there is one per name and no overloads
    // by argument type.
    m_methods.insert_or_assign(std::move(name), std::move(method));
}

bool JavaObject::HasMethod(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    // True also for a name defined with an empty function, which Invoke accepts.
    return m_methods.find(name) != m_methods.end();
}

void JavaObject::SetField(std::string name, JavaValue value) {
    std::lock_guard lock(m_mutex);
    m_fields.insert_or_assign(std::move(name), std::move(value));
}

JavaValue JavaObject::GetField(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    auto it = m_fields.find(name);
    if (it == m_fields.end())
        throw JavaException("java.lang.NoSuchFieldError: " + m_className + "." + std::string(name));
    // The copy is made before the lock is released, so a SetField on another thread can't change
    // it halfway.
    return it->second;
}

JavaValue JavaObject::Invoke(std::string_view method, const JavaArgs& args) {
    JavaMethod fn;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_methods.find(method);
        if (it == m_methods.end())
            throw JavaException("java.lang.NoSuchMethodError: " + m_className + "." + std::string(method));
        // The function is copied under the lock and run after it. It may therefore call this
        // object again, or even redefine its own name, without deadlock and without destroying the
        // function being run.
        fn = it->second;
    }
    // An empty function acts as a method that does nothing and returns a default JavaValue; a name
    // that was not defined throws above instead.
    return fn ? fn(args) : JavaValue();
}

// ---- JavaClass ----

JavaClass::JavaClass(std::string name) : m_name(std::move(name)) {}
JavaClass::~JavaClass() = default;

void JavaClass::DefineStaticMethod(std::string name, JavaMethod method) {
    std::lock_guard lock(m_mutex);
    m_methods.insert_or_assign(std::move(name), std::move(method));
}

void JavaClass::SetStaticField(std::string name, JavaValue value) {
    std::lock_guard lock(m_mutex);
    // Creates the field if it is new, so setting a static field doesn't fail for an unknown name
    // as reading one does.
    m_fields.insert_or_assign(std::move(name), std::move(value));
}

bool JavaClass::HasStaticField(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    return m_fields.find(name) != m_fields.end();
}

void JavaClass::DefineConstructor(Constructor constructor) {
    std::lock_guard lock(m_mutex);
    // There is one constructor per class; a later one replaces it, and an empty one brings back
    // the plain object that Construct makes by default.
    m_constructor = std::move(constructor);
}

JavaValue JavaClass::InvokeStatic(std::string_view method, const JavaArgs& args) {
    JavaMethod fn;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_methods.find(method);
        if (it == m_methods.end())
            throw JavaException("java.lang.NoSuchMethodError: " + m_name + "." + std::string(method));
        // Copied out and run without the lock, for the same reason as in JavaObject::Invoke.
        fn = it->second;
    }
    return fn ? fn(args) : JavaValue();
}

JavaValue JavaClass::GetStatic(std::string_view field) const {
    std::lock_guard lock(m_mutex);
    auto it = m_fields.find(field);
    if (it == m_fields.end())
        throw JavaException("java.lang.NoSuchFieldError: " + m_name + "." + std::string(field));
    return it->second;
}

JavaObjectPtr JavaClass::Construct(const JavaArgs& args) {
    Constructor ctor;
    {
        std::lock_guard lock(m_mutex);
        ctor = m_constructor;
    }
    // Without a constructor the result is a bare object that carries the class name and has no
    // methods or fields yet.
    if (!ctor) return std::make_shared<JavaObject>(m_name);
    auto object = ctor(args);
    // A constructor that returns null counts as a failure, so callers of Construct don't receive a
    // null object.
    if (!object) throw JavaException("java.lang.InstantiationException: " + m_name);
    return object;
}

// ---- JavaBridge ----

const char* JavaCallKindName(JavaCallKind kind) {
    switch (kind) {
        case JavaCallKind::StaticMethod:
            return "StaticMethod";
        case JavaCallKind::GetStaticField:
            return "GetStaticField";
        case JavaCallKind::SetStaticField:
            return "SetStaticField";
        case JavaCallKind::Construct:
            return "Construct";
        case JavaCallKind::Method:
            return "Method";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

void JavaBridge::RegisterClass(std::string name, std::shared_ptr<JavaClass> javaClass) {
    std::lock_guard lock(m_mutex);
    // Registering a null pointer removes the name, so a null class is not stored and FindClass
    // returns null only for unknown names.
    if (javaClass)
        m_classes.insert_or_assign(std::move(name), std::move(javaClass));
    else
        m_classes.erase(name);
}

void JavaBridge::UnregisterClass(std::string_view name) {
    std::lock_guard lock(m_mutex);
    // An unknown name is ignored. A call already running on the class is not disturbed, as it
    // holds its own shared pointer from FindClass.
    if (auto it = m_classes.find(name); it != m_classes.end()) m_classes.erase(it);
}

bool JavaBridge::HasClass(std::string_view name) const {
    return FindClass(name) != nullptr;
}

std::shared_ptr<JavaClass> JavaBridge::FindClass(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    auto it = m_classes.find(name);
    return it == m_classes.end() ? nullptr : it->second;
}

void JavaBridge::Record(JavaCallKind kind, std::string_view className, std::string_view member, JavaArgs args,
                        bool threw) {
    std::lock_guard lock(m_mutex);
    // The names are copied into strings because the views may not outlive the call. Entries pile
    // up until ClearCalls.
    m_calls.push_back(JavaCall{kind, std::string(className), std::string(member), std::move(args), threw});
}

namespace {
// Runs one bridge call, recording it whether or not it throws; anything a fake throws that is not
// a JavaException surfaces as one, as a Java throwable would.
template <class F>
auto Recorded(F&& body, const std::function<void(bool)>& record) -> decltype(body()) {
    // Recording happens after the body ends, so the log is in order of completion: if a method
    // makes a bridge call of its own, the inner call is listed before the outer one.
    try {
        // A void body, as in SetStatic, has no result to hold while the call is recorded, so it
        // needs its own branch.
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            record(false);
        } else {
            auto result = body();
            record(false);
            return result;
        }
    } catch (const JavaException&) {
        record(true);
        // Rethrows the same exception, keeping its text and any derived type.
        throw;
    } catch (const std::exception& e) {
        record(true);
        // A std::out_of_range with the text "bad index" arrives as "java.lang.RuntimeException:
        // bad index".
        throw JavaException(std::string("java.lang.RuntimeException: ") + e.what());
    } catch (...) {
        record(true);
        throw JavaException("java.lang.RuntimeException");
    }
}

JavaException ClassNotFound(std::string_view name) {
    return JavaException("java.lang.ClassNotFoundException: " + std::string(name));
}
}  // namespace

JavaValue JavaBridge::CallStatic(std::string_view className, std::string_view method, JavaArgs args) {
    return Recorded(
        [&] {
            auto cls = FindClass(className);
            // Thrown inside the body, so a call to an unknown class is recorded too, marked as
            // having thrown.
            if (!cls) throw ClassNotFound(className);
            // The arguments are passed on without being moved from, because the record made
            // afterwards still needs them.
            return cls->InvokeStatic(method, args);
        },
        [&](bool threw) { Record(JavaCallKind::StaticMethod, className, method, args, threw); });
}

JavaValue JavaBridge::GetStatic(std::string_view className, std::string_view field) {
    return Recorded(
        [&] {
            auto cls = FindClass(className);
            if (!cls) throw ClassNotFound(className);
            return cls->GetStatic(field);
        },
        [&](bool threw) { Record(JavaCallKind::GetStaticField, className, field, {}, threw); });
}

void JavaBridge::SetStatic(std::string_view className, std::string_view field, JavaValue value) {
    Recorded(
        [&] {
            auto cls = FindClass(className);
            if (!cls) throw ClassNotFound(className);
            // The value is copied into the class, which leaves `value` intact to be recorded as
            // the call's single argument.
            cls->SetStaticField(std::string(field), value);
        },
        [&](bool threw) { Record(JavaCallKind::SetStaticField, className, field, {value}, threw); });
}

JavaObjectPtr JavaBridge::NewObject(std::string_view className, JavaArgs args) {
    return Recorded(
        [&] {
            auto cls = FindClass(className);
            if (!cls) throw ClassNotFound(className);
            return cls->Construct(args);
        },
        [&](bool threw) { Record(JavaCallKind::Construct, className, "", args, threw); });
}

JavaValue JavaBridge::Call(const JavaObjectPtr& object, std::string_view method, JavaArgs args) {
    return Recorded(
        [&] {
            // A call on null fails as it would in Java, with the method name in the text. The
            // record then has an empty class name, since there is no object to ask.
            if (!object) throw JavaException("java.lang.NullPointerException: " + std::string(method));
            return object->Invoke(method, args);
        },
        [&](bool threw) {
            Record(JavaCallKind::Method, object ? object->ClassName() : std::string(), method, args, threw);
        });
}

void JavaBridge::SendMessage(std::string_view objectName, std::string_view methodName,
                             std::string_view text) {
    std::lock_guard lock(m_mutex);
    // Nothing is delivered here; the message waits, in sending order, for TakePendingMessages.
    m_messages.push_back(JavaMessage{std::string(objectName), std::string(methodName), std::string(text)});
}

std::vector<JavaMessage> JavaBridge::PendingMessages() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy and leaves the queue as it is, so looking at the messages doesn't consume
    // them.
    return m_messages;
}

std::vector<JavaMessage> JavaBridge::TakePendingMessages() {
    std::lock_guard lock(m_mutex);
    std::vector<JavaMessage> out;
    // Reading and emptying happen under one lock, so a message sent meanwhile from another thread
    // lands either in this batch or in the next, not in both and not in neither.
    out.swap(m_messages);
    return out;
}

std::vector<JavaCall> JavaBridge::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<JavaCall> JavaBridge::CallsOf(std::string_view member) const {
    std::lock_guard lock(m_mutex);
    std::vector<JavaCall> out;
    for (const auto& c : m_calls)
        if (c.member == member) out.push_back(c);
    return out;
}

void JavaBridge::ClearCalls() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

}  // namespace platform
