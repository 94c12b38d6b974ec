/*
 * Sends each kind of request to a DeviceRecorder and reads them back from its lists and counter,
 * before and after Clear.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/Device.h"

TEST(DeviceRecorder, RecordsEveryRequestInOrder) {
    platform::DeviceRecorder device;
    device.OpenURL("mailto:help@example.com?subject=a%20b");
    device.Vibrate();
    device.ShowToast("hello", true);
    device.ShowToast("world", false);
    device.Share("s", "t", "/tmp/f.png");
    // Vibrates from a second thread; joining it before the checks makes the count exactly 2.
    std::thread worker([&] { device.Vibrate(); });
    worker.join();

    EXPECT_EQ(device.OpenedUrls(), std::vector<std::string>{"mailto:help@example.com?subject=a%20b"});
    EXPECT_EQ(device.VibrateCount(), 2);
    EXPECT_EQ(device.Toasts(), (std::vector<platform::ToastRecord>{{"hello", true}, {"world", false}}));
    EXPECT_EQ(device.Shares(), (std::vector<platform::ShareRecord>{{"s", "t", "/tmp/f.png"}}));
    device.Clear();
    EXPECT_EQ(device.VibrateCount(), 0);
    EXPECT_TRUE(device.Toasts().empty());
}
