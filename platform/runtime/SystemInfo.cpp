/*
 * Holds a settable description of the device behind one mutex, and translates between languages
 * and locale texts. A constant table links each language to its name, code and usual locale; it is
 * read in one direction to name a language and in the other to recognise one. Setting either the
 * language or the locale updates both fields under a single lock, so the two stay in step. The
 * remaining accessors copy a value in or out under the lock, except that the safe area is worked
 * out from the screen size until it has been set.
 */
#include "platform/runtime/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <vector>

namespace platform {

namespace {

// One table row, looked up by language in RowOf and by code in LanguageFromLocale.
struct LanguageRow {
    SystemLanguage language;
    const char* name;
    const char* code;    // ISO 639-1
    const char* locale;  // the usual locale of the language
};

// The first row must stay first, because RowOf falls back to it. The three Chinese rows share one
// code, which a search by code cannot tell apart, so LanguageFromLocale settles Chinese before it
// searches. A new SystemLanguage value needs a row here, or it is reported as Unknown.
constexpr LanguageRow kLanguages[] = {
    {SystemLanguage::Unknown, "Unknown", "", ""},
    {SystemLanguage::English, "English", "en", "en-US"},
    {SystemLanguage::Chinese, "Chinese", "zh", "zh"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified", "zh", "zh-CN"},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional", "zh", "zh-TW"},
    {SystemLanguage::Japanese, "Japanese", "ja", "ja-JP"},
    {SystemLanguage::Korean, "Korean", "ko", "ko-KR"},
    {SystemLanguage::French, "French", "fr", "fr-FR"},
    {SystemLanguage::German, "German", "de", "de-DE"},
    {SystemLanguage::Spanish, "Spanish", "es", "es-ES"},
    {SystemLanguage::Portuguese, "Portuguese", "pt", "pt-BR"},
    {SystemLanguage::Italian, "Italian", "it", "it-IT"},
    {SystemLanguage::Russian, "Russian", "ru", "ru-RU"},
    {SystemLanguage::Thai, "Thai", "th", "th-TH"},
    {SystemLanguage::Vietnamese, "Vietnamese", "vi", "vi-VN"},
    {SystemLanguage::Indonesian, "Indonesian", "id", "id-ID"},
    {SystemLanguage::Arabic, "Arabic", "ar", "ar-SA"},
};

// Returns a reference into the constant table, so it stays valid for the whole run. A value
// without a row gets the Unknown row.
const LanguageRow& RowOf(SystemLanguage language) {
    for (const auto& row : kLanguages)
        if (row.language == language) return row;
    return kLanguages[0];
}

// Each digit uses the low 4 bits of one random_device draw, so 32 digits carry 128 bits.
std::string RandomHexId() {
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += kHex[rd() & 15u];
    return id;
}

}  // namespace

// The pointer refers to a string literal: the caller must not free it and may keep it.
const char* SystemLanguageName(SystemLanguage language) {
    return RowOf(language).name;
}

// Takes the language from the first part and, for Chinese, the script or region from the later
// ones. "zh_Hant_TW.UTF-8" becomes "zh-hant-tw", then "zh", "hant" and "tw", and gives
// ChineseTraditional.
SystemLanguage LanguageFromLocale(std::string_view locale) {
    // Split "zh_Hant_TW.UTF-8@x" into lower-cased parts at '-', '_', '.', '@'.
    std::string lower;
    for (char c : locale) {
        // The encoding and modifier say nothing about the language, so reading stops at the first
        // of these marks.
        if (c == '.' || c == '@') break;
        // The cast to unsigned char is required: passing tolower a negative char is undefined
        // behaviour.
        lower += (c == '_') ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets an empty text still yield one empty part. For "ja" the only part ends at 2,
    // start becomes 3 and the loop ends.
    while (start <= lower.size()) {
        size_t dash = lower.find('-', start);
        if (dash == std::string::npos) dash = lower.size();
        parts.push_back(lower.substr(start, dash - start));
        start = dash + 1;
    }
    const std::string& lang = parts.empty() ? lower : parts[0];
    if (lang == "zh") {
        // Starts at index 1, since part 0 is the language itself. Tags must be given in lower
        // case, as the parts are.
        auto has = [&](std::initializer_list<const char*> tags) {
            for (size_t i = 1; i < parts.size(); ++i)
                for (const char* t : tags)
                    if (parts[i] == t) return true;
            return false;
        };
        if (has({"hant", "tw", "hk", "mo"})) return SystemLanguage::ChineseTraditional;
        if (has({"hans", "cn", "sg"})) return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    // The POSIX default locales name no language and count as English; "C.UTF-8" arrives here as
    // "c".
    if (lang == "c" || lang == "posix") return SystemLanguage::English;
    for (const auto& row : kLanguages)
        if (row.language != SystemLanguage::Unknown && lang == row.code) return row.language;
    return SystemLanguage::Unknown;
}

SystemInfo::SystemInfo() : m_deviceUniqueId(RandomHexId()) {}

SystemLanguage SystemInfo::Language() const {
    std::lock_guard lock(m_mutex);
    return m_language;
}

// Replaces any locale text set earlier: after SetLocale("fr_CA"), SetLanguage(French) leaves
// "fr-FR".
void SystemInfo::SetLanguage(SystemLanguage language) {
    std::lock_guard lock(m_mutex);
    m_language = language;
    m_locale = RowOf(language).locale;
}

std::string SystemInfo::Locale() const {
    std::lock_guard lock(m_mutex);
    return m_locale;
}

// Keeps the text exactly as given, so "fr_CA" is stored unchanged beside French. The parsing uses
// no members and is done before the lock is taken.
void SystemInfo::SetLocale(std::string_view locale) {
    SystemLanguage language = LanguageFromLocale(locale);
    std::lock_guard lock(m_mutex);
    m_locale = std::string(locale);
    m_language = language;
}

NetworkReachability SystemInfo::Reachability() const {
    std::lock_guard lock(m_mutex);
    return m_reachability;
}

void SystemInfo::SetReachability(NetworkReachability reachability) {
    std::lock_guard lock(m_mutex);
    m_reachability = reachability;
}

// Defines a getter and setter pair for one text field. The getter returns a copy made under the
// lock, so no reference to a field that another thread may change gets out.
#define VORN_TEXT_FIELD(Getter, Setter, field)        \
    std::string SystemInfo::Getter() const {          \
        std::lock_guard lock(m_mutex);                \
        return field;                                 \
    }                                                 \
    void SystemInfo::Setter(std::string_view value) { \
        std::lock_guard lock(m_mutex);                \
        field = std::string(value);                   \
    }

VORN_TEXT_FIELD(AppVersion, SetAppVersion, m_appVersion)
VORN_TEXT_FIELD(DeviceModel, SetDeviceModel, m_deviceModel)
VORN_TEXT_FIELD(DeviceName, SetDeviceName, m_deviceName)
VORN_TEXT_FIELD(OperatingSystem, SetOperatingSystem, m_operatingSystem)
VORN_TEXT_FIELD(DeviceUniqueId, SetDeviceUniqueId, m_deviceUniqueId)
#undef VORN_TEXT_FIELD

RuntimePlatform SystemInfo::Platform() const {
    std::lock_guard lock(m_mutex);
    return m_platform;
}

void SystemInfo::SetPlatform(RuntimePlatform platform) {
    std::lock_guard lock(m_mutex);
    m_platform = platform;
}

int SystemInfo::ScreenWidth() const {
    std::lock_guard lock(m_mutex);
    return m_screenWidth;
}

int SystemInfo::ScreenHeight() const {
    std::lock_guard lock(m_mutex);
    return m_screenHeight;
}

// Negative sizes are stored as 0. Both values change under one lock, so SafeArea cannot combine an
// old width with a new height.
void SystemInfo::SetScreenSize(int width, int height) {
    std::lock_guard lock(m_mutex);
    m_screenWidth = std::max(width, 0);
    m_screenHeight = std::max(height, 0);
}

float SystemInfo::Dpi() const {
    std::lock_guard lock(m_mutex);
    return m_dpi;
}

void SystemInfo::SetDpi(float dpi) {
    std::lock_guard lock(m_mutex);
    m_dpi = dpi;
}

// The full-screen case is computed on each call rather than stored, which is how it follows size
// changes: 1920 by 1080 gives {0, 0, 1920, 1080}.
PixelRect SystemInfo::SafeArea() const {
    std::lock_guard lock(m_mutex);
    if (m_safeAreaSet) return m_safeArea;
    return PixelRect{0, 0, static_cast<float>(m_screenWidth), static_cast<float>(m_screenHeight)};
}

// A separate flag records that an area was set, so an all-zero rectangle is still a valid setting.
// The area is not clamped to the screen.
void SystemInfo::SetSafeArea(const PixelRect& area) {
    std::lock_guard lock(m_mutex);
    m_safeArea = area;
    m_safeAreaSet = true;
}

void SystemInfo::ResetSafeArea() {
    std::lock_guard lock(m_mutex);
    m_safeAreaSet = false;
}

DeviceOrientation SystemInfo::Orientation() const {
    std::lock_guard lock(m_mutex);
    return m_orientation;
}

void SystemInfo::SetOrientation(DeviceOrientation orientation) {
    std::lock_guard lock(m_mutex);
    m_orientation = orientation;
}

}  // namespace platform
