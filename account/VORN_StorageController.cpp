/*
 * Stores a picture through the cloud client, then asks for its download address and passes the
 * result to one callback. The put's answer is queued to the main thread, the address is requested
 * from there, and Finish queues once more before the callback runs. A failure before the put has
 * started is logged and takes the same way out through Finish.
 */
#include "account/VORN_StorageController.h"

#include <stdexcept>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_SafeId.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

namespace {

using platform::cloud::Outcome;

// Captures copies, because the lambda runs after the caller has returned. A failure carries an
// empty address whatever was passed in, and an exception from the callback ends here instead of
// reaching the queue.
void Finish(const VORN_StorageController::FinishAction& finishAction, bool ok, const std::string& url) {
    Loom::QueueOnMainThread([finishAction, ok, url] {
        if (!finishAction) return;
        try {
            finishAction(ok, ok ? url : std::string());
        } catch (...) {
        }
    });
}

}  // namespace

VORN_StorageController* VORN_StorageController::Instance() {
    return platform::CurrentInstance<VORN_StorageController>();
}

void VORN_StorageController::Awake() {
    player().Registry().SetInstance<VORN_StorageController>(this);
}

void VORN_StorageController::OnDestroy() {
    player().Registry().ClearInstance<VORN_StorageController>(this);
}

VORN_StorageController::CancellationSource VORN_StorageController::UploadFile(
    std::vector<uint8_t> pngBytes, const std::string& cloudFilename, ProgressAction progressAction,
    FinishAction finishAction) {
    try {
        // Must come before the name is joined to the folder: "a.png" becomes "/images/a.png",
        // while "../a.png" throws and ends as (false, "").
        if (!VORN_SafeId::IsSafeFileName(cloudFilename)) throw std::invalid_argument("not a safe file name");
        auto* client = VORN_CloudConnection::CurrentClient();
        if (!client) throw std::logic_error("no cloud connection");
        const std::string path = std::string(IMAGE_PATH) + "/" + cloudFilename;
        auto progress = [progressAction](int64_t sent, int64_t total) {
            if (!progressAction) return;
            Loom::QueueOnMainThread([progressAction, sent, total] {
                try {
                    progressAction(sent, total);
                } catch (...) {
                }
            });
        };
        // A cancel stops the put before its bytes are stored (the put then ends cancelled). Once stored
        // they have replaced the previous photo, so the address is reported whatever came after. The
        // put's answer goes to the main thread first; the address is asked for from there.
        auto done = [path, finishAction](const Outcome& put, const platform::cloud::StorageMetadata&) {
            Loom::QueueOnMainThread([path, finishAction, put] {
                if (!put.Ok()) return Finish(finishAction, false, {});
                try {
                    // Looked up again rather than captured, as the connection may have gone while
                    // the bytes were under way.
                    auto* current = VORN_CloudConnection::CurrentClient();
                    if (!current) throw std::logic_error("no cloud connection");
                    current->storage().GetDownloadUrl(
                        path, [finishAction](const Outcome& got, const std::string& url) {
                            // An empty address counts as a failure even when the request itself
                            // succeeded.
                            Finish(finishAction, got.Ok() && !url.empty(), url);
                        });
                } catch (const std::exception& e) {
                    VORN_FormatHelper::LogException(e, "UploadFile");
                    Finish(finishAction, false, {});
                }
            });
        };
        CancellationSource task = client->storage().PutBytes(path, std::move(pngBytes), progress, done);
        return task;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "UploadFile");
    } catch (...) {
        VORN_FormatHelper::LogException("UploadFile");
    }
    // Reached only after one of the catches above; a started upload has already returned its task.
    Finish(finishAction, false, {});
    return nullptr;
}
