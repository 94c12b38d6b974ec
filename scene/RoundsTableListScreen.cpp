// The table list of rounds tables (sit-and-go tournaments), shown over the lobby.

#include "foundation/shell/GameManager.h"
#include "scene/ScreenBuilders.h"

void BuildRoundsTableListScreen(MainSceneParts& parts) {
    parts.shell->RoundsTableListUI = BuildTableListLayout(parts, "RoundsTableListUI");
}
