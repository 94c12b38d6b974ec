#pragma once
// Uploads a user's avatar photo to the cloud file storage, into the folder "/images", and answers with
// its download address. A scene singleton; called on the main thread. Progress and the answer are
// handed to the main thread before the callbacks run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud/Storage.h"
#include "platform/runtime/Component.h"

class VORN_StorageController : public platform::Component {
public:
    static constexpr const char* IMAGE_PATH = "/images";

    using ProgressAction = std::function<void(int64_t bytesSent, int64_t totalBytes)>;
    using FinishAction = std::function<void(bool isSuccess, const std::string& downloadUrl)>;
    using CancellationSource = std::shared_ptr<platform::cloud::UploadTask>;

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_StorageController* Instance();

    // Puts the bytes at IMAGE_PATH/cloudFilename (one file name of [A-Za-z0-9._-], e.g. "{uid}.png").
    // Returns the source that cancels the upload; finishAction then gets (false, ""), unless the bytes
    // were stored before the cancel took hold (the address is reported then, as they replaced the
    // previous photo). Null when the upload did not start (no connection, an unsafe name), after
    // finishAction (false, "").
    CancellationSource UploadFile(std::vector<uint8_t> pngBytes, const std::string& cloudFilename,
                                  ProgressAction progressAction, FinishAction finishAction);

    void Awake() override;
    void OnDestroy() override;
};
