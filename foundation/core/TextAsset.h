#pragma once
// A text asset of the scene: the name it was loaded under (for messages) and its text. The scene
// builder loads it from the assets folder; tests set the text directly.

#include <filesystem>
#include <string>

class TextAsset {
public:
    std::string name;
    std::string text;

    TextAsset() = default;
    TextAsset(std::string assetName, std::string assetText)
        : name(std::move(assetName)), text(std::move(assetText)) {}

    // The asset `file` under `assetsRoot` (as CSVReader::LoadTextAsset finds it); throws as that does.
    static TextAsset Load(const std::string& file, const std::filesystem::path& assetsRoot);

    bool Empty() const { return text.empty(); }
};
