#pragma once
// A user's files in the app's data folder: {data folder}/user/{key}/, the key being the member id (the
// mission file and the game-log file) or the user id (the settings file). A plain object, made for each
// access, used on the thread that calls it (the main thread), with the current Player's data folder.
//
// The key, a sub-folder and every file name must be safe (VORN_SafeId): anything else reaches no
// path, so reads give none and writes fail. Texts are UTF-8; lines end with "\n".

#include <optional>
#include <string>
#include <vector>

class VORN_UserFile {
public:
    static constexpr const char* MISSION_FILE_NAME = "mission.json";
    static constexpr const char* CONFIG_FILE_NAME = "config.json";

    explicit VORN_UserFile(std::string uid) : UserId(std::move(uid)) {}

    std::string UserId;

    // None when the file is missing or cannot be read (an empty file gives "").
    std::optional<std::string> ReadMissionFile() const;
    // Replaces the file, creating the folder when needed; a failure goes to the hook only.
    void WriteMissionFile(const std::string& contents) const;
    std::optional<std::string> ReadConfigFile() const;
    void WriteConfigFile(const std::string& contents) const;

    // The lines of the file ("\n", "\r\n" or "\r" end a line); none when missing or unreadable.
    std::optional<std::vector<std::string>> ReadFileLines(const std::string& filename) const;
    // Replaces the file with the lines, each ended by "\n". False, with nothing written, when the folder
    // does not exist or the write failed (the previous file stays as it was).
    bool WriteFileLines(const std::string& filename, const std::vector<std::string>& lines) const;
    // Appends logText, and "\n" unless it ends with one, to the file in the folder or in its sub-folder
    // subPath (when not empty), creating the folder when needed. False when nothing could be appended.
    bool AppendGameLog(const std::string& filename, const std::string& logText,
                       const std::string& subPath = {}) const;

    // {data folder}/user/{key}; empty when the key is not safe or there is no current Player.
    std::string GetFolderPath() const;

private:
    std::optional<std::string> ReadFile(const std::string& filename) const;
    void WriteFile(const std::string& filename, const std::string& contents) const;
};
