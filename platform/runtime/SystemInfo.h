#pragma once
// What the player knows about the device: system language and locale, network reachability,
// app version, device model and id, platform, screen size, DPI, safe area and orientation.
// Every field is settable so tests can play any device; the defaults describe a phone on
// Android. Thread-safe: workers may read it while the main thread changes it.

#include <mutex>
#include <string>
#include <string_view>

namespace platform {

enum class SystemLanguage {
    Unknown,
    English,
    Chinese,  // Chinese without a script
    ChineseSimplified,
    ChineseTraditional,
    Japanese,
    Korean,
    French,
    German,
    Spanish,
    Portuguese,
    Italian,
    Russian,
    Thai,
    Vietnamese,
    Indonesian,
    Arabic,
};

// "English", "ChineseTraditional", ...
const char* SystemLanguageName(SystemLanguage language);
// The language of a locale text such as "zh-TW", "zh_Hans_CN", "en-US" or "ja_JP.UTF-8": Chinese
// with a Traditional script or region (TW, HK, MO) is ChineseTraditional, with a Simplified one
// (CN, SG) ChineseSimplified, "zh" alone Chinese; unknown languages give Unknown.
SystemLanguage LanguageFromLocale(std::string_view locale);

enum class NetworkReachability { NotReachable, ViaCarrier, ViaLocalArea };

enum class RuntimePlatform { Android, IPhone, Desktop };

enum class DeviceOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    FaceUp,
    FaceDown
};

// A rectangle in screen pixels, origin at the bottom left.
struct PixelRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const PixelRect&) const = default;
};

class SystemInfo {
public:
    SystemInfo();

    SystemLanguage Language() const;
    // Also sets the locale text to the language's usual locale ("en-US", "zh-TW", ...).
    void SetLanguage(SystemLanguage language);
    std::string Locale() const;
    // Sets the locale text and the language it names.
    void SetLocale(std::string_view locale);

    NetworkReachability Reachability() const;
    void SetReachability(NetworkReachability reachability);
    bool IsOnline() const { return Reachability() != NetworkReachability::NotReachable; }

    std::string AppVersion() const;
    void SetAppVersion(std::string_view version);
    std::string DeviceModel() const;
    void SetDeviceModel(std::string_view model);
    std::string DeviceName() const;
    void SetDeviceName(std::string_view name);
    std::string OperatingSystem() const;
    void SetOperatingSystem(std::string_view description);
    // A random 32-hex-digit id per SystemInfo unless set.
    std::string DeviceUniqueId() const;
    void SetDeviceUniqueId(std::string_view id);

    RuntimePlatform Platform() const;
    void SetPlatform(RuntimePlatform platform);
    bool IsEditor() const { return false; }

    int ScreenWidth() const;
    int ScreenHeight() const;
    // The safe area follows the screen while it has not been set on its own.
    void SetScreenSize(int width, int height);
    float Dpi() const;
    void SetDpi(float dpi);
    PixelRect SafeArea() const;
    void SetSafeArea(const PixelRect& area);
    // Back to the full screen, following later screen-size changes.
    void ResetSafeArea();
    DeviceOrientation Orientation() const;
    void SetOrientation(DeviceOrientation orientation);

private:
    mutable std::mutex m_mutex;
    SystemLanguage m_language = SystemLanguage::English;
    std::string m_locale = "en-US";
    NetworkReachability m_reachability = NetworkReachability::ViaLocalArea;
    std::string m_appVersion = "1.0.0";
    std::string m_deviceModel = "Vorn Phone";
    std::string m_deviceName = "Vorn Phone";
    std::string m_operatingSystem = "Android OS 13 / API-33";
    std::string m_deviceUniqueId;
    RuntimePlatform m_platform = RuntimePlatform::Android;
    int m_screenWidth = 1920;
    int m_screenHeight = 1080;
    float m_dpi = 420.0f;
    bool m_safeAreaSet = false;
    PixelRect m_safeArea;
    DeviceOrientation m_orientation = DeviceOrientation::LandscapeLeft;
};

}  // namespace platform
