/*
 * Reads XML text into a map by running expat over it with callbacks that share one Walk. The start
 * tag of a string element sets the pending key, text collects until the next tag, and an end tag
 * stores the pair. Loading a file checks its size, reads it whole and passes it on to the same
 * parsing. On a document type declaration the callbacks only set a flag and stop the parser; the
 * exception is thrown after the parser is freed.
 */
#include "foundation/core/VORN_FileHelper.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <expat.h>

namespace {

// A preferences file is small; anything beyond this is not one.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

struct Walk {
    XML_Parser parser = nullptr;
    std::map<std::string, std::string> dict;
    std::optional<std::string> pendingKey;
    std::optional<std::string> pendingValue;
    std::string text;  // character data since the last tag
    bool refused = false;

    // A text node ends at the next tag; white space alone is not a text node.
    void FlushText() {
        // Text is kept only under a pending key, and untrimmed: " a " keeps its blanks, while the
        // indentation between elements is dropped.
        if (text.find_first_not_of(" \t\r\n") != std::string::npos && pendingKey) pendingValue = text;
        text.clear();
    }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* w = static_cast<Walk*>(data);
    w->FlushText();
    if (std::strcmp(name, "string") != 0) return;
    for (const XML_Char** a = attrs; a && a[0]; a += 2) {
        if (std::strcmp(a[0], "name") == 0) {
            w->pendingKey = a[1];
            return;
        }
    }
    // Without a name the element must not store its text under an earlier key.
    w->pendingKey.reset();
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto* w = static_cast<Walk*>(data);
    w->FlushText();
    // An element written empty (<x/>) has no end tag of its own: it leaves a pending key pending.
    if (XML_GetCurrentByteCount(w->parser) == 0) return;
    if (w->pendingKey) {
        w->dict[*w->pendingKey] = w->pendingValue.value_or("");
    }
    w->pendingKey.reset();
    w->pendingValue.reset();
}

void XMLCALL OnText(void* data, const XML_Char* s, int len) {
    // Expat may deliver one run of text in several calls, for example around an entity or a line
    // break, so the pieces are appended.
    static_cast<Walk*>(data)->text.append(s, static_cast<size_t>(len));
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* w = static_cast<Walk*>(data);
    // The flag tells this stop apart from a syntax error, since both make XML_Parse fail.
    w->refused = true;
    XML_StopParser(w->parser, XML_FALSE);
}

void XMLCALL OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
    auto* w = static_cast<Walk*>(data);
    w->refused = true;
    XML_StopParser(w->parser, XML_FALSE);
}

}  // namespace

std::map<std::string, std::string> VORN_FileHelper::ParseXmlAsDictionary(std::string_view xml) {
    // XML_Parse takes the length as an int, so a larger size would not survive the cast below.
    if (xml.size() > static_cast<size_t>(INT_MAX)) throw std::runtime_error("XML text too large");
    Walk w;
    w.parser = XML_ParserCreate("UTF-8");
    if (!w.parser) throw std::runtime_error("XML parser unavailable");
    XML_SetUserData(w.parser, &w);
    XML_SetElementHandler(w.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(w.parser, OnText);
    XML_SetStartDoctypeDeclHandler(w.parser, OnDoctype);
    XML_SetEntityDeclHandler(w.parser, OnEntityDecl);
    XML_SetParamEntityParsing(w.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_Status status = XML_Parse(w.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    std::string error;
    if (w.refused)
        error = "XML with a document type declaration is not accepted";
    else if (status != XML_STATUS_OK)
        error = std::string("XML error at line ") + std::to_string(XML_GetCurrentLineNumber(w.parser)) +
                ": " + XML_ErrorString(XML_GetErrorCode(w.parser));
    // The error text is built before this call because it still asks the parser for its position.
    XML_ParserFree(w.parser);
    if (!error.empty()) throw std::runtime_error(error);
    return std::move(w.dict);
}

std::map<std::string, std::string> VORN_FileHelper::LoadXmlAsDictionary(const std::string& filename) {
    std::error_code ec;
    auto size = std::filesystem::file_size(filename, ec);
    if (ec) throw std::runtime_error("cannot read " + filename + ": " + ec.message());
    if (size > kMaxFileSize) throw std::runtime_error("file too large: " + filename);
    std::ifstream in(filename, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + filename);
    std::ostringstream ss;
    // An empty file yields empty text, which the parser rejects for having no root element.
    ss << in.rdbuf();
    return ParseXmlAsDictionary(ss.str());
}
