#pragma once
// The phone's own services that the player offers: opening a URL, vibrating, native toasts and
// the share sheet. Nothing leaves the process; every request is recorded for tests (and the
// terminal player prints them). Thread-safe.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ToastRecord {
    std::string message;
    bool isShort;
    bool operator==(const ToastRecord&) const = default;
};

struct ShareRecord {
    std::string subject;
    std::string text;
    std::string filePath;
    bool operator==(const ShareRecord&) const = default;
};

class DeviceRecorder {
public:
    void OpenURL(std::string_view url);
    void Vibrate();
    void ShowToast(std::string_view message, bool isShort);
    void Share(std::string_view subject, std::string_view text, std::string_view filePath = {});

    std::vector<std::string> OpenedUrls() const;
    int VibrateCount() const;
    std::vector<ToastRecord> Toasts() const;
    std::vector<ShareRecord> Shares() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_urls;
    int m_vibrations = 0;
    std::vector<ToastRecord> m_toasts;
    std::vector<ShareRecord> m_shares;
};

}  // namespace platform
