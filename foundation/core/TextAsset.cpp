/*
 * Pairs the text that CSVReader reads with the unchanged name it was requested under.
 */
#include "foundation/core/TextAsset.h"

#include "foundation/core/CSVReader.h"

TextAsset TextAsset::Load(const std::string& file, const std::filesystem::path& assetsRoot) {
    return TextAsset(file, CSVReader::LoadTextAsset(file, assetsRoot));
}
