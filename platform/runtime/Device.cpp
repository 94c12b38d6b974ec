/*
 * Keeps in-memory logs of device requests. Writers append copies of their arguments under m_mutex,
 * and readers return copies made under the same lock, so a caller can walk a result while other
 * threads go on recording.
 */
#include "platform/runtime/Device.h"

namespace platform {

void DeviceRecorder::OpenURL(std::string_view url) {
    std::lock_guard lock(m_mutex);
    m_urls.emplace_back(url);
}

void DeviceRecorder::Vibrate() {
    std::lock_guard lock(m_mutex);
    ++m_vibrations;
}

void DeviceRecorder::ShowToast(std::string_view message, bool isShort) {
    std::lock_guard lock(m_mutex);
    m_toasts.push_back(ToastRecord{std::string(message), isShort});
}

void DeviceRecorder::Share(std::string_view subject, std::string_view text, std::string_view filePath) {
    std::lock_guard lock(m_mutex);
    m_shares.push_back(ShareRecord{std::string(subject), std::string(text), std::string(filePath)});
}

std::vector<std::string> DeviceRecorder::OpenedUrls() const {
    std::lock_guard lock(m_mutex);
    return m_urls;
}

int DeviceRecorder::VibrateCount() const {
    std::lock_guard lock(m_mutex);
    return m_vibrations;
}

std::vector<ToastRecord> DeviceRecorder::Toasts() const {
    std::lock_guard lock(m_mutex);
    return m_toasts;
}

std::vector<ShareRecord> DeviceRecorder::Shares() const {
    std::lock_guard lock(m_mutex);
    return m_shares;
}

// Resets everything under one hold of the lock, so a request from another thread lands wholly
// before or wholly after the reset.
void DeviceRecorder::Clear() {
    std::lock_guard lock(m_mutex);
    m_urls.clear();
    m_vibrations = 0;
    m_toasts.clear();
    m_shares.clear();
}

}  // namespace platform
