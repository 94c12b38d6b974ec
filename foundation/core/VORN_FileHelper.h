#pragma once
// Reading the XML form of Android shared preferences.

#include <map>
#include <string>
#include <string_view>

class VORN_FileHelper {
public:
    VORN_FileHelper() = delete;

    // The file's <string name="...">text</string> elements, name to text (a later equal name wins; an
    // element with no text gives ""); other elements are ignored. Throws std::runtime_error when the
    // file cannot be read or is not well-formed XML. A document type declaration is refused whole, so
    // no entity of a DTD is ever expanded (the five predefined entities and character references are
    // ordinary XML and are read).
    static std::map<std::string, std::string> LoadXmlAsDictionary(const std::string& filename);
    // The same over XML text.
    static std::map<std::string, std::string> ParseXmlAsDictionary(std::string_view xml);
};
