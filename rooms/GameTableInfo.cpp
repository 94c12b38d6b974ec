/*
 * Picks a table's name for a language zone; the overload without a zone takes the system language
 * and returns a copy.
 */
#include "rooms/GameTableInfo.h"

std::string GameTableInfo::TableName() const {
    return TableName(GameUtils::GetSystemLanguageType());
}

const std::string& GameTableInfo::TableName(LANGUAGE_TYPE zone) const {
    switch (zone) {
        case LANGUAGE_TYPE::ZH_TW:
            return TableNameTW;
        case LANGUAGE_TYPE::ZH_CN:
            return TableNameCN;
        default:
            return TableNameEN;
    }
}
